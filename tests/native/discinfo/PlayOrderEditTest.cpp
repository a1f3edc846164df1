// The programmed order as the play-order dialog edits it: lines, totals, add, delete, move.
#include "discinfo/PlayOrderEdit.h"

#include <gtest/gtest.h>

namespace deck {
namespace {

const std::string kLine = "T%3d\t( %2d : %02d) %s";

DiscInfo ThreeTracks() {
  DiscInfo d;
  auto track = [](int number, std::int32_t length, std::string title, std::string cdTitle) {
    TrackInfo t;
    t.kind = 1;
    t.number = number;
    t.length = length;
    t.title = std::move(title);
    t.cdText.title = std::move(cdTitle);
    return t;
  };
  d.tracks = {track(1, 4500 * 3 + 75 * 7 + 74, "Own", "CD"), track(2, 75 * 59, "", "From CD-TEXT"),
              track(12, 4500 * 61 + 75 * 58, "", "")};
  d.trackCount = 3;
  d.normalOrder = {0, 1, 2};
  return d;
}

TEST(PlayOrderLines, OneLinePerTrackTheEntryNamesWithItsListPosition) {
  DiscInfo disc = ThreeTracks();
  disc.tracks.push_back(TrackInfo{});  // position 3: a track numbered 0
  // Entries 1, 3 and 5 name nothing (past the list, number 0, negative); they keep their
  // place in the numbering of the lines' data.
  const OrderLines got = BuildOrderLines(disc, {2, 7, 0, 3, 2, -1}, kLine);
  ASSERT_EQ(got.lines.size(), 3u);
  EXPECT_EQ(got.lines[0].text, u"T 12\t( 61 : 58) ");
  EXPECT_EQ(got.lines[0].data, 0);
  EXPECT_EQ(got.lines[1].text, u"T  1\t(  3 : 07) Own");  // the user's title wins over the CD-TEXT
  EXPECT_EQ(got.lines[1].data, 2);
  EXPECT_EQ(got.lines[2].data, 4);
  EXPECT_EQ(got.totalFrames, 2u * (4500 * 61 + 75 * 58) + 4500 * 3 + 75 * 7 + 74);
  EXPECT_EQ(BuildOrderLines(disc, {1}, kLine).lines[0].text, u"T  2\t(  0 : 59) From CD-TEXT");
  // A Western block's title by its own character code.
  disc.tracks[1].cdText = {.title = "Sue\xF1o", .characterCode = kCdTextIso8859_1};
  EXPECT_EQ(BuildOrderLines(disc, {1}, kLine).lines[0].text, u"T  2\t(  0 : 59) Sue\u00F1o");
  EXPECT_TRUE(BuildOrderLines(disc, {}, kLine).lines.empty());
}

TEST(PlayOrderTotals, NumberTextsOfCountAndTime) {
  const struct {
    std::uint32_t frames;
    const char* text;
  } times[] = {
      {4500 * 62 + 75 * 5, "time 62 :05"},        // two digits as they are
      {4500 * 5 + 75 * 59 + 74, "time  5 :59"},   // one digit padded to two; frames dropped
      {0, "time  0 :00"},
      {4500 * 999 + 75 * 1, "time 999 :01"},
      {4500 * 1000, "time 1,000 :00"},            // a thousand minutes gets a comma
      {4500 * 954437u + 75 * 3, "time 954,437 :03"},
  };
  for (const auto& t : times) EXPECT_EQ(OrderTimeText("time %s :%02d", t.frames), t.text) << t.frames;
  const struct {
    std::uint64_t count;
    const char* text;
  } counts[] = {{0, "n 0"}, {7, "n 7"}, {999, "n 999"}, {1000, "n 1,000"}, {1234567, "n 1,234,567"}};
  for (const auto& c : counts) EXPECT_EQ(OrderCountText("n %s", c.count), c.text) << c.count;
}

TEST(PlayOrderAdd, AppendsTheChosenTracksUpToTheLimit) {
  const PlayList normal{0, 1, 3, 4, 5};  // a data track at position 2 is not in it
  struct Case {
    const char* label;
    std::size_t before;
    std::vector<std::int32_t> chosen;
    bool complete;
    PlayList added;
  };
  const Case cases[] = {
      {"empty program", 0, {0, 2, 4}, true, {0, 3, 5}},
      {"the same track twice", 0, {1, 1}, true, {1, 1}},
      {"198 + 5 takes two", 198, {0, 1, 2, 3, 4}, false, {0, 1}},
      {"199 + 1 fills it", 199, {3}, true, {4}},
      {"full", 200, {0}, false, {}},
      {"nothing chosen at the limit", 200, {}, true, {}},
  };
  for (const Case& c : cases) {
    PlayList program(c.before, 9);
    EXPECT_EQ(AddToProgram(program, normal, c.chosen), c.complete) << c.label;
    EXPECT_EQ(PlayList(program.begin() + static_cast<long>(c.before), program.end()), c.added) << c.label;
    EXPECT_LE(program.size(), kProgramLimit) << c.label;
  }
}

TEST(PlayOrderDelete, RemovesEveryChosenEntryAtOnce) {
  PlayList program{4, 4, 2, 4, 1};
  DeleteFromProgram(program, {1, 3, 9});  // two of the three 4s; a position past the end is ignored
  EXPECT_EQ(program, (PlayList{4, 2, 1}));
  DeleteFromProgram(program, {});
  EXPECT_EQ(program, (PlayList{4, 2, 1}));
}

TEST(PlayOrderMove, WrapsAtBothEnds) {
  struct Case {
    const char* label;
    int p, d;
    int to;
    PlayList after;
  };
  const Case cases[] = {
      {"top up goes to the bottom", 0, -1, 3, {11, 12, 13, 10}},
      {"bottom down goes to the top", 3, +1, 0, {13, 10, 11, 12}},
      {"middle up", 2, -1, 1, {10, 12, 11, 13}},
      {"middle down", 1, +1, 2, {10, 12, 11, 13}},
      {"bottom up", 3, -1, 2, {10, 11, 13, 12}},
      {"no such entry", 4, -1, -1, {10, 11, 12, 13}},
  };
  for (const Case& c : cases) {
    PlayList program{10, 11, 12, 13};
    EXPECT_EQ(MoveInProgram(program, c.p, c.d), c.to) << c.label;
    EXPECT_EQ(program, c.after) << c.label;
  }
  PlayList one{7};
  EXPECT_EQ(MoveInProgram(one, 0, -1), 0);
  EXPECT_EQ(MoveInProgram(one, 0, +1), 0);
  EXPECT_EQ(one, PlayList{7});
}

}  // namespace
}  // namespace deck
