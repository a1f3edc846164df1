// The CD-TEXT viewer through its template: blocks, album and tracks, the applied block.
#include <gtest/gtest.h>
#include <windows.h>

#include "discinfo/win32/CdTextDialog.h"
#include "resources/resource.h"
#include "wine/DialogHarness.h"

namespace deck {
namespace {

CdTextEntry Entry(std::uint8_t type, std::uint8_t track, std::uint8_t block, std::string text, int dbcs = 0) {
  return CdTextEntry{.packType = type, .track = track, .block = block, .doubleByte = dbcs, .text = std::move(text)};
}

// Two tracks; the entries are given per test.
DiscInfo Disc(std::vector<CdTextEntry> entries, int blocks) {
  DiscInfo d;
  for (int i = 0; i < 2; ++i) {
    TrackInfo t;
    t.kind = 1;
    t.number = i + 1;
    t.length = 4500;
    d.tracks.push_back(t);
  }
  d.trackCount = 2;
  d.hasCdText = 1;
  d.cdTextBlocks = blocks;
  d.cdTextEntries = std::move(entries);
  return d;
}

const std::string kJaAlbum = "\x8D\x60\x82\xCC\x93\x94\x82\xE8";  // 港の灯り

// Block 0 Latin-1 (declared), block 1 Japanese.
DiscInfo TwoBlocks() {
  DiscInfo d = Disc({Entry(0x80, 0, 0, "Caf\xE9 Songs"), Entry(0x81, 0, 0, "Ensemble"),
                     Entry(0x85, 0, 0, "Note"), Entry(0x80, 1, 0, "Morning"), Entry(0x83, 1, 0, "Composer"),
                     Entry(0x80, 0, 1, kJaAlbum, 1), Entry(0x80, 1, 1, "\x92\xA9", 1)},
                    0b11);
  d.cdTextCharacterCodes[0] = kCdTextIso8859_1;
  d.cdTextCharacterCodes[1] = kCdTextMsJis;
  return d;
}

TEST(CdTextViewer, ShowsTheFirstBlockAndSwitchesBlocksAndTracks) {
  DiscInfo disc = TwoBlocks();
  test::DialogHarness harness;
  CdTextDialog dialog(disc);
  harness.On(IDD_CDTEXT, [&](test::DialogDriver& d) {
    EXPECT_EQ(d.Caption(), L"CD-TEXT 情報");
    ASSERT_EQ(d.ComboCount(IDC_CDT_BLOCK), 2);
    EXPECT_EQ(d.ComboLine(IDC_CDT_BLOCK, 0), L"ﾌﾞﾛｯｸ 0");
    EXPECT_EQ(d.ComboLine(IDC_CDT_BLOCK, 1), L"ﾌﾞﾛｯｸ 1");
    EXPECT_TRUE(d.Enabled(IDC_CDT_BLOCK));
    EXPECT_EQ(d.Lines(IDC_CDT_TRACKS), (std::vector<std::wstring>{L"ｱﾙﾊﾞﾑ情報", L"ﾄﾗｯｸ 1", L"ﾄﾗｯｸ 2"}));
    EXPECT_EQ(d.SelectedLines(IDC_CDT_TRACKS), std::vector<int>{0});
    // The Latin-1 block with its own characters; fields in their fixed order.
    EXPECT_EQ(d.Text(IDC_CDT_TEXT), L"[ﾀｲﾄﾙ] Café Songs\r\n[ｱｰﾃｨｽﾄ] Ensemble\r\n[ﾒｯｾｰｼﾞ] Note\r\n");
    EXPECT_EQ(dialog.appliedBlock, 0);
    d.ClickLine(IDC_CDT_TRACKS, 1);
    EXPECT_EQ(d.Text(IDC_CDT_TEXT), L"[ﾀｲﾄﾙ] Morning\r\n[作曲] Composer\r\n");
    d.ClickLine(IDC_CDT_TRACKS, 2);
    EXPECT_EQ(d.Text(IDC_CDT_TEXT), L"");  // a track without any field
    d.ComboPick(IDC_CDT_BLOCK, 1);
    EXPECT_EQ(dialog.appliedBlock, 1);
    d.ClickLine(IDC_CDT_TRACKS, 0);
    // Block 1 has only a title: the performer and message of block 0 stay.
    EXPECT_EQ(d.Text(IDC_CDT_TEXT), L"[ﾀｲﾄﾙ] 港の灯り\r\n[ｱｰﾃｨｽﾄ] Ensemble\r\n[ﾒｯｾｰｼﾞ] Note\r\n");
    d.ClickLine(IDC_CDT_TRACKS, 1);
    EXPECT_EQ(d.Text(IDC_CDT_TEXT), L"[ﾀｲﾄﾙ] 朝\r\n[作曲] Composer\r\n");
    d.Enter();
  });
  dialog.Run(nullptr);
  // The block looked at last stays applied to the disc.
  EXPECT_EQ(disc.albumCdText.title, kJaAlbum);
  EXPECT_EQ(disc.tracks[0].cdText.title, "\x92\xA9");
}

TEST(CdTextViewer, OneBlockGreysTheBlockBoxAndOnlyBlockOneIsApplied) {
  struct Case {
    const char* label;
    int blocks;
    std::uint8_t block;
    const wchar_t* line;
  };
  const Case cases[] = {{"one block 0", 0b1, 0, L"ﾌﾞﾛｯｸ 0"}, {"only block 1", 0b10, 1, L"ﾌﾞﾛｯｸ 1"}};
  for (const Case& c : cases) {
    DiscInfo disc = Disc({Entry(0x80, 0, c.block, "Album"), Entry(0x80, 2, c.block, "Two")}, c.blocks);
    test::DialogHarness harness;
    CdTextDialog dialog(disc);
    harness.On(IDD_CDTEXT, [&](test::DialogDriver& d) {
      EXPECT_EQ(d.ComboCount(IDC_CDT_BLOCK), 1) << c.label;
      EXPECT_EQ(d.ComboLine(IDC_CDT_BLOCK, 0), c.line) << c.label;
      EXPECT_FALSE(d.Enabled(IDC_CDT_BLOCK)) << c.label;
      EXPECT_FALSE(d.Enabled(IDC_CDT_BLOCK_GROUP)) << c.label;
      EXPECT_EQ(d.Text(IDC_CDT_TEXT), L"[ﾀｲﾄﾙ] Album\r\n") << c.label;
      d.Mnemonic(L't');
      EXPECT_EQ(d.FocusId(), IDC_CDT_TRACKS) << c.label;
      d.Key(VK_END);  // the keyboard moves the selection too
      EXPECT_EQ(d.Text(IDC_CDT_TEXT), L"[ﾀｲﾄﾙ] Two\r\n") << c.label;
      d.Click(IDOK);
    });
    dialog.Run(nullptr);
    EXPECT_EQ(dialog.appliedBlock, c.block) << c.label;
    EXPECT_EQ(disc.tracks[1].cdText.title, "Two") << c.label;
  }
}

TEST(CdTextViewer, ADiscWithoutTracksStillHasTheAlbumLine) {
  DiscInfo disc = Disc({}, 0b1);
  disc.tracks.clear();
  test::DialogHarness harness;
  // Even the album line is there, so the list is never empty: the dialog opens.
  harness.On(IDD_CDTEXT, [](test::DialogDriver& d) {
    EXPECT_EQ(d.LineCount(IDC_CDT_TRACKS), 1);
    d.Escape();
  });
  CdTextDialog(disc).Run(nullptr);
}

}  // namespace
}  // namespace deck
