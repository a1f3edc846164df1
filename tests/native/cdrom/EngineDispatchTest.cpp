// Which transport each engine operation goes through, per machine, and in which
// address unit.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Rig.h"

namespace deck::test {
namespace {

using Calls = std::vector<std::string>;

struct DispatchCase {
  const char* label;
  std::function<void(CdEngine&)> op;
  Calls nt;        // class driver + pass-through
  Calls win98;     // ASPI + vendor library
  Calls vendor;    // vendor library alone
};

const std::string kStop1 = "vendor _CallAudioStop@4";

std::vector<DispatchCase> DispatchCases() {
  return {
      {"IsUnitReady", [](CdEngine& e) { e.IsUnitReady(); }, {"class 24800"}, {"aspi 00"},
       {"vendor _CallGetDevStatus@8"}},
      {"IsTrayOpen", [](CdEngine& e) { e.IsTrayOpen(); }, {"class 24800"}, {"vendor _CallGetDevStatus@8"},
       {"vendor _CallGetDevStatus@8"}},
      {"Play", [](CdEngine& e) { e.Play(3150, 4500); }, {"class 24018 0:42:0-1:41:74"},
       {"vendor _CallAudioPlay@16"}, {"vendor _CallAudioPlay@16"}},
      {"Pause", [](CdEngine& e) { e.Pause(1); }, {"class 2400C"}, {kStop1}, {kStop1}},
      {"Resume", [](CdEngine& e) { e.Pause(0); }, {"class 24010"}, {"vendor _CallAudioPause@4"},
       {"vendor _CallAudioPause@4"}},
      {"Stop", [](CdEngine& e) { e.Stop(); }, {"class 24008"}, {kStop1, kStop1}, {kStop1, kStop1}},
      {"Eject", [](CdEngine& e) { e.Eject(); }, {"class 24008", "class 2D4808"}, {kStop1, kStop1, "aspi 1B"},
       {kStop1, kStop1, "vendor _CallDoorOpen@4"}},
      {"Load", [](CdEngine& e) { e.Load(); }, {"class 2480C"}, {"aspi 1B"}, {"vendor _CallDoorClose@4"}},
      {"GetStatus",
       [](CdEngine& e) {
         DriveStatus s;
         e.GetStatus(s);
       },
       {"class 2402C"}, {"vendor _CallGetMusicInfo@8", "vendor _CallGetQchInfo@8"},
       {"vendor _CallGetMusicInfo@8", "vendor _CallGetQchInfo@8"}},
      {"Seek", [](CdEngine& e) { e.Seek(3150); }, {"class 24004 0:42:0-0:0:0", "class 24008"},
       {"vendor _CallHeadSeek@12", kStop1, kStop1}, {"vendor _CallHeadSeek@12", kStop1, kStop1}},
      {"ReadAudio",
       [](CdEngine& e) {
         std::vector<std::uint8_t> buf(2352);
         e.ReadAudio({.startLba = 0, .sectorCount = 1, .buffer = buf.data(), .bufferSize = 2352});
       },
       {"ptd BE"}, {"aspi BE"}, {}},
      {"SetReadSpeed", [](CdEngine& e) { e.SetReadSpeed(0xFFFF); }, {"ptd BB"}, {"aspi BB"}, {}},
      {"ReadDiscInfo",
       [](CdEngine& e) {
         DiscInfo d;
         e.ReadDiscInfo(d, 0);
       },
       {"ptd 43", "ptd 43", "ptd 43", "ptd 43", "ptd 43", "class 24000"},
       {"aspi 43", "aspi 43", "aspi 43", "aspi 43", "aspi 43", "vendor _CallGetDiscInfo@8",
        "vendor _CallGetTrackInfo@16", "vendor _CallGetTrackInfo@16", "vendor _CallGetTrackInfo@16",
        "vendor _CallGetTrackInfo@16"},
       {"vendor _CallGetDiscInfo@8", "vendor _CallGetTrackInfo@16", "vendor _CallGetTrackInfo@16",
        "vendor _CallGetTrackInfo@16", "vendor _CallGetTrackInfo@16"}},
  };
}

TEST(EngineDispatch, EachOperationTakesTheFirstTransportOfItsOrder) {
  struct Machine {
    Profile profile;
    std::uint32_t transports;
    Calls DispatchCase::*expected;
  };
  for (Machine m : {Machine{Profile::NtClassAndPassThrough, TransportScsi | TransportClass, &DispatchCase::nt},
                    Machine{Profile::Win98AspiAndVendor, TransportScsi | TransportVendor, &DispatchCase::win98},
                    Machine{Profile::Win98VendorOnly, TransportVendor, &DispatchCase::vendor}}) {
    for (const DispatchCase& c : DispatchCases()) {
      Rig rig(m.profile);
      SCOPED_TRACE(std::string(c.label) + " on profile " + std::to_string(static_cast<int>(m.profile)));
      ASSERT_EQ(rig.transports, m.transports);
      c.op(*rig.engine);
      EXPECT_EQ(rig.rec->TakeDriveCalls(), c.*m.expected);
    }
  }
}

TEST(EngineDispatch, WithoutTransportNothingReachesTheDrive) {
  Rig rig(Profile::NoTransport);
  CdEngine& e = *rig.engine;
  EXPECT_EQ(rig.transports, 0u);
  EXPECT_TRUE(e.IsOpen());
  EXPECT_EQ(e.IsUnitReady(), 0);
  EXPECT_EQ(e.IsTrayOpen(), 1);
  EXPECT_EQ(e.Play(0, 100), CdInvalidRequest);
  EXPECT_EQ(e.Pause(1), CdInvalidRequest);
  EXPECT_EQ(e.Stop(), CdInvalidRequest);
  EXPECT_EQ(e.Eject(), CdInvalidRequest);
  EXPECT_EQ(e.Load(), CdInvalidRequest);
  EXPECT_EQ(e.Seek(10), CdInvalidRequest);
  DriveStatus s{.controlAdr = 0x41, .track = 7, .relative = 1, .absolute = 2, .state = StatePaused};
  DriveStatus before = s;
  EXPECT_EQ(e.GetStatus(s), CdInvalidRequest);
  EXPECT_EQ(std::tie(s.controlAdr, s.track, s.relative, s.absolute, s.state),
            std::tie(before.controlAdr, before.track, before.relative, before.absolute, before.state));
  std::vector<std::uint8_t> buf(2352);
  EXPECT_EQ(e.ReadAudio({.startLba = 0, .sectorCount = 1, .buffer = buf.data(), .bufferSize = 2352}),
            CdInvalidRequest);
  EXPECT_EQ(e.ReadMethod(), 0);
  DiscInfo d;
  d.albumTitle = "old";
  EXPECT_EQ(e.ReadDiscInfo(d, 0), CdInvalidRequest);
  EXPECT_TRUE(d.albumTitle.empty());
  EXPECT_TRUE(d.tracks.empty());
  EXPECT_TRUE(rig.rec->TakeDriveCalls().empty());
}

// On NT the pass-through transport is there even when its handle could not be opened; the
// drive's commands then fail as transport failures.
TEST(EngineDispatch, NtHandleThatDidNotOpenFailsItsCommands) {
  Rig rig(Profile::NtClassAndPassThrough);
  CdDevice d = rig.device;
  d.address[0] = 7;  // no such device kind: nothing is opened
  EXPECT_EQ(rig.engine->SelectDrive(d), TransportScsi);
  EXPECT_EQ(rig.engine->Play(0, 100), CdFailed);
  EXPECT_EQ(rig.engine->IsUnitReady(), 0);
  EXPECT_TRUE(rig.rec->TakeDriveCalls().empty());
}

TEST(EngineDispatch, ScsiPlayPassesTheLengthUnchangedAndStopSpinsDown) {
  Rig rig(Profile::Win98AspiOnly);
  ASSERT_EQ(rig.transports, TransportScsi);
  rig.engine->Play(3000, 4500);
  rig.engine->Stop();
  ASSERT_EQ(rig.rec->cdbs.size(), 2u);
  EXPECT_EQ(rig.rec->cdbs[0],
            (std::vector<std::uint8_t>{0xA5, 0, 0, 0, 0x0B, 0xB8, 0, 0, 0x11, 0x94, 0, 0}));
  EXPECT_EQ(rig.rec->cdbs[1], (std::vector<std::uint8_t>{0x1B, 0, 0, 0, 0, 0}));
}

// The class driver speaks frame numbers (LBA + 150), SCSI and the vendor library LBAs; each
// engine is consistent with itself, so the player never mixes them.
TEST(EngineDispatch, AddressUnitsFollowTheTransport) {
  struct Case {
    Profile profile;
    std::int32_t offset;       // what the transport adds to an LBA
    std::int32_t endOfDisc;    // lead-out LBA is 11250
  };
  for (Case c : {Case{Profile::NtClassAndPassThrough, 150, 11400}, Case{Profile::Win98AspiOnly, 0, 11249},
                 Case{Profile::Win98AspiAndVendor, 0, 11250}}) {
    SCOPED_TRACE(static_cast<int>(c.profile));
    Rig rig(c.profile);
    DiscInfo d;
    ASSERT_EQ(rig.engine->ReadDiscInfo(d, 0), CdSuccess);
    ASSERT_EQ(d.tracks.size(), 4u);
    EXPECT_EQ(d.tracks[1].start, 3000 + c.offset);
    EXPECT_EQ(d.tracks[1].length, 4500);
    EXPECT_EQ(d.endOfDisc, c.endOfDisc);

    ASSERT_EQ(rig.engine->Play(static_cast<std::uint32_t>(d.tracks[1].start),
                               static_cast<std::uint32_t>(d.endOfDisc - d.tracks[1].start)),
              CdSuccess);
    rig.clock.Advance(2000);
    DriveStatus s;
    ASSERT_EQ(rig.engine->GetStatus(s), CdSuccess);
    EXPECT_EQ(s.state, StatePlaying);
    EXPECT_EQ(s.track, 2);
    EXPECT_NEAR(s.absolute, 3150 + c.offset, 2);
    EXPECT_NEAR(s.relative, 150, 2);
    EXPECT_NEAR(rig.drive.HeadLba(), 3150u, 2u);
  }
}

TEST(EngineDispatch, StatusFollowsPauseOnEveryTransport) {
  for (Profile p : {Profile::NtClassAndPassThrough, Profile::Win98AspiAndVendor, Profile::Win98AspiOnly}) {
    SCOPED_TRACE(static_cast<int>(p));
    Rig rig(p);
    DiscInfo d;
    ASSERT_EQ(rig.engine->ReadDiscInfo(d, 0), CdSuccess);
    DriveStatus s;
    rig.engine->Play(static_cast<std::uint32_t>(d.tracks[0].start), 1000);
    rig.clock.Advance(1000);
    EXPECT_EQ(rig.engine->GetStatus(s), CdSuccess);
    EXPECT_EQ(s.state, StatePlaying);
    EXPECT_EQ(rig.engine->Pause(1), CdSuccess);
    rig.engine->GetStatus(s);
    EXPECT_EQ(s.state, StatePaused);
    EXPECT_EQ(rig.engine->Pause(2), CdSuccess);
    rig.engine->GetStatus(s);
    EXPECT_EQ(s.state, StatePlaying);
    EXPECT_EQ(rig.engine->Stop(), CdSuccess);
    rig.engine->GetStatus(s);
    EXPECT_EQ(s.state, StateStopped);
  }
}

TEST(EngineDispatch, TrayAndReadinessPerTransport) {
  for (Profile p : {Profile::NtClassAndPassThrough, Profile::Win98AspiAndVendor, Profile::Win98VendorOnly,
                    Profile::Win98AspiOnly}) {
    SCOPED_TRACE(static_cast<int>(p));
    Rig rig(p);
    EXPECT_EQ(rig.engine->IsUnitReady(), 1);
    EXPECT_EQ(rig.engine->IsTrayOpen(), 0);
    EXPECT_EQ(rig.engine->Eject(), CdSuccess);
    EXPECT_TRUE(rig.drive.TrayOpen());
    EXPECT_EQ(rig.engine->IsTrayOpen(), 1);
    EXPECT_EQ(rig.engine->IsUnitReady(), 0);
    EXPECT_EQ(rig.engine->Load(), CdSuccess);
    EXPECT_FALSE(rig.drive.TrayOpen());
  }
}

// A changed disc reports unit attention once; the readiness test looks past it.
TEST(EngineDispatch, UnitReadyRetriesThroughUnitAttention) {
  Rig rig(Profile::Win98AspiOnly);
  rig.drive.InsertDisc(std::make_shared<emu::DiscImage>(SmallDisc()));
  EXPECT_EQ(rig.engine->IsUnitReady(), 1);
  EXPECT_EQ(rig.rec->TakeDriveCalls(), (Calls{"aspi 00", "aspi 00"}));
}

TEST(EngineDispatch, SelectDriveOpensByDeviceKind) {
  struct Case {
    std::uint8_t kind, number, letter;
    const char* path;
  };
  for (Case c : {Case{1, 0, 3, "\\\\.\\PhysicalDrive0 rw"}, Case{2, 0, 3, "\\\\.\\CdRom0 rw"},
                 Case{3, 9, 3, "\\\\.\\D: rw"}}) {
    Rig rig(Profile::NtClassAndPassThrough);
    CdDevice d = rig.device;
    d.address[0] = c.kind;
    d.address[1] = c.number;
    d.driveLetter = c.letter;
    rig.engine->SelectDrive(d);
    ASSERT_FALSE(rig.rec->opens.empty());
    EXPECT_EQ(rig.rec->opens.front(), c.path);
  }
}

TEST(EngineDispatch, SelectDriveStartsOverAndCloseReleasesEverything) {
  Rig rig(Profile::NtClassAndPassThrough);
  std::size_t before = rig.sys->OpenHandleCount();
  rig.engine->SelectDrive(rig.device);
  EXPECT_EQ(rig.sys->OpenHandleCount(), before);
  rig.engine->CloseDrive();
  EXPECT_EQ(rig.sys->OpenHandleCount(), before - 1);
  EXPECT_EQ(rig.engine->Transports(), 0u);
  EXPECT_TRUE(rig.engine->IsOpen());
}

TEST(EngineDispatch, VendorLibraryThatDoesNotServeTheLetterIsDropped) {
  Rig rig(Profile::Win98AspiAndVendor);
  CdDevice d = rig.device;
  d.driveLetter = 4;  // E: is not served
  std::size_t before = rig.sys->OpenHandleCount();
  EXPECT_EQ(rig.engine->SelectDrive(d), TransportScsi);
  EXPECT_EQ(rig.sys->OpenHandleCount(), before - 1);  // the library was unloaded
}

}  // namespace
}  // namespace deck::test

namespace deck::test {
namespace {

// A library that lacks an entry point does not count; the drive is reached by what is left.
TEST(EngineDispatch, LibraryWithoutAnEntryPointIsNoTransport) {
  struct Case {
    const char* label;
    const char* aspiMissing;
    const char* vendorMissing;
    std::uint32_t transports;
  };
  for (Case c : {Case{"ASPI without SendASPI32Command", "SendASPI32Command", nullptr, TransportVendor},
                 Case{"ASPI without GetASPI32SupportInfo", "GetASPI32SupportInfo", nullptr, TransportVendor},
                 Case{"vendor library without its last export", nullptr, "_CallRawRead@24", TransportScsi}}) {
    SCOPED_TRACE(c.label);
    emu::ManualClock clock;
    emu::VirtualDrive drive(emu::DriveModelOrDie("mmc"), clock);
    emu::MachineBuilder b;
    b.Win98().SupportDriver().Adapter(kScsiCard).Target(1, drive).Letter('D');
    if (c.aspiMissing) {
      b.AspiWithout(c.aspiMissing);
    } else {
      b.Aspi();
    }
    b.Vendor("D");
    if (c.vendorMissing) b.VendorWithout(c.vendorMissing);
    emu::EmulatedSystem sys(clock, b.Build());
    DatabaseTitleStore titles(sys);
    CdEngine engine(sys, titles);
    CdDevice d;
    d.transports = 7;
    d.driveLetter = 3;
    d.address[1] = 1;
    EXPECT_EQ(engine.SelectDrive(d), c.transports);
  }
}

}  // namespace
}  // namespace deck::test
