// Discovery run over emulated machines: checks that what the machine serves (port scan,
// DOS names, addresses, the ASPI scan, the supervisor's list, the overlay's extra port)
// fits together into the drives a user would see.

#include "cdrom/AspiLibrary.h"
#include "cdrom/DriveDiscovery.h"
#include "imagedrive/MachineOverlay.h"
#include "native/testmachine/MachineFixture.h"

namespace deck::emu::test {
namespace {

std::string Letters(const DeviceEntry& e) {
  std::string s;
  for (const LetterEntry& l : e.letters) s.push_back(static_cast<char>('A' + l.letter));
  return s;
}

TEST(DiscoveryOverMachine, NtWithImageDriveAfterTheRealOne) {
  ManualClock clock;
  Drive realCd{clock};
  EmulatedSystem real{clock, MachineBuilder().Nt().ScsiPort(0).DiskTarget(0).Letter('C').Target(1, realCd.drive).Letter('D').Build()};
  Drive image{clock};
  MachineOverlay sys{real, {{std::shared_ptr<VirtualDrive>(&image.drive, [](VirtualDrive*) {}), "a.cue"}}};
  DriveDiscovery d(sys, nullptr);
  d.SelectByClass(FilterCdRom);
  ASSERT_EQ(d.entries().size(), 2u);
  EXPECT_EQ(Letters(d.entries()[0]), "D");
  EXPECT_EQ(Letters(d.entries()[1]), "E");
  EXPECT_EQ(d.entries()[1].deviceKind, KindCdRom);
  EXPECT_EQ(d.entries()[1].deviceNumber, 1);
  EXPECT_EQ(d.entries()[1].scsiReachable, 1u);
  EXPECT_EQ(d.entries()[1].hostAdapter(), 1);
}

TEST(DiscoveryOverMachine, WineFindsTheDriveThroughItsLetter) {
  ManualClock clock;
  Drive cd{clock};
  EmulatedSystem sys{clock, MachineBuilder().Wine().ScsiPort(0).Target(0, cd.drive).Letter('D').Build()};
  DriveDiscovery d(sys, nullptr);
  d.SelectByClass(FilterCdRom);
  ASSERT_EQ(d.entries().size(), 1u);
  EXPECT_EQ(d.entries()[0].deviceKind, KindDriveLetter);
  EXPECT_EQ(Letters(d.entries()[0]), "D");
  EXPECT_EQ(d.entries()[0].inquiry()[0], 0x05);
}

TEST(DiscoveryOverMachine, Win98AspiAndSupervisor) {
  ManualClock clock;
  Drive atapi{clock};
  Drive scsi{clock};
  EmulatedSystem sys{clock, MachineBuilder()
                                .Win98()
                                .Adapter(AdapterDesc{.identifier = "ESDI_506", .supervisorName = "ESDI_506"})
                                .Target(1, atapi.drive)
                                .Letter('D')
                                .Adapter(AdapterDesc{.identifier = "AHA-2940", .supervisorName = "AHA-2940"})
                                .Target(5, scsi.drive)
                                .Letter('E')
                                .Aspi()
                                .SupportDriver()
                                .Build()};
  sys.PutFile(sys.ModulePath(), "MZ");
  AspiLibrary aspi(sys);
  ASSERT_TRUE(aspi.usable());
  DriveDiscovery d(sys, &aspi);
  EXPECT_TRUE(d.supportDriverOpen());
  d.SelectByClass(FilterCdRom);
  ASSERT_EQ(d.entries().size(), 2u);
  EXPECT_EQ(Letters(d.entries()[0]), "D");
  EXPECT_EQ(d.entries()[0].hostAdapter(), 0);
  EXPECT_EQ(d.entries()[0].targetId(), 1);
  EXPECT_EQ(d.entries()[0].scsiReachable, 1u);
  EXPECT_EQ(Letters(d.entries()[1]), "E");
  EXPECT_EQ(d.entries()[1].hostAdapter(), 1);
  EXPECT_EQ(d.entries()[1].targetId(), 5);
}

TEST(DiscoveryOverMachine, Win98ImageDriveIsOneMoreAspiAdapter) {
  ManualClock clock;
  Drive realCd{clock};
  Drive image{clock};
  struct Case {
    const char* label;
    bool realAspi;
    std::size_t entries;
    std::uint8_t imageAdapter;
  } cases[] = {{"after the real adapter", true, 2, 1}, {"no ASPI installed", false, 1, 0}};
  for (const Case& c : cases) {
    MachineBuilder b = MachineBuilder()
                           .Win98()
                           .Adapter(AdapterDesc{.identifier = "ESDI_506", .supervisorName = "ESDI_506"})
                           .Target(1, realCd.drive)
                           .Letter('D')
                           .SupportDriver();
    if (c.realAspi) b.Aspi();
    EmulatedSystem real{clock, b.Build()};
    real.PutFile(real.ModulePath(), "MZ");
    MachineOverlay sys{real, {{std::shared_ptr<VirtualDrive>(&image.drive, [](VirtualDrive*) {}), "a.cue"}}};
    AspiLibrary aspi(sys);
    ASSERT_TRUE(aspi.usable()) << c.label;
    DriveDiscovery d(sys, &aspi);
    d.SelectByClass(FilterCdRom);
    ASSERT_EQ(d.entries().size(), c.entries) << c.label;
    const DeviceEntry& e = d.entries().back();
    EXPECT_EQ(e.scanOnly, 1u) << c.label;  // the supervisor does not know it: no letter
    EXPECT_TRUE(e.letters.empty()) << c.label;
    EXPECT_EQ(e.hostAdapter(), c.imageAdapter) << c.label;
    EXPECT_EQ(e.inquiry()[0], 0x05) << c.label;
    if (c.realAspi) {
      EXPECT_EQ(Letters(d.entries()[0]), "D") << c.label;
    }
    EXPECT_EQ(sys.LogicalDrives(), real.LogicalDrives()) << c.label;
  }
}

}  // namespace
}  // namespace deck::emu::test
