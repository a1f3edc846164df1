// A drive that stops answering, and sectors that fail before they read.

#include <gtest/gtest.h>

#include <vector>

#include "Rig.h"
#include "cdrom/RawRead.h"

namespace deck::test {
namespace {

TEST(EngineFaults, SilentDriveFailsEveryOperationWithoutHanging) {
  for (Profile p : {Profile::NtClassAndPassThrough, Profile::Win98AspiOnly}) {
    SCOPED_TRACE(static_cast<int>(p));
    Rig rig(p);
    rig.drive.SetAnswering(false);
    CdEngine& e = *rig.engine;
    EXPECT_EQ(e.IsUnitReady(), 0);
    EXPECT_EQ(e.IsTrayOpen(), 1);
    DriveStatus s;
    EXPECT_NE(e.GetStatus(s), CdSuccess);
    EXPECT_EQ(s.state, StateNotReady);
    EXPECT_EQ(s.track, 0);
    DiscInfo d;
    EXPECT_NE(e.ReadDiscInfo(d, 0), CdSuccess);
    EXPECT_TRUE(d.tracks.empty());
    EXPECT_TRUE(d.normalOrder.empty());
    std::vector<std::uint8_t> buf(2352);
    CdResult r = e.ReadAudio({.startLba = 0, .sectorCount = 1, .buffer = buf.data(), .bufferSize = 2352});
    EXPECT_NE(r, CdSuccess);
    EXPECT_NE(r, CdInvalidRequest);  // silence is a failed read, not a drive without audio
  }
}

// The worker tries each request up to five times; a sector that fails twice reads on the
// third try, and the data is the disc's.
TEST(EngineFaults, ReadFaultReportsMediumErrorUntilItClears) {
  for (Profile p : {Profile::NtClassAndPassThrough, Profile::Win98AspiAndVendor}) {
    SCOPED_TRACE(static_cast<int>(p));
    Rig rig(p);
    rig.drive.AddReadFault({.firstLba = 100, .count = 1, .times = 2});
    std::vector<std::uint8_t> buf(13 * 2352), expected(2352);
    RawReadRequest req{.startLba = 95, .sectorCount = 13, .buffer = buf.data(), .bufferSize = 13 * 2352};
    EXPECT_EQ(rig.engine->ReadAudio(req), CdMediumError);
    EXPECT_EQ(rig.engine->ReadMethod(), ReadMethodMmc);
    EXPECT_EQ(rig.engine->ReadAudio(req), CdMediumError);
    ASSERT_EQ(rig.engine->ReadAudio(req), CdSuccess);
    emu::FillPatternSector(100, expected.data());
    EXPECT_EQ(std::vector<std::uint8_t>(buf.begin() + 5 * 2352, buf.begin() + 6 * 2352), expected);
  }
}

// Over ASPI a failing bus comes back as a host adapter error.
TEST(EngineFaults, BusFailureOfAReadIsAnAdapterError) {
  Rig rig(Profile::Win98AspiOnly);
  rig.drive.AddReadFault({.firstLba = 0, .count = 1, .times = 1, .kind = emu::FaultKind::TransportFailure});
  std::vector<std::uint8_t> buf(2352);
  RawReadRequest req{.startLba = 0, .sectorCount = 1, .buffer = buf.data(), .bufferSize = 2352};
  EXPECT_EQ(rig.engine->ReadAudio(req), CdHardwareError);
  EXPECT_EQ(rig.engine->ReadAudio(req), CdSuccess);
}

}  // namespace
}  // namespace deck::test
