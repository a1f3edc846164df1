// Disc identifiers against independent implementations: libdiscid (python3-libdiscid's
// put) for the MusicBrainz and freedb IDs of audio discs, whipper's table module for
// enhanced and mixed-mode discs and for the AccurateRip disc IDs.

#include <gtest/gtest.h>

#include "discinfo/DiscIds.h"

namespace deck::test {
namespace {

struct T {
  std::int32_t lba;
  bool data;
};

// A DiscInfo as the engine builds it: lengths backwards from the next start or the lead-out.
DiscInfo Disc(std::vector<T> tracks, std::int32_t leadOut, std::int32_t offset) {
  DiscInfo d;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const std::int32_t end = i + 1 < tracks.size() ? tracks[i + 1].lba : leadOut;
    d.tracks.push_back({.kind = 1,
                        .number = static_cast<int>(i + 1),
                        .controlAdr = static_cast<std::uint8_t>(tracks[i].data ? 0x14 : 0x10),
                        .start = tracks[i].lba + offset,
                        .length = end - tracks[i].lba});
  }
  return d;
}

TEST(DiscIds, AgainstLibdiscidAndWhipper) {
  struct Case {
    const char* label;
    std::vector<T> tracks;
    std::int32_t leadOut;
    std::uint32_t freedb;
    const char* musicBrainz;
    std::uint32_t ar1, ar2;
    const char* arName;
  };
  const Case cases[] = {
      {"three tracks", {{0, false}, {3000, false}, {7500, false}}, 9750, 0x0b008203, "OXrnyQjZUzs.ukzVuecb522n4bQ-",
       0x00004f1a, 0x000107ad, "dBAR-003-00004f1a-000107ad-0b008203.bin"},
      {"demo disc", {{0, false}, {1725, false}, {3675, false}, {5850, false}, {7500, false}}, 9750, 0x1a008205,
       "iycxkOUzW4bVdoepfv7kK2MUox4-", 0x00006f54, 0x00020af4, "dBAR-005-00006f54-00020af4-1a008205.bin"},
      {"one track after a pregap", {{33, false}}, 10033, 0x02008501, "0V5KegK3Xp0t_GwIZSMCwm0ja68-", 0x00002752,
       0x00004e83, "dBAR-001-00002752-00004e83-02008501.bin"},
      {"hidden first pregap", {{182, false}, {20000, false}}, 40000, 0x14021302, "Ectm3.vn7CPCz9a6rhkRb2LfHxw-",
       0x0000eb16, 0x000271b6, nullptr},
      // Audio session ending at 34,500, the data session's track at 45,900 (11,400 later).
      {"enhanced CD", {{0, false}, {15000, false}, {30000, false}, {45900, true}}, 51900, 0x1702b404,
       "9Sr3R68dj3Z1GduX25d5aj0ssG8-", 0x00017a84, 0x0004ffb1, "dBAR-003-00017a84-0004ffb1-1702b404.bin"},
  };
  for (const Case& c : cases) {
    for (auto [family, offset] : {std::pair{TrackAddresses::Lba, 0}, std::pair{TrackAddresses::FrameNumbers, 150}}) {
      SCOPED_TRACE(std::string(c.label) + (offset ? " (frame numbers)" : " (LBAs)"));
      DiscInfo d = Disc(c.tracks, c.leadOut, offset);
      if (c.tracks.back().data) d.tracks[d.tracks.size() - 2].length -= 11400;  // ends at its session's lead-out
      DiscIds ids = ComputeDiscIds(d, family);
      ASSERT_TRUE(ids.valid);
      EXPECT_EQ(ids.freedb, c.freedb);
      EXPECT_EQ(ids.musicBrainz, c.musicBrainz);
      EXPECT_EQ(ids.accurateRip1, c.ar1);
      EXPECT_EQ(ids.accurateRip2, c.ar2);
      if (c.arName) EXPECT_EQ(ids.AccurateRipName(), c.arName);
    }
  }
}

TEST(DiscIds, MixedModeAndEmpty) {
  // A data track first: freedb and MusicBrainz count it (libdiscid's ID; whipper leaves
  // the track out there), AccurateRip only the audio tracks (whipper's ID 1).
  DiscInfo d = Disc({{0, true}, {12000, false}, {30000, false}}, 45000, 0);
  DiscIds ids = ComputeDiscIds(d, TrackAddresses::Lba);
  EXPECT_EQ(ids.freedb, 0x11025803u);
  EXPECT_EQ(ids.musicBrainz, "_3dFL.KvZ6tmGZgscRlPA6F3T6w-");
  EXPECT_EQ(ids.accurateRip1, 0x000153d8u);
  EXPECT_EQ(ids.audioTracks, 2);
  // Audio tracks count from 1 in the second ID, so the data track's number is not used.
  EXPECT_EQ(ids.accurateRip2, 12000u * 1 + 30000u * 2 + 45000u * 3);

  // A published mixed-mode disc (a game CD: a data track, then 28 audio tracks) with the
  // IDs its AccurateRip record is filed under, as the reference ripper computes them.
  const std::int32_t published[] = {150,    66728,  76502,  85963,  93760,  104048, 116066, 124743,
                                    134206, 142916, 151852, 160720, 169425, 178731, 188459, 196711,
                                    206354, 214845, 223686, 225746, 226384, 232668, 239447, 239931,
                                    244989, 254264, 260066, 261222, 261674};
  std::vector<T> game;
  for (std::int32_t offset : published) game.push_back({offset - 150, game.empty()});
  const DiscIds gameIds = ComputeDiscIds(Disc(game, 261976 - 150, 0), TrackAddresses::Lba);
  EXPECT_EQ(gameIds.freedb, 0xaf0da31du);
  EXPECT_EQ(gameIds.accurateRip1, 0x00517a54u);
  EXPECT_EQ(gameIds.accurateRip2, 0x05a845d2u);
  EXPECT_EQ(gameIds.audioTracks, 28);
  EXPECT_FALSE(ComputeDiscIds(DiscInfo{}, TrackAddresses::FrameNumbers).valid);
  EXPECT_FALSE(ComputeDiscIds(Disc({{0, true}}, 1000, 0), TrackAddresses::FrameNumbers).valid);
}

TEST(DiscIds, Sha1) {
  auto hex = [](const std::string& s) {
    std::string out;
    char b[3];
    for (unsigned char c : s) {
      std::snprintf(b, sizeof b, "%02x", c);
      out += b;
    }
    return out;
  };
  EXPECT_EQ(hex(Sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(hex(Sha1("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(hex(Sha1(std::string(1000000, 'a'))), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

}  // namespace
}  // namespace deck::test
