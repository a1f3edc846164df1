#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discinfo/DiscDatabase.h"

namespace deck {
namespace {

DiscInfo TwoTrackDisc() {
  DiscInfo d;
  d.endOfDisc = 900;
  d.trackCount = 2;
  d.tracks.resize(2);
  d.tracks[0].number = 1;
  d.tracks[0].start = 0;
  d.tracks[1].number = 2;
  d.tracks[1].start = 450;
  return d;
}

TEST(DiscRecord, WorkedRecordByteForByte) {
  DiscInfo d = TwoTrackDisc();
  d.programOrder = {1};
  d.albumTitle = "AB";
  d.tracks[0].title = "X";
  const std::vector<std::uint8_t> want = {
      0x3F, 0, 0, 0, 0x04, 0, 0, 0, 0x84, 0x03, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0, 0xC2, 0x01, 0, 0,
      0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x1F, 0, 0, 0, 0x02, 0, 0, 0, 0x41, 0x42, 0, 0, 0, 0,
      0x01, 0, 0, 0, 0x58, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(BuildDiscRecord(d), want);
}

TEST(DiscRecord, EmptyRecordSizeFollowsTrackCount) {
  for (int t : {0, 1, 12, 99}) {
    DiscInfo d;
    d.trackCount = t;
    d.tracks.resize(t);
    const std::vector<std::uint8_t> r = BuildDiscRecord(d);
    const std::size_t dField = 4 + 4 * (2 + 2 * t);
    ASSERT_EQ(r.size(), 12 + 4 * (2 + t) + 4 + 4 * (2 + 2 * t)) << t << " tracks";
    EXPECT_EQ(r[0] | r[1] << 8, static_cast<int>(r.size())) << t << " tracks";
    const std::size_t at = 12 + 4 * (2 + t);
    EXPECT_EQ(r[at] | r[at + 1] << 8, static_cast<int>(dField)) << t << " tracks";
  }
}

TEST(DiscDatabasePath, LastDotOfTheMultibytePath) {
  struct Case {
    const char* name;
    std::string module, want;
  } cases[] = {
      {"plain", "C:\\Tools\\player.exe", "C:\\Tools\\player.DCK"},
      {"dot in folder", "C:\\a.b\\player.exe", "C:\\a.b\\player.DCK"},
      {"no dot", "C:\\Tools\\player", "C:\\Tools\\player.DCK"},
      // 0x83 0x2E is one two-byte character whose trail byte is an ASCII dot.
      {"trail byte 0x2E", "C:\\\x83.\\p\x83..exe", "C:\\\x83.\\p\x83..DCK"},
      {"trail byte is the only dot", "C:\\p\x83.exe", "C:\\p\x83.exe.DCK"},
      {"half-width katakana", "C:\\\xB1.x\\\xB2\xB3.exe", "C:\\\xB1.x\\\xB2\xB3.DCK"},
  };
  for (const Case& c : cases) EXPECT_EQ(DiscDatabasePathFor(NameCode::Cp932, c.module), c.want) << c.name;
  // In UTF-8 no byte of a character beyond ASCII is a dot: "Zoë\プ.exe"; in code
  // page 932 the same bytes would hide the dot behind a lead byte.
  EXPECT_EQ(DiscDatabasePathFor(NameCode::Utf8, "C:\\Zo\xC3\xAB\\\xE3\x83\x97.exe"), "C:\\Zo\xC3\xAB\\\xE3\x83\x97.DCK");
}

}  // namespace
}  // namespace deck
