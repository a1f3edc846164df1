// The transports over emulated machines: the request blocks go through the system seam
// to the emulated ASPI manager, device files and vendor library, and back.
#include <gtest/gtest.h>

#include <memory>

#include "cdrom/AspiLibrary.h"
#include "cdrom/CdClassDevice.h"
#include "cdrom/PassThrough.h"
#include "cdrom/ResultMapping.h"
#include "cdrom/ScsiCommands.h"
#include "cdrom/VendorDrive.h"
#include "imagedrive/CdTextEncoder.h"
#include "testmachine/EmulatedSystem.h"
#include "imagedrive/VirtualDrive.h"

namespace deck {
namespace {

using emu::MachineBuilder;

// Three audio tracks of 100 s, 200 s and 60 s, with a title block.
struct Drive {
  emu::VirtualDrive drive;
  explicit Drive(emu::Clock& clock, const char* model = "mmc") : drive(emu::DriveModelOrDie(model), clock) {
    emu::DiscImage disc = emu::GeneratedDisc({7500, 15000, 4500});
    emu::CdTextBlock en;
    en.Set(0x80, 0, "Album");
    en.Set(0x80, 1, "First");
    en.Set(0x80, 2, "Second");
    en.Set(0x80, 3, "Second");
    disc.cdText = emu::EncodeCdText({en}, 1, 3).packs;
    drive.LoadAtPowerOn(std::make_shared<emu::DiscImage>(std::move(disc)));
  }
};

const std::vector<TocEntry> kLbaToc = {{1, 0x10, 0, 7500}, {2, 0x10, 7500, 15000}, {3, 0x10, 22500, 4500}};

void ExpectWholeDisc(ScsiDevice& dev) {
  TableOfContents toc;
  ASSERT_EQ(ReadTableOfContents(dev, toc), ScsiGood);
  EXPECT_EQ(toc.entries, kLbaToc);
  EXPECT_EQ(toc.leadOut, 27000);
  CdTextResult text;
  ASSERT_EQ(ReadCdText(dev, text), ScsiGood);
  ASSERT_EQ(text.entries.size(), 4u);
  EXPECT_EQ(text.entries[0].text, "Album");
  EXPECT_EQ(text.entries[3].text, "Second");
  EXPECT_EQ(text.entries[3].track, 3);
}

struct Win98 : ::testing::Test {
  emu::ManualClock clock;
  Drive cd{clock};
  Drive old{clock, "scsi1"};
  MachineBuilder builder = MachineBuilder()
                               .Win98()
                               .Adapter()
                               .Target(0, cd.drive)
                               .Letter('D')
                               .Adapter(emu::AdapterDesc{.identifier = "AHA-2940"})
                               .Target(4, old.drive)
                               .Letter('E');
};

TEST_F(Win98, AspiCarriesCommandsAndTheirErrors) {
  emu::EmulatedSystem sys{clock, builder.Aspi().Build()};
  AspiLibrary aspi(sys);
  ASSERT_TRUE(aspi.usable());
  EXPECT_EQ(aspi.HostAdapterCount(), 2);
  HostAdapterInfo info;
  EXPECT_EQ(aspi.HostAdapterInquiry(1, info), kAspiCompleted);
  EXPECT_EQ(std::string(info.adapterId.begin(), info.adapterId.begin() + 8), "AHA-2940");
  std::uint8_t type = 0xFF;
  EXPECT_EQ(aspi.DeviceType({.hostAdapter = 1, .targetId = 4}, type), kAspiCompleted);
  EXPECT_EQ(type, 5);

  ScsiDevice dev(aspi, {.hostAdapter = 0, .targetId = 0, .lun = 0});
  ExpectWholeDisc(dev);
  std::uint8_t buf[2352];
  EXPECT_EQ(ReadCd(dev, 30000, 1, buf, sizeof buf, 0), ScsiIllegalRequest);  // past the lead-out
  EXPECT_EQ(dev.senseKey(), 5);

  ScsiDevice absent(aspi, {.hostAdapter = 0, .targetId = 3});
  EXPECT_EQ(TestUnitReady(absent), ScsiAdapterError);  // selection time-out
}

TEST_F(Win98, AspiWaitsForACommandStillPending) {
  emu::EmulatedSystem sys{clock, builder.Aspi(true).Build()};
  AspiLibrary aspi(sys);
  ScsiDevice dev(aspi, {});
  ExpectWholeDisc(dev);
}

TEST_F(Win98, AspiWithoutAnEntryPoint) {
  emu::EmulatedSystem sys{clock, builder.AspiWithout("SendASPI32Command").Build()};
  AspiLibrary aspi(sys);
  EXPECT_TRUE(aspi.loaded());
  EXPECT_FALSE(aspi.usable());
  ScsiDevice dev(aspi, {});
  EXPECT_EQ(TestUnitReady(dev), ScsiNoEntryPoint);
  EXPECT_EQ(MapScsiStatus(TestUnitReady(dev)), CdNotAvailable);
}

TEST_F(Win98, OldTargetTakesTheLunInTheCdb) {
  emu::EmulatedSystem sys{clock, builder.Aspi().Build()};
  AspiLibrary aspi(sys);
  ScsiDevice dev(aspi, {.hostAdapter = 1, .targetId = 4, .lun = 0});
  dev.SetLunInCdb(true);
  EXPECT_EQ(UnitReadyWithRetries(dev, 3), ScsiGood);
  std::uint8_t inquiry[44] = {};
  EXPECT_EQ(Inquiry(dev, inquiry, 44), ScsiGood);
  EXPECT_LE(inquiry[2] & 0x07, 1);  // ANSI version of a SCSI-1 drive
}

TEST_F(Win98, VendorLibraryServesItsLetters) {
  emu::EmulatedSystem sys{clock, builder.Vendor("D").Build()};
  VendorDrive d(sys);
  ASSERT_TRUE(d.usable());
  d.SetDrive(3);  // D:
  EXPECT_EQ(d.ChkDrvMscdex(), 1);
  VendorDrive e(sys);
  e.SetDrive(4);
  EXPECT_NE(e.ChkDrvMscdex(), 1);

  TableOfContents toc;
  EXPECT_TRUE(VendorAnswered(VendorLevel(ReadVendorToc(d, toc))));
  ASSERT_EQ(toc.entries.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(toc.entries[i].start, kLbaToc[i].start);
    EXPECT_EQ(toc.entries[i].length, kLbaToc[i].length);
    EXPECT_EQ(toc.entries[i].controlAdr, 0x01);  // control in the high nibble, as delivered
  }
  EXPECT_EQ(toc.leadOut, 27000);

  EXPECT_EQ(MapVendorCode(d.AudioPlay(7500, 19500)), CdSuccess);
  clock.Advance(2000);
  std::array<std::uint8_t, 10> music, q;
  EXPECT_EQ(MapVendorCode(d.GetMusicInfo(music)), CdBusy);  // busy while audio plays
  EXPECT_FALSE(VendorMusicPaused(music));
  ASSERT_EQ(MapVendorCode(d.GetQchInfo(q)), CdSuccess);
  SubChannelPosition p = ParseVendorQ(q);
  EXPECT_EQ(p.track, 2);
  EXPECT_EQ(p.absolute, 7650);
  EXPECT_EQ(p.relative, 150);  // the library counts time in a track from 0:02:00 too

  d.AudioStop();  // the first stop pauses
  d.GetMusicInfo(music);
  EXPECT_TRUE(VendorMusicPaused(music));
  d.AudioStop();  // the second stops
  EXPECT_EQ(MapVendorCode(d.GetMusicInfo(music)), CdSuccess);
  EXPECT_FALSE(VendorMusicPaused(music));

  std::uint32_t status = 0;
  d.GetDevStatus(status);
  EXPECT_EQ(status & (kVendorDoorOpen | kVendorNoDisc), 0u);
  d.DoorOpen();
  d.GetDevStatus(status);
  EXPECT_NE(status & kVendorDoorOpen, 0u);
}

TEST_F(Win98, DriveThatAnswersNothing) {
  emu::EmulatedSystem sys{clock, builder.Aspi().Build()};
  AspiLibrary aspi(sys);
  ScsiDevice dev(aspi, {});
  cd.drive.SetAnswering(false);
  TableOfContents toc;
  ScsiStatus s = ReadTableOfContents(dev, toc);
  EXPECT_NE(s, ScsiGood);
  EXPECT_NE(MapScsiStatus(s), CdSuccess);
  EXPECT_TRUE(toc.entries.empty());
  CdTextResult text;
  EXPECT_NE(ReadCdText(dev, text), ScsiGood);
  EXPECT_TRUE(text.entries.empty());
}

TEST_F(Win98, VendorLibraryMissingAnExport) {
  emu::EmulatedSystem sys{clock, builder.Vendor("D").VendorWithout("_CallRawRead@24").Build()};
  VendorDrive d(sys);
  EXPECT_FALSE(d.usable());
}

struct Nt : ::testing::Test {
  emu::ManualClock clock;
  Drive cd{clock};
  MachineBuilder builder = MachineBuilder().Nt().ScsiPort(1).Target(0, cd.drive).Letter('D');
  Handle Open(Files& sys, const std::string& name) {
    return sys.OpenFile("\\\\.\\" + name, win::kGenericRead | win::kGenericWrite, win::kFileShareRead,
                        win::kOpenExisting, 0)
        .handle;
  }
};

TEST_F(Nt, PassThroughOnTheDeviceHandles) {
  emu::EmulatedSystem sys{clock, builder.Build()};
  for (const char* name : {"D:", "CdRom0"}) {
    SCOPED_TRACE(name);
    Handle h = Open(sys, name);
    ASSERT_NE(h, kInvalidHandle);
    ScsiDevice dev(sys, h);
    ExpectWholeDisc(dev);
    std::uint8_t inquiry[44] = {};
    EXPECT_TRUE(PassThroughInquiry(sys, h, inquiry));
    EXPECT_EQ(inquiry[0] & 0x1F, 5);
    sys.Close(h);
  }
}

TEST_F(Nt, ClassDriverInFrameNumbers) {
  emu::EmulatedSystem sys{clock, builder.Build()};
  Handle h = Open(sys, "D:");
  CdClassDevice dev(sys, h);
  TableOfContents toc;
  ASSERT_EQ(dev.ReadToc(toc), 0u);
  ASSERT_EQ(toc.entries.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(toc.entries[i].start, kLbaToc[i].start + 150);
    EXPECT_EQ(toc.entries[i].length, kLbaToc[i].length);
  }
  EXPECT_EQ(toc.leadOut, 27150);
  EXPECT_EQ(dev.CheckVerify(), 0u);

  ASSERT_EQ(dev.PlayAudioMsf(Msf::FromFrames(7650), Msf::FromFrames(27149)), 0u);
  clock.Advance(1000);
  SubChannelPosition p;
  ASSERT_EQ(dev.ReadCurrentPosition(p), 0u);
  EXPECT_EQ(p.audioStatus, 0x11);
  EXPECT_EQ(p.track, 2);
  EXPECT_EQ(p.absolute, 7650 + 75);
  EXPECT_EQ(p.relative, 75);
  EXPECT_EQ(dev.PauseAudio(), 0u);
  ASSERT_EQ(dev.ReadCurrentPosition(p), 0u);
  EXPECT_EQ(p.audioStatus, 0x12);
  EXPECT_EQ(dev.ResumeAudio(), 0u);
  EXPECT_EQ(dev.StopAudio(), 0u);
  EXPECT_EQ(dev.SeekAudioMsf(Msf::FromFrames(22650)), 0u);

  EXPECT_EQ(dev.EjectMedia(), 0u);
  EXPECT_TRUE(cd.drive.TrayOpen());
  EXPECT_EQ(MapClassDriverError(dev.CheckVerify()), CdNotReady);
  EXPECT_EQ(dev.LoadMedia(), 0u);
  EXPECT_FALSE(cd.drive.TrayOpen());
  sys.Close(h);
}

TEST_F(Nt, ReadFaultsAndSilenceClassedOverPassThrough) {
  emu::EmulatedSystem sys{clock, builder.Build()};
  Handle h = Open(sys, "D:");
  ScsiDevice dev(sys, h);
  std::vector<std::uint8_t> buf(2352);
  cd.drive.AddReadFault({.firstLba = 100, .count = 1, .times = 1, .kind = emu::FaultKind::MediumError});
  EXPECT_EQ(ReadCd(dev, 100, 1, buf.data(), 2352, 0), ScsiMediumError);
  EXPECT_EQ(ReadCd(dev, 100, 1, buf.data(), 2352, 0), ScsiGood);
  cd.drive.AddReadFault({.firstLba = 200, .count = 1, .times = 1, .kind = emu::FaultKind::TransportFailure});
  ScsiStatus s = ReadCd(dev, 200, 1, buf.data(), 2352, 0);
  EXPECT_TRUE(s == ScsiTransportFailure || s == ScsiAdapterError) << int(s);
  cd.drive.SetAnswering(false);
  TableOfContents toc;
  EXPECT_NE(ReadTableOfContents(dev, toc), ScsiGood);
  EXPECT_TRUE(toc.entries.empty());
  CdClassDevice cls(sys, h);
  EXPECT_NE(cls.ReadToc(toc), 0u);
  EXPECT_TRUE(toc.entries.empty());
  sys.Close(h);
}

TEST_F(Nt, WineReachesTheDriveThroughItsLetter) {
  emu::EmulatedSystem sys{clock, builder.Wine().Build()};
  Handle h = Open(sys, "D:");
  ASSERT_NE(h, kInvalidHandle);
  CdClassDevice cls(sys, h);
  // Refused with the change-count buffer, answered without it.
  EXPECT_EQ(cls.CheckVerify(), 0u);
  SubChannelPosition p;
  EXPECT_EQ(cls.ReadCurrentPosition(p), 0u);
  TableOfContents toc;
  EXPECT_EQ(cls.ReadToc(toc), 0u);
  EXPECT_EQ(toc.entries.size(), 3u);
  ScsiDevice dev(sys, h);
  ExpectWholeDisc(dev);
  sys.Close(h);
}

}  // namespace
}  // namespace deck
