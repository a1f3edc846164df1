// The one text codec: malformed input is caught where it starts, and the two code page
// 932 tables agree with each other and with bytes written by hand.

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "platform/TextCodec.h"

namespace deck {
namespace {

TEST(TextCodec, Utf8DecodingRefusesMalformedSequences) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t badOffset;  // npos: well-formed
  };
  constexpr std::size_t ok = std::string::npos;
  const Case cases[] = {
      {"ASCII, two, three and four bytes", "a\xC3\xA9\xE6\xB8\xAF\xF0\x9F\x8E\xB5", ok},
      {"overlong slash", "ab\xC0\xAF", 2},
      {"overlong three-byte", "\xE0\x80\xAF", 0},
      {"surrogate", "x\xED\xA0\x80", 1},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"cut short at the end", "ok\xE6\xB8", 2},
      {"continuation byte alone", "\x80", 0},
      {"lead byte followed by ASCII", "\xC3" "A", 0},
      {"five-byte form", "\xF8\x88\x80\x80\x80", 0},
  };
  for (const Case& c : cases) {
    std::size_t bad = ok;
    EXPECT_EQ(IsUtf8(c.bytes, &bad), c.badOffset == ok) << c.name;
    EXPECT_EQ(bad, c.badOffset) << c.name;
  }
  // The replacing decoder marks each bad byte and keeps what follows.
  EXPECT_EQ(DecodeUtf8("a\xC3" "b\xE6\xB8"), (std::u32string{U'a', 0xFFFD, U'b', 0xFFFD, 0xFFFD}));
}

TEST(TextCodec, EncodersWriteScalarValuesAndReplaceTheRest) {
  EXPECT_EQ(Utf8FromCodePoints(U"\u00E9\u6E2F\U0001F3B5"), "\xC3\xA9\xE6\xB8\xAF\xF0\x9F\x8E\xB5");
  EXPECT_EQ(Utf16FromCodePoints(U"\u00E9\U0001F3B5"), u"\u00E9\xD83C\xDFB5");
  EXPECT_EQ(Utf8FromCodePoints(std::u32string{0xD800, 0x110000}), "\xEF\xBF\xBD\xEF\xBF\xBD");

  std::u32string text;
  EXPECT_TRUE(DecodeUtf16(u"\xD83C\xDFB5!", text));
  EXPECT_EQ(text, U"\U0001F3B5!");
  EXPECT_FALSE(DecodeUtf16(std::u16string{0xDFB5, u'a', 0xD83C}, text));  // partners missing
  EXPECT_EQ(text, (std::u32string{0xFFFD, U'a', 0xFFFD}));
}

TEST(TextCodec, Cp932ByHand) {
  // Kanji, hiragana, half-width kana, the yen sign byte (a backslash), and the NEC and IBM
  // extensions' repeated characters as the platform writes them.
  EXPECT_EQ(DecodeCp932("\x8D\x60\x82\xA0\xB6\\"), U"港あｶ\\");
  EXPECT_EQ(Cp932FromCodePoints(U"港あｶ\\"), "\x8D\x60\x82\xA0\xB6\\");
  EXPECT_EQ(Cp932FromCodePoints(U"\u2170\uFFE2\u2252"), "\xEE\xEF\x81\xCA\x81\xE0");
  EXPECT_EQ(DecodeCp932("\xFA\x40"), U"\u2170");
  // What it lacks: '?' on the way out, U+FFFD for bytes that do not decode.
  EXPECT_EQ(Cp932FromCodePoints(U"Caf\u00E9 \u2013"), "Caf? ?");
  EXPECT_EQ(DecodeCp932("\x85\x40Z\x82"), (std::u32string{0xFFFD, U'@', U'Z', 0xFFFD}));
  std::string out = "x";
  EXPECT_FALSE(AppendCp932(out, U'\u00E9'));
  EXPECT_EQ(out, "x");
}

TEST(TextCodec, Cp932PlainFormsForWhatItLacks) {
  struct Case {
    std::u32string text;
    std::string bytes;
  };
  const Case cases[] = {
      {U"Caf\u00E9 Cr\u00E8me br\u00FBl\u00E9e", "Cafe Creme brulee"},
      {U"Stra\u00DFe \u00C6sir \u0141\u00F3d\u017A", "Strasse AEsir Lodz"},
      {U"Metro \u2013 Boulot \u2014 Dodo", "Metro - Boulot - Dodo"},
      {U"\uFB01n \u00B2", "fin 2"},                          // compatibility forms
      {U"\u00E9\u6E2F\u00A4\U0001F3B5", "e\x8D\x60??"},  // no plain form: '?'
      {U"\u00D7\u00B1", "\x81\x7E\x81\x7D"},              // what code page 932 has stays itself
  };
  for (const Case& c : cases) EXPECT_EQ(Cp932PlainFromCodePoints(c.text), c.bytes);
}

TEST(TextCodec, Cp932TablesAgreeBothWays) {
  // Every assigned pair decodes to a character that encodes to a pair decoding to it again
  // (the first of repeated pairs is not always the one written back).
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!IsCp932Pair(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail))) continue;
      const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
      const std::u32string c = DecodeCp932(bytes);
      ASSERT_EQ(c.size(), 1u) << std::hex << lead << trail;
      std::string back;
      ASSERT_TRUE(AppendCp932(back, c[0])) << std::hex << lead << trail;
      EXPECT_EQ(DecodeCp932(back), c) << std::hex << lead << trail;
    }
  }
  for (int b = 0xA1; b <= 0xDF; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(Cp932FromCodePoints(DecodeCp932(one)), one);
  }
}

TEST(TextCodec, Cp1252AgreesWithTheCLibraryBothWays) {
  iconv_t cd = iconv_open("UTF-32LE", "CP1252");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b), out[8] = {};
    char *inp = &in, *outp = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    const bool assigned = iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<std::size_t>(-1);
    const char32_t want = assigned ? static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8 : 0;
    EXPECT_EQ(Cp1252Char(static_cast<unsigned char>(b)), want) << std::hex << b;
    if (!assigned) continue;
    std::string back;
    EXPECT_TRUE(AppendCp1252(back, want)) << std::hex << b;
    EXPECT_EQ(back, std::string(1, in)) << std::hex << b;
  }
  iconv_close(cd);
  std::string none;
  for (char32_t c : {char32_t{0x81}, char32_t{0x9F}, char32_t{0x3042}, char32_t{0x100}})
    EXPECT_FALSE(AppendCp1252(none, c)) << std::hex << static_cast<unsigned>(c);
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace deck
