// The size information's character code per block, and the album genre's binary code,
// from packs built byte by byte.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cdrom/CdText.h"

namespace deck {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::string_literals;
using namespace std::string_view_literals;

Bytes Pack(std::uint8_t type, std::uint8_t track, std::string_view data, std::uint8_t block = 0,
           bool doubleByte = false) {
  Bytes p = {type, track, 0, static_cast<std::uint8_t>((doubleByte ? 0x80 : 0) | (block << 4))};
  for (std::size_t i = 0; i < 12; ++i) p.push_back(i < data.size() ? static_cast<std::uint8_t>(data[i]) : 0);
  p.insert(p.end(), {0xCC, 0xCC});
  return p;
}

Bytes Join(std::initializer_list<Bytes> packs) {
  Bytes all;
  for (auto& p : packs) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The three size-information packs of a block; only the first carries the code.
Bytes SizeInfo(std::uint8_t block, std::uint8_t code) {
  const std::string first = std::string(1, static_cast<char>(code)) + "\x01\x02";
  return Join({Pack(0x8F, 0, first, block), Pack(0x8F, 1, "\x05\x06"sv, block), Pack(0x8F, 2, "\x07"sv, block)});
}

TEST(CdTextBlockCodes, EachBlockKeepsItsOwnCode) {
  CdTextResult r;
  DecodeCdTextPacks(Join({Pack(0x80, 0, "Caf\xE9\0"sv, 0), SizeInfo(0, kCdTextIso8859_1),
                          Pack(0x80, 0, "\x8D\x60\0\0"sv, 1, true), SizeInfo(1, kCdTextMsJis),
                          Pack(0x80, 0, "A\0"sv, 3), SizeInfo(3, kCdTextAscii)}),
                    r);
  const CdTextCharacterCodes want = {kCdTextIso8859_1, kCdTextMsJis, kCdTextUndeclared, kCdTextAscii,
                                     kCdTextUndeclared, kCdTextUndeclared, kCdTextUndeclared,
                                     kCdTextUndeclared};
  EXPECT_EQ(r.characterCodes, want);
  EXPECT_EQ(r.blockMask, 0x0Bu);
  ASSERT_EQ(r.entries.size(), 3u);  // the size packs give no text entries
  EXPECT_EQ(r.entries[0].text, "Caf\xE9");
}

TEST(CdTextBlockCodes, NoSizeInformationLeavesBlocksUndeclared) {
  CdTextResult r;
  DecodeCdTextPacks(Pack(0x80, 0, "X\0"sv), r);
  EXPECT_EQ(r.characterCodes, kUndeclaredCharacterCodes);
}

TEST(CdTextGenreCode, AlbumGenreKeepsItsTwoByteCodeAheadOfTheText) {
  struct Case {
    const char* name;
    Bytes packs;
    std::vector<std::pair<std::uint8_t, std::string>> entries;  // track, text
  };
  const Case cases[] = {
      // Without the rule the 00h of the code ends an empty text and "\x19Jazz" lands on track 1.
      {"code and text", Pack(0x87, 0, "\x00\x19Jazz\0"sv), {{0, "\x00\x19Jazz"s}}},
      {"code without text", Pack(0x87, 0, "\x00\x05\0"sv), {{0, "\x00\x05"s}}},
      {"code bytes 00h 09h are not a TAB", Pack(0x87, 0, "\x00\x09Pop\0"sv), {{0, "\x00\x09Pop"s}}},
      {"each block's album genre has its code",
       Join({Pack(0x87, 0, "\x00\x19Jazz\0"sv, 0), Pack(0x87, 0, "\x00\x1A\0"sv, 1)}),
       {{0, "\x00\x19Jazz"s}, {0, "\x00\x1A"s}}},
      {"a track's genre is plain text", Pack(0x87, 2, "Folk\0"sv), {{2, "Folk"}}},
  };
  for (const Case& c : cases) {
    CdTextResult r;
    DecodeCdTextPacks(c.packs, r);
    std::vector<std::pair<std::uint8_t, std::string>> got;
    for (const CdTextEntry& e : r.entries) got.emplace_back(e.track, e.text);
    EXPECT_EQ(got, c.entries) << c.name;
  }
}

}  // namespace
}  // namespace deck
