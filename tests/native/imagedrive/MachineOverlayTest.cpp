#include "imagedrive/MachineOverlay.h"

#include <algorithm>

#include "native/testmachine/MachineFixture.h"

namespace deck::emu::test {
namespace {

using namespace deck::win;

// A real NT machine with one CD-ROM drive on port 0 and letters C: and D: used, and E: a
// real CD drive; the image drives must come after all of it.
class Overlay : public ::testing::Test {
 protected:
  ManualClock clock;
  Drive realCd{clock};
  EmulatedSystem real{clock, MachineBuilder()
                                 .Nt()
                                 .FixedDisk('C', 1'000'000)
                                 .FixedDisk('D', 1'000'000)
                                 .ScsiPort(0)
                                 .Target(1, realCd.drive)
                                 .Letter('E')
                                 .Build()};
  Drive image1{clock};
  Drive image2{clock, "no-speed"};
  MachineOverlay sys{real, {{std::shared_ptr<VirtualDrive>(&image1.drive, [](VirtualDrive*) {}), "one.cue"},
                            {std::shared_ptr<VirtualDrive>(&image2.drive, [](VirtualDrive*) {}), "two.cue"}}};
};

TEST_F(Overlay, ImagesComeAfterTheRealDrives) {
  ASSERT_EQ(sys.placed().size(), 2u);
  EXPECT_EQ(sys.placed()[0].letter, 'F');
  EXPECT_EQ(sys.placed()[1].letter, 'G');
  EXPECT_EQ(sys.placed()[0].port, 1);
  EXPECT_EQ(sys.placed()[0].cdromNumber, 1);
  EXPECT_EQ(sys.LogicalDrives(), real.LogicalDrives() | (1u << 5) | (1u << 6));
  EXPECT_EQ(sys.DriveType("F:\\"), kDriveCdrom);
  EXPECT_EQ(sys.DriveType("C:\\"), kDriveFixed);
  std::vector<std::string> names;
  ASSERT_TRUE(sys.DosDeviceNames(names));
  for (const char* want : {"CdRom0", "CdRom1", "CdRom2", "Scsi0:", "Scsi1:", "F:", "G:", "E:"})
    EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
}

TEST_F(Overlay, DeviceNumbersPastAnIntNameNoImage) {
  // Wrapped, 2^32 + 1 would be CdRom1 (the first image) and 2^32 + 1 Scsi port 1.
  for (const char* huge : {"CdRom4294967297", "CdRom99999999999", "Scsi4294967297:"})
    EXPECT_EQ(OpenDevice(sys, huge), kInvalidHandle) << huge;
}

TEST_F(Overlay, PortScanAndAddressesReachTheImage) {
  Handle port = OpenDevice(sys, "Scsi1:");
  ASSERT_NE(port, kInvalidHandle);
  Io inq = Control(sys, port, 0x4100C, {}, 10240);
  ASSERT_TRUE(inq.result);
  EXPECT_EQ(inq.out[4], 2);  // both images on the extra port
  sys.Close(port);
  EXPECT_EQ(OpenDevice(sys, "Scsi2:"), kInvalidHandle);  // and the scan ends there

  Handle real0 = OpenDevice(sys, "CdRom0");
  Io a = Control(sys, real0, 0x41018, {}, 8);
  EXPECT_EQ(a.out[4], 0);  // the real drive, served by the real machine
  sys.Close(real0);
  Handle g = OpenDevice(sys, "G:");
  Io b = Control(sys, g, 0x41018, {}, 8);
  ASSERT_TRUE(b.result);
  EXPECT_EQ(b.out[4], 1);
  EXPECT_EQ(b.out[6], 1);
  sys.Close(g);
}

TEST_F(Overlay, ImageDriveAnswersLikeADrive) {
  Handle f = OpenDevice(sys, "CdRom1", kGenericRead | kGenericWrite);
  ASSERT_NE(f, kInvalidHandle);
  Io toc = Control(sys, f, 0x24000, {}, 804);
  ASSERT_TRUE(toc.result);
  EXPECT_EQ(toc.out[3], 3);
  ASSERT_TRUE(Control(sys, f, 0x2D4808, {}, 0).result);  // eject
  EXPECT_TRUE(image1.drive.TrayOpen());
  EXPECT_FALSE(realCd.drive.TrayOpen());
  EXPECT_EQ(Control(sys, f, 0x24800, {}, 4).result.error, kErrorNoMediaInDrive);
  EXPECT_TRUE(sys.Close(f));
  EXPECT_FALSE(sys.Close(f));

  EXPECT_FALSE(sys.OpenFile("F:\\Track01.cda", kGenericRead, kFileShareRead, kOpenExisting, 0).ok());
  OpenResult file = sys.OpenFile("C:\\x.txt", kGenericWrite, 0, kCreateAlways, 0);
  ASSERT_TRUE(file.ok());  // files pass to the real machine
  EXPECT_TRUE(sys.Write(file.handle, "x", 1));
  sys.Close(file.handle);
  EXPECT_TRUE(real.Exists("C:\\x.txt"));
  EXPECT_EQ(real.OpenHandleCount(), 0u);
}

TEST(OverlayLetters, NoFreeLetterLeavesTheImageOut) {
  ManualClock clock;
  MachineBuilder b = MachineBuilder().Nt();
  for (char c = 'C'; c <= 'Z'; ++c) b.FixedDisk(c, 1000);
  EmulatedSystem real{clock, b.Build()};
  Drive image{clock};
  MachineOverlay sys{real, {{std::shared_ptr<VirtualDrive>(&image.drive, [](VirtualDrive*) {}), "x.cue"}}};
  EXPECT_TRUE(sys.placed().empty());
  std::vector<std::string> names, realNames;
  sys.DosDeviceNames(names);
  real.DosDeviceNames(realNames);
  EXPECT_EQ(names, realNames);
}

}  // namespace
}  // namespace deck::emu::test
