#include "discinfo/DiscInfo.h"

#include <gtest/gtest.h>

namespace deck {
namespace {

TEST(DiscInfo, ResetKeepsEndOfDiscAndBlocks) {
  DiscInfo d;
  d.albumTitle = d.albumArtist = "x";
  d.albumCdText.message = "m";
  d.endOfDisc = 1234;
  d.cdTextBlocks = 3;
  d.tracks.push_back({});
  d.cdTextEntries.push_back({});
  d.normalOrder = d.randomOrder = d.programOrder = {0};
  d.valid = d.trackCount = d.hasCdText = 1;
  d.Reset();
  DiscInfo want;
  want.endOfDisc = 1234;
  want.cdTextBlocks = 3;
  EXPECT_EQ(d, want);
}

TEST(DiscInfo, CopyIsDeep) {
  DiscInfo a;
  a.tracks.resize(1);
  a.tracks[0].title = "t";
  a.cdTextEntries.push_back({0x80, 1, 0, 0, "c"});
  a.cdTextBlocks = 5;
  DiscInfo b = a;
  EXPECT_EQ(b, a);
  b.tracks[0].title = "changed";
  b.cdTextEntries[0].text = "changed";
  b.programOrder.push_back(0);
  EXPECT_EQ(a.tracks[0].title, "t");
  EXPECT_EQ(a.cdTextEntries[0].text, "c");
  EXPECT_TRUE(a.programOrder.empty());
}

TEST(DiscInfo, TextRulesPreferTheUsersTitles) {
  TrackInfo t;
  EXPECT_EQ(DisplayTitle(t), "");
  EXPECT_EQ(DisplayArtist(t), "");
  t.cdText.title = "cd title";
  t.cdText.performer = "cd artist";
  EXPECT_EQ(DisplayTitle(t), "cd title");
  EXPECT_EQ(DisplayArtist(t), "cd artist");
  t.title = "\x83\x5C\x83\x93\x83\x4F";  // two-byte kanji/kana, trail byte 0x5C included
  t.artist = "a";
  EXPECT_EQ(DisplayTitle(t), "\x83\x5C\x83\x93\x83\x4F");
  EXPECT_EQ(DisplayArtist(t), "a");
  t.title.clear();
  EXPECT_EQ(DisplayTitle(t), "cd title");

  DiscInfo d;
  EXPECT_EQ(DisplayAlbumTitle(d), "");
  EXPECT_EQ(DisplayAlbumArtist(d), "");
  d.albumCdText.title = "cd album";
  d.albumCdText.performer = "cd band";
  d.albumCdText.songwriter = "not a fallback";
  EXPECT_EQ(DisplayAlbumTitle(d), "cd album");
  EXPECT_EQ(DisplayAlbumArtist(d), "cd band");
  d.albumTitle = "album";
  d.albumArtist = "band";
  EXPECT_EQ(DisplayAlbumTitle(d), "album");
  EXPECT_EQ(DisplayAlbumArtist(d), "band");
}

DiscInfo DiscWithCdText() {
  DiscInfo d;
  d.tracks.resize(2);
  d.tracks[0].number = 1;
  d.tracks[1].number = 3;  // numbers need not be consecutive
  d.cdTextEntries = {
      {0x80, 0, 0, 0, "album"},      {0x81, 0, 0, 0, "band"},      {0x85, 0, 0, 0, "msg"},
      {0x80, 1, 0, 0, "one"},        {0x80, 1, 0, 0, "one again"}, {0x82, 1, 0, 0, "writer"},
      {0x83, 3, 0, 0, "composer"},   {0x84, 3, 0, 0, "arranger"},  {0x80, 2, 0, 0, "no such track"},
      {0x86, 1, 0, 0, "disc id"},    {0x87, 0, 0, 0, "genre"},     {0x8E, 1, 0, 0, "isrc"},
      {0x80, 0, 1, 1, "album b1"},   {0x80, 1, 1, 1, "one b1"},    {0x80, 4, 1, 1, "no such b1"},
  };
  return d;
}

TEST(DiscInfo, ApplyCdTextBlockPlacesEntriesByTrackAndType) {
  DiscInfo d = DiscWithCdText();
  d.ApplyCdTextBlock(0);
  // Single-byte packs of a block without size information: ISO 8859-1.
  constexpr auto latin1 = kCdTextIso8859_1;
  EXPECT_EQ(d.albumCdText, (CdTextFields{"album", "band", "", "", "", "msg", latin1}));
  // The last of several entries for one field wins; other pack types are never placed.
  EXPECT_EQ(d.tracks[0].cdText, (CdTextFields{"one again", "", "writer", "", "", "", latin1}));
  EXPECT_EQ(d.tracks[1].cdText, (CdTextFields{"", "", "", "composer", "arranger", "", latin1}));
  EXPECT_EQ(d.cdTextEntries.size(), 15u) << "entries of unknown tracks stay in the list";
}

TEST(DiscInfo, ApplyingAnotherBlockKeepsFieldsItLacks) {
  DiscInfo d = DiscWithCdText();
  d.ApplyCdTextBlock(0);
  d.ApplyCdTextBlock(1);
  EXPECT_EQ(d.albumCdText, (CdTextFields{"album b1", "band", "", "", "", "msg", kCdTextMsJis}));
  EXPECT_EQ(d.tracks[0].cdText, (CdTextFields{"one b1", "", "writer", "", "", "", kCdTextMsJis}));
  EXPECT_EQ(d.tracks[1].cdText, (CdTextFields{"", "", "", "composer", "arranger", "", kCdTextIso8859_1}));

  DiscInfo fresh = DiscWithCdText();
  fresh.ApplyCdTextBlock(7);
  EXPECT_EQ(fresh.albumCdText, CdTextFields{});
  EXPECT_EQ(fresh.tracks[0].cdText, CdTextFields{});
}

TEST(DiscInfo, AlbumEntriesNeverReachATrackNumberedZero) {
  DiscInfo d = DiscWithCdText();
  d.tracks[0].number = 0;
  d.ApplyCdTextBlock(0);
  EXPECT_EQ(d.tracks[0].cdText, CdTextFields{});
  EXPECT_EQ(d.albumCdText.title, "album");
}

TEST(DiscInfo, TextsOfAWesternBlockReachCodePage932InTheirPlainForms) {
  // "Café del Mar" by "Mötley Crüe" in an ISO 8859-1 block, a Japanese block beside it.
  DiscInfo d;
  d.tracks.push_back(TrackInfo{.number = 1});
  d.cdTextCharacterCodes[0] = kCdTextIso8859_1;
  d.cdTextCharacterCodes[1] = kCdTextMsJis;
  d.cdTextEntries = {
      {0x80, 0, 0, 0, "Caf\xE9 del Mar"},
      {0x81, 0, 0, 0, "M\xF6tley Cr\xFC" "e"},
      {0x80, 1, 0, 0, "Stra\xDF" "e \xA4"},
      {0x80, 0, 1, 1, "\x8D\x60"},
  };
  d.ApplyCdTextBlock(0);
  EXPECT_EQ(DisplayAlbumTitle(d), "Cafe del Mar");
  EXPECT_EQ(DisplayAlbumArtist(d), "Motley Crue");
  EXPECT_EQ(DisplayTitle(d.tracks[0]), "Strasse ?");               // no plain form for the currency sign
  // The user's title is shown as stored.
  d.tracks[0].title = "Caf\x83\x46";
  EXPECT_EQ(DisplayTitle(d.tracks[0]), "Caf\x83\x46");

  d.ApplyCdTextBlock(1);
  EXPECT_EQ(DisplayAlbumTitle(d), "\x8D\x60");
}

}  // namespace
}  // namespace deck
