// An enhanced CD: three audio tracks in the first session, a data track in the second.
// The last audio track ends at its session's lead-out, is saved whole, and the disc's
// identifiers are those the public services give it (whipper's and libdiscid's values).

#include <gtest/gtest.h>

#include "RipRig.h"
#include "discinfo/DiscIds.h"

namespace deck::test {
namespace {

emu::DiscImage EnhancedDisc() {
  emu::DiscImage d = emu::GeneratedDisc(
      {{.length = 15000}, {.length = 15000}, {.length = 4500 + kSessionGap}, {.length = 6000, .control = 0x04}});
  d.tracks[3].session = 2;
  d.sessionCount = 2;
  d.sessionLeadOuts = {34500};
  return d;
}

TEST(EnhancedCd, LastAudioTrackEndsAtItsSessionsLeadOut) {
  for (Family f : {Family::Nt, Family::Win98}) {
    SCOPED_TRACE(f == Family::Nt ? "NT" : "95/98");
    RipRig rig(f, EnhancedDisc());
    DiscInfo info;
    ASSERT_EQ(rig.engine->ReadDiscInfo(info, 0), CdSuccess);
    ASSERT_EQ(info.tracks.size(), 4u);
    EXPECT_EQ(info.tracks[1].length, 15000);
    EXPECT_EQ(info.tracks[2].length, 4500);
    EXPECT_EQ(info.tracks[3].length, 6000);
    EXPECT_EQ(info.normalOrder.size(), 3u);

    RipJob job = rig.Job(2, "C:\\WAV\\TRACK03.WAV");
    EXPECT_EQ(rig.Run({job}), RipDone);
    auto bytes = rig.sys->FileBytes(job.path);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 44u + 4500u * 2352);
    EXPECT_EQ(rig.log.reads.back().lba + rig.log.reads.back().count, 34500u);

    DiscIds ids = ComputeDiscIds(info, f == Family::Nt ? TrackAddresses::FrameNumbers : TrackAddresses::Lba);
    EXPECT_EQ(ids.freedb, 0x1702b404u);
    EXPECT_EQ(ids.musicBrainz, "9Sr3R68dj3Z1GduX25d5aj0ssG8-");
    EXPECT_EQ(ids.AccurateRipName(), "dBAR-003-00017a84-0004ffb1-1702b404.bin");
  }
}

// What the TOC alone would give: the track runs into the gap, whose sectors fail.
TEST(EnhancedCd, TheGapBetweenTheSessionsCannotBeRead) {
  RipRig rig(Family::Win98, EnhancedDisc());
  RipJob job = rig.Job(2, "C:\\WAV\\TRACK03.WAV");
  job.length += kSessionGap;
  EXPECT_EQ(rig.Run({job}), RipReadError);
  EXPECT_FALSE(rig.sys->Exists(job.path));
}

}  // namespace
}  // namespace deck::test
