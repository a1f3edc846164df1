// AccurateRip responses built byte by byte: several entries with their confidences, v1 and
// v2 checksums, and the damaged and truncated forms that must be refused.

#include "discinfo/AccurateRipResponse.h"

#include <gtest/gtest.h>

#include <vector>

namespace deck {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Le32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// One entry: count, disc IDs 1 and 2, freedb ID, then confidence, checksum, frame-450 sum.
Bytes Entry(std::uint32_t id1, std::uint32_t id2, std::vector<std::pair<int, std::uint32_t>> tracks) {
  Bytes b{static_cast<std::uint8_t>(tracks.size())};
  Le32(b, id1);
  Le32(b, id2);
  Le32(b, 0x1A008205);
  for (auto [confidence, sum] : tracks) {
    b.push_back(static_cast<std::uint8_t>(confidence));
    Le32(b, sum);
    Le32(b, 0xFEEDF00D);
  }
  return b;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(AccurateRipResponse, EntriesAndTheirFields) {
  const Bytes bytes = Join({Entry(0x6F54, 0x20AF4, {{7, 0x11111111}, {3, 0x22222222}}),
                            Entry(0x6F54, 0x20AF4, {{12, 0xAAAAAAAA}, {0, 0xBBBBBBBB}})});
  ASSERT_EQ(bytes.size(), 2u * (13 + 18));
  std::vector<AccurateRipEntry> e;
  std::string error;
  ASSERT_TRUE(ParseAccurateRipResponse(bytes.data(), bytes.size(), e, error)) << error;
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].discId1, 0x6F54u);
  EXPECT_EQ(e[0].discId2, 0x20AF4u);
  EXPECT_EQ(e[0].freedb, 0x1A008205u);
  EXPECT_EQ(e[1].tracks[0].confidence, 12);
  EXPECT_EQ(e[1].tracks[1].checksum, 0xBBBBBBBBu);
  EXPECT_EQ(e[0].tracks[1].frame450, 0xFEEDF00Du);
}

TEST(AccurateRipResponse, TrackResults) {
  const Bytes bytes = Join({Entry(1, 2, {{7, 0x11111111}, {3, 0x22222222}, {5, 0x33333333}}),
                            Entry(1, 2, {{12, 0xAAAAAAAA}, {4, 0x22222222}, {2, 0x44444444}})});
  std::vector<AccurateRipEntry> e;
  std::string error;
  ASSERT_TRUE(ParseAccurateRipResponse(bytes.data(), bytes.size(), e, error));
  struct Case {
    const char* label;
    std::size_t track;
    std::uint32_t v1, v2;
    AccurateRipMatch match;
    int version, confidence, total;
  };
  const Case cases[] = {
      {"v1 in the first entry", 0, 0x11111111, 0x99, AccurateRipMatch::Accurate, 1, 7, 19},
      {"v2 in the second, the higher confidence", 0, 0x11111111, 0xAAAAAAAA, AccurateRipMatch::Accurate, 2, 12, 19},
      {"the same sum in both entries: the best one", 1, 0x22222222, 0, AccurateRipMatch::Accurate, 1, 4, 7},
      {"other checksums", 2, 0x5, 0x6, AccurateRipMatch::NoMatch, 0, 0, 7},
      {"a track the response lacks", 3, 0x11111111, 0, AccurateRipMatch::NotPresent, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const AccurateRipTrackResult r = MatchAccurateRip(e, c.track, c.v1, c.v2);
    EXPECT_EQ(r.match, c.match);
    EXPECT_EQ(r.version, c.version);
    EXPECT_EQ(r.confidence, c.confidence);
    EXPECT_EQ(r.totalConfidence, c.total);
  }
}

TEST(AccurateRipResponse, DamagedOrTruncatedIsRefused) {
  const Bytes good = Entry(1, 2, {{7, 1}, {3, 2}});
  Bytes zero = good;
  zero[0] = 0;
  Bytes longer = good;
  longer[0] = 3;
  struct Case {
    const char* label;
    Bytes bytes;
    const char* words;
  };
  const Case cases[] = {
      {"empty", {}, "empty"},
      {"header only", Bytes(good.begin(), good.begin() + 9), "cut short"},
      {"a track cut", Bytes(good.begin(), good.end() - 1), "cut short"},
      {"a second entry cut", Join({good, Bytes(good.begin(), good.begin() + 20)}), "entry 2"},
      {"no tracks", zero, "no tracks"},
      {"more tracks than bytes", longer, "cut short"},
      {"an entry of another disc", Join({good, Entry(1, 3, {{1, 1}, {1, 1}})}), "another disc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<AccurateRipEntry> e{AccurateRipEntry{}};
    std::string error;
    EXPECT_FALSE(ParseAccurateRipResponse(c.bytes.data(), c.bytes.size(), e, error));
    EXPECT_TRUE(e.empty());
    EXPECT_NE(error.find(c.words), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace deck
