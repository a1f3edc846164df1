// The track saving dialog's rows, texts, totals and result messages; the controls of a
// running and an idle dialog are seen in the dialog itself (tests/wine/wavexport).
#include <gtest/gtest.h>

#include "resources/resource.h"
#include "wavexport/RipRows.h"

namespace deck::wav {
namespace {

TrackInfo Track(int number, std::int32_t length, bool audio = true) {
  TrackInfo t;
  t.kind = 1;
  t.number = number;
  t.length = length;
  t.controlAdr = audio ? 0x10 : 0x14;
  return t;
}

TEST(RipTexts, SizesLengthsAndTotals) {
  struct Case {
    std::uint32_t sectors;
    const char* size;
    const char* length;
  };
  const Case cases[] = {
      {0, "0", "0:00"},      {1, "3", "0:00"},        {64, "147", "0:00"},
      {75, "173", "0:01"},   {22050, "50,647", "4:54"}, {4500, "10,336", "1:00"},
      {449999, "1,033,592", "99:59"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizeText(c.sectors), c.size) << c.sectors;
    EXPECT_EQ(LengthText(static_cast<std::int32_t>(c.sectors)), c.length) << c.sectors;
  }
  EXPECT_EQ(TotalText(0), "0\x81\x46" "00  (0 KB)");
  EXPECT_EQ(TotalText(4500), "1\x81\x46" "00  (10,336 KB)");
}

TEST(RipTexts, RowTitleRules) {
  TrackInfo t = Track(7, 100);
  EXPECT_EQ(RowTitle(t, "Track %2d"), u"Track  7");
  t.cdText.title = "from cd-text";
  EXPECT_EQ(RowTitle(t, "Track %2d"), u"from cd-text");
  t.cdText = {.title = "Caf\xE9", .characterCode = kCdTextIso8859_1};
  EXPECT_EQ(RowTitle(t, "Track %2d"), u"Caf\u00E9");
  t.title = "typed";
  EXPECT_EQ(RowTitle(t, "Track %2d"), u"typed");
}

TEST(RipTexts, ItemValues) {
  EXPECT_EQ(ItemValue(5, false), 5u);
  EXPECT_EQ(ItemValue(5, true), 0x105u);
  EXPECT_EQ(ItemTrack(0x163), 0x63);
  EXPECT_TRUE(ItemChecked(0x163));
  EXPECT_FALSE(ItemChecked(0x63));
}

DiscInfo Disc() {
  DiscInfo d;
  d.tracks = {Track(1, 1000, false), Track(2, 4500), Track(3, 64), Track(4, 1)};
  d.trackCount = 4;
  d.normalOrder = {1, 2, 3};
  return d;
}

TEST(RipRowsModel, OneRowPerPlayableTrackInOrder) {
  DiscInfo d = Disc();
  d.normalOrder = {3, 1, 9};  // 9 is no track of the disc
  RipRows rows;
  rows.Fill(d);
  ASSERT_EQ(rows.rows().size(), 2u);
  EXPECT_EQ(rows.rows()[0].trackIndex, 3);
  EXPECT_EQ(rows.rows()[1].trackIndex, 1);
  EXPECT_EQ(rows.totalSectors(), 0u);
  EXPECT_EQ(rows.AllSectors(), 4501u);
}

TEST(RipRowsModel, CheckMarksMoveTheTotal) {
  DiscInfo d = Disc();
  RipRows rows;
  rows.Fill(d);
  struct Step {
    std::size_t row;
    CheckOp op;
    bool changed;
    std::uint32_t total;
  };
  const Step steps[] = {
      {0, CheckOp::Toggle, true, 4500},  {0, CheckOp::Check, false, 4500}, {1, CheckOp::Check, true, 4564},
      {2, CheckOp::Uncheck, false, 4564}, {0, CheckOp::Toggle, true, 64},  {1, CheckOp::Toggle, true, 0},
      {1, CheckOp::Uncheck, false, 0},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(rows.SetCheck(s.row, s.op), s.changed);
    EXPECT_EQ(rows.totalSectors(), s.total);
  }
}

TEST(RipRowsModel, Percentages) {
  EXPECT_EQ(Percent(0, 100), 0);
  EXPECT_EQ(Percent(13, 26), 50);
  EXPECT_EQ(Percent(26, 26), 100);
  EXPECT_EQ(Percent(1, 3), 33);
  EXPECT_EQ(Percent(5, 0), 0);
}

TEST(RipStates, ResultMessages) {
  struct Case {
    std::uint32_t result;
    int id;
    bool information;
  };
  const Case cases[] = {
      {0, IDS_RIP_DONE, true},           {1, IDS_RIP_CANCELLED, true},      {16, IDS_RIP_NO_MEMORY, false},
      {32, IDS_RIP_CREATE_FAILED, false}, {48, IDS_RIP_CREATE_FAILED, false}, {64, IDS_RIP_READ_FAILED, false},
      {65, IDS_RIP_NO_AUDIO_READ, false}, {80, IDS_RIP_WRITE_FAILED, false},  {2, IDS_RIP_ERROR, false},
      {0xFFFFFFFF, IDS_RIP_ERROR, false},
  };
  for (const Case& c : cases) {
    RipResultMessage m = MessageForResult(c.result);
    EXPECT_EQ(m.stringId, c.id) << c.result;
    EXPECT_EQ(m.information, c.information) << c.result;
  }
}

// The reasons a failed save names: the common system errors in the player's own words,
// errors of one cause alike (95/98 and network drives say a full disk otherwise), and
// everything else left to the system's text (0).
TEST(RipStates, FileErrorsInWords) {
  const std::pair<std::uint32_t, int> cases[] = {
      {112, IDS_FILE_ERR_DISK_FULL},    {39, IDS_FILE_ERR_DISK_FULL},      {5, IDS_FILE_ERR_ACCESS_DENIED},
      {19, IDS_FILE_ERR_WRITE_PROTECT}, {3, IDS_FILE_ERR_NO_FOLDER},       {32, IDS_FILE_ERR_IN_USE},
      {33, IDS_FILE_ERR_IN_USE},        {123, IDS_FILE_ERR_BAD_NAME},      {161, IDS_FILE_ERR_BAD_NAME},
      {206, IDS_FILE_ERR_BAD_NAME},     {21, IDS_FILE_ERR_NO_DRIVE},       {15, IDS_FILE_ERR_NO_DRIVE},
      {55, IDS_FILE_ERR_NO_DRIVE},      {1112, IDS_FILE_ERR_NO_DRIVE},     {1167, IDS_FILE_ERR_NO_DRIVE},
      {80, IDS_FILE_ERR_PART_TAKEN},
      // The system's own words: a device error, a bad parameter, a file missing (not its
      // folder), and no error at all.
      {1117, 0}, {87, 0}, {2, 0}, {0, 0}, {0xFFFFFFFF, 0},
  };
  for (const auto& [error, id] : cases) EXPECT_EQ(FileErrorWordsId(error), id) << error;
}

}  // namespace
}  // namespace deck::wav
