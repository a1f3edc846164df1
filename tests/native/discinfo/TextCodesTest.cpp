// Showing CD-TEXT and code page 932 strings: each block in its own character code, and
// bytes that do not decode replaced one by one without losing what follows.

#include <gtest/gtest.h>

#include <string>

#include "discinfo/DiscInfo.h"
#include "discinfo/TextCodes.h"

namespace deck {
namespace {

TEST(TextCodes, BlocksDecodeByTheirCharacterCode) {
  struct Case {
    const char* name;
    std::string bytes;
    std::uint8_t code;
    std::string utf8;
  };
  const Case cases[] = {
      {"Latin-1", "Caf\xE9 Cr\xE8me", kCdTextIso8859_1, "Café Crème"},
      {"Latin-1 umlaut", "Freudvolle N\xE4" "chte", kCdTextIso8859_1, "Freudvolle Nächte"},
      {"MS-JIS kanji and kana", "\x8D\x60\x82\xCC\x93\x94\x82\xE8", kCdTextMsJis, "港の灯り"},
      {"MS-JIS half-width kana", "\xB6\xC5", kCdTextMsJis, "ｶﾅ"},
      {"MS-JIS yen sign byte is a backslash", "\\", kCdTextMsJis, "\\"},
      {"MS-JIS lead byte at the end", "AB\x82", kCdTextMsJis, "AB\uFFFD"},
      {"MS-JIS lead byte before ASCII keeps the ASCII", "\x82" "A", kCdTextMsJis, "\uFFFDA"},
      {"MS-JIS unassigned pair", "\x85\x40Z", kCdTextMsJis, "\uFFFD@Z"},
      {"ASCII has no upper half", "a\xE9z", kCdTextAscii, "a\uFFFDz"},
      {"Korean without a table: one mark per character", "K\xB0\xA1!", kCdTextKorean, "K\uFFFD!"},
      {"reserved code keeps ASCII", "ok\xFF", 0x07, "ok\uFFFD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8FromCodePoints(DecodeCdText(c.bytes, c.code)), c.utf8) << c.name;
  }
}

TEST(TextCodes, UndeclaredBlockFollowsItsDoubleByteFlag) {
  EXPECT_EQ(EffectiveCharacterCode(kCdTextUndeclared, true), kCdTextMsJis);
  EXPECT_EQ(EffectiveCharacterCode(kCdTextUndeclared, false), kCdTextIso8859_1);
  EXPECT_EQ(EffectiveCharacterCode(kCdTextAscii, true), kCdTextAscii);

  DiscInfo d;
  d.cdTextCharacterCodes[1] = kCdTextIso8859_1;
  EXPECT_EQ(Utf8FromCodePoints(DecodeCdTextOf(d, 1, false, "N\xE4")), "Nä");
  EXPECT_EQ(Utf8FromCodePoints(DecodeCdTextOf(d, 0, true, "\x82\xA0")), "あ");
  d.Reset();
  EXPECT_EQ(d.cdTextCharacterCodes, kUndeclaredCharacterCodes);
}

TEST(TextCodes, GenreCodeSplitsFromItsText) {
  const CdTextGenre g = SplitGenre(std::string("\x00\x19Jazz", 6));
  EXPECT_TRUE(g.hasCode);
  EXPECT_EQ(g.code, 0x19);
  EXPECT_EQ(g.text, "Jazz");
  EXPECT_FALSE(SplitGenre("\x05").hasCode);
}

}  // namespace
}  // namespace deck
