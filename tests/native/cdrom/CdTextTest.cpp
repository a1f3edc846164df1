#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeScsiDevice.h"
#include "cdrom/CdText.h"
#include "cdrom/ScsiCommands.h"

namespace deck {
namespace {

using testing::FakeScsiDevice;
using testing::Serve;
using Bytes = std::vector<std::uint8_t>;

// One 18-byte pack; text is padded with zeros to 12 bytes.
Bytes Pack(std::uint8_t type, std::uint8_t track, std::string_view text, std::uint8_t block = 0,
           bool doubleByte = false, std::uint8_t position = 0) {
  Bytes p = {type, track, 0, static_cast<std::uint8_t>((doubleByte ? 0x80 : 0) | (block << 4) | position)};
  for (std::size_t i = 0; i < 12; ++i) p.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
  p.insert(p.end(), {0xCC, 0xCC});  // CRC, ignored
  return p;
}

Bytes Join(std::initializer_list<Bytes> packs) {
  Bytes all;
  for (auto& p : packs) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes Reply(const Bytes& packs) {
  std::size_t len = packs.size() + 2;
  Bytes r = {static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(len), 0, 0};
  r.insert(r.end(), packs.begin(), packs.end());
  return r;
}

CdTextEntry E(std::uint8_t type, std::uint8_t track, std::string text, std::uint8_t block = 0, int dbcs = 0) {
  return {.packType = type, .track = track, .block = block, .doubleByte = dbcs, .text = std::move(text)};
}

using namespace std::string_view_literals;

TEST(CdTextDecode, Cases) {
  struct Case {
    const char* name;
    Bytes packs;
    std::vector<CdTextEntry> entries;
    std::uint32_t blockMask;
  };
  const Case cases[] = {
      {"album and two tracks in one pack", Join({Pack(0x80, 0, "ALBUM\0ONE\0TW"sv), Pack(0x80, 2, "O\0"sv)}),
       {E(0x80, 0, "ALBUM"), E(0x80, 1, "ONE"), E(0x80, 2, "TWO")}, 0x01},
      {"text continued across three packs",
       Join({Pack(0x81, 1, "ABCDEFGHIJKL"sv), Pack(0x81, 1, "MNOPQRSTUVWX"sv), Pack(0x81, 1, "YZ\0"sv)}),
       {E(0x81, 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ")}, 0x01},
      {"two TABs in a row repeat track 2's text",
       Join({Pack(0x80, 2, "SONG\0\t\t\0"sv)}),
       {E(0x80, 2, "SONG"), E(0x80, 3, "SONG"), E(0x80, 4, "SONG")}, 0x01},
      {"TAB before any text gives an empty entry", Join({Pack(0x82, 1, "\tX\0"sv)}),
       {E(0x82, 1, ""), E(0x82, 2, "X")}, 0x01},
      {"empty texts still move on a track", Join({Pack(0x83, 0, "\0\0COMPOSER2\0"sv), Pack(0x83, 3, "\0X\0"sv)}),
       {E(0x83, 2, "COMPOSER2"), E(0x83, 4, "X")}, 0x01},
      {"a TAB with its own terminator counts once", Join({Pack(0x81, 1, "SONG\0\t\0X\0"sv)}),
       {E(0x81, 1, "SONG"), E(0x81, 2, "SONG"), E(0x81, 3, "X")}, 0x01},
      {"double-byte TAB with its terminator counts once",
       Join({Pack(0x81, 1, "\x82\xA0\0\0\t\t\0\0\x82\xA2\0\0"sv, 0, true)}),
       {E(0x81, 1, "\x82\xA0", 0, 1), E(0x81, 2, "\x82\xA0", 0, 1), E(0x81, 3, "\x82\xA2", 0, 1)}, 0x01},
      {"padding zeros after the last text add nothing", Join({Pack(0x80, 1, "A\0\0\0\0"sv)}),
       {E(0x80, 1, "A")}, 0x01},
      {"double-byte: an empty text skips its two-byte terminator",
       Join({Pack(0x80, 0, "\0\0\x82\xA0\0\0"sv, 1, true)}), {E(0x80, 1, "\x82\xA0", 1, 1)}, 0x02},
      {"double-byte: terminator and TAB are two bytes",
       Join({Pack(0x80, 1, "\x82\xA0\0\0\t\t\x82\xA2\0\0"sv, 0, true)}),
       {E(0x80, 1, "\x82\xA0", 0, 1), E(0x80, 2, "\x82\xA0", 0, 1), E(0x80, 3, "\x82\xA2", 0, 1)}, 0x01},
      {"double-byte TAB split across packs gives one entry",
       Join({Pack(0x80, 1, "\x82\xA0\0\0\x82\xA2\x82\xA4\x82\0\0\t"sv, 0, true),
             Pack(0x80, 3, "\t\x82\xA8\0\0"sv, 0, true)}),
       {E(0x80, 1, "\x82\xA0", 0, 1), E(0x80, 2, "\x82\xA2\x82\xA4\x82", 0, 1),
        E(0x80, 3, "\x82\xA2\x82\xA4\x82", 0, 1), E(0x80, 4, "\x82\xA8", 0, 1)},
       0x01},
      {"types 88h..8Dh and 8Fh skipped, 8Eh decoded",
       Join({Pack(0x88, 0, "X\0"sv, 1), Pack(0x8D, 0, "X\0"sv, 2), Pack(0x8F, 0, "X\0"sv, 3),
             Pack(0x8E, 0, "UPC\0"sv, 4)}),
       {E(0x8E, 0, "UPC", 4)}, 0x10},
      {"block bit set for a pack with only empty texts", Join({Pack(0x85, 0, ""sv, 3)}), {}, 0x08},
      {"two blocks", Join({Pack(0x80, 0, "EN\0"sv, 0), Pack(0x80, 0, "JA\0"sv, 7)}),
       {E(0x80, 0, "EN", 0), E(0x80, 0, "JA", 7)}, 0x81},
      {"a text that never ends gives nothing", Join({Pack(0x80, 0, "ABCDEFGHIJKL"sv), Pack(0x80, 0, "MNOPQRSTUVWX"sv)}),
       {}, 0x01},
      {"text carries across a skipped pack type",
       Join({Pack(0x80, 1, "ABCDEFGHIJKL"sv), Pack(0x8F, 0, "zz\0"sv), Pack(0x80, 1, "M\0"sv)}),
       {E(0x80, 1, "ABCDEFGHIJKLM")}, 0x01},
      {"partial trailing pack ignored", [] {
         Bytes b = Join({Pack(0x80, 0, "A\0"sv), Pack(0x80, 1, "B\0"sv)});
         b.resize(b.size() - 1);
         return b;
       }(), {E(0x80, 0, "A")}, 0x01},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CdTextResult out;
    out.entries.push_back(E(0x80, 9, "stale"));
    out.blockMask = 0x40;
    DecodeCdTextPacks(c.packs, out);
    EXPECT_EQ(out.entries, c.entries);
    EXPECT_EQ(out.blockMask, c.blockMask);
  }
}

// Units cut by a pack boundary, each as a disc lays it out: byte 1 names the track of the
// pack's first byte, bits 3..0 of byte 3 count the characters of its text before it.
TEST(CdTextDecode, UnitsSplitAcrossPacks) {
  struct Case {
    const char* name;
    Bytes packs;
    std::vector<CdTextEntry> entries;
  };
  const Case cases[] = {
      {"single-byte TAB | its terminator",
       Join({Pack(0x80, 1, "ABCDEFGHIJ\0\t"sv), Pack(0x80, 2, "\0Z\0"sv, 0, false, 1)}),
       {E(0x80, 1, "ABCDEFGHIJ"), E(0x80, 2, "ABCDEFGHIJ"), E(0x80, 3, "Z")}},
      {"a TAB that starts a pack",
       Join({Pack(0x80, 1, "ABCDEFGHIJK\0"sv), Pack(0x80, 2, "\t\0Z\0"sv)}),
       {E(0x80, 1, "ABCDEFGHIJK"), E(0x80, 2, "ABCDEFGHIJK"), E(0x80, 3, "Z")}},
      {"double-byte 00 | 00 after an odd-length text of half-width kana",
       Join({Pack(0x80, 1, "\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xBB\0"sv, 0, true),
             Pack(0x80, 1, "\0\x82\xA0\0\0"sv, 0, true, 6)}),
       {E(0x80, 1, "\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xBB", 0, 1), E(0x80, 2, "\x82\xA0", 0, 1)}},
      {"double-byte TAB 09 09 | 00 00",
       Join({Pack(0x80, 1, "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\0\0\t\t"sv, 0, true),
             Pack(0x80, 2, "\0\0\x82\xA8\0\0"sv, 0, true, 1)}),
       {E(0x80, 1, "\x82\xA0\x82\xA2\x82\xA4\x82\xA6", 0, 1), E(0x80, 2, "\x82\xA0\x82\xA2\x82\xA4\x82\xA6", 0, 1),
        E(0x80, 3, "\x82\xA8", 0, 1)}},
      {"double-byte TAB 09 | 09 00 00",
       Join({Pack(0x80, 1, "\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\0\0\t"sv, 0, true),
             Pack(0x80, 2, "\t\0\0\x82\xA0\0\0"sv, 0, true, 0)}),
       {E(0x80, 1, "\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9", 0, 1), E(0x80, 2, "\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9", 0, 1),
        E(0x80, 3, "\x82\xA0", 0, 1)}},
      {"title padding at byte 15 is not half a terminator of the performer pack",
       Join({Pack(0x80, 0, "\xB1\xB2\xB3\0\0\x82\xA0\0\0"sv, 0, true), Pack(0x81, 0, "Various Arti"sv, 0, true),
             Pack(0x81, 0, "sts\0\0\x96\xEC\x8C\xA9\0\0"sv, 0, true, 12)}),
       {E(0x80, 0, "\xB1\xB2\xB3", 0, 1), E(0x80, 1, "\x82\xA0", 0, 1), E(0x81, 0, "Various Artists", 0, 1),
        E(0x81, 1, "\x96\xEC\x8C\xA9", 0, 1)}},
      {"a text never runs on into another block",
       Join({Pack(0x80, 1, "ABCDEFGHIJKL"sv, 0), Pack(0x80, 1, "MN\0"sv, 1, false, 12)}),
       {E(0x80, 1, "MN", 1)}},
      {"a text ended at byte 15 without its second terminator byte still counts",
       Join({Pack(0x80, 1, "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\xB1\0"sv, 0, true),
             Pack(0x81, 1, "\x82\xA0\0\0"sv, 0, true)}),
       {E(0x80, 1, "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\xB1", 0, 1), E(0x81, 1, "\x82\xA0", 0, 1)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CdTextResult out;
    DecodeCdTextPacks(c.packs, out);
    EXPECT_EQ(out.entries, c.entries);
  }
}

// One pack type's texts as units (a text with its terminator, a TAB with or without one),
// laid into packs by hand after an album text of a chosen length, so that every pack
// boundary falls at every position of every unit.
struct Unit {
  std::uint8_t track;
  std::string_view bytes;
};

Bytes LayOut(std::uint8_t type, std::uint8_t block, bool doubleByte, const std::vector<Unit>& units) {
  Bytes stream;
  std::vector<std::pair<std::size_t, std::uint8_t>> starts;  // offset, track
  for (const Unit& u : units) {
    starts.emplace_back(stream.size(), u.track);
    stream.insert(stream.end(), u.bytes.begin(), u.bytes.end());
  }
  Bytes packs;
  for (std::size_t at = 0; at < stream.size(); at += 12) {
    std::size_t owner = 0;
    while (owner + 1 < starts.size() && starts[owner + 1].first <= at) ++owner;
    const std::size_t before = (at - starts[owner].first) / (doubleByte ? 2 : 1);
    const std::size_t n = std::min<std::size_t>(12, stream.size() - at);
    const std::string text(stream.begin() + static_cast<std::ptrdiff_t>(at),
                           stream.begin() + static_cast<std::ptrdiff_t>(at + n));
    const Bytes p = Pack(type, starts[owner].second, text, block, doubleByte,
                         static_cast<std::uint8_t>(std::min<std::size_t>(before, 15)));
    packs.insert(packs.end(), p.begin(), p.end());
  }
  return packs;
}

TEST(CdTextDecode, EveryPackBoundaryInEveryUnit) {
  struct Case {
    const char* name;
    bool doubleByte;
    std::vector<Unit> units;  // tracks 1.. after the album
    std::vector<std::pair<std::uint8_t, std::string>> texts;
  };
  const Case cases[] = {
      {"TAB with its terminator", false,
       {{1, "SONG\0"sv}, {2, "\t\0"sv}, {3, "\t\0"sv}, {4, "X\0"sv}, {5, "\0"sv}, {6, "LAST\0"sv}},
       {{1, "SONG"}, {2, "SONG"}, {3, "SONG"}, {4, "X"}, {6, "LAST"}}},
      {"TABs without terminators", false,
       {{1, "SONG\0"sv}, {2, "\t"sv}, {3, "\t"sv}, {4, "Y\0"sv}},
       {{1, "SONG"}, {2, "SONG"}, {3, "SONG"}, {4, "Y"}}},
      {"odd-length half-width kana", true,
       {{1, "\xB1\xB2\xB3\0\0"sv}, {2, "\xB4\0\0"sv}, {3, "\x82\xA0\0\0"sv}},
       {{1, "\xB1\xB2\xB3"}, {2, "\xB4"}, {3, "\x82\xA0"}}},
      {"double-byte TAB with its terminator", true,
       {{1, "\x82\xA0\xB1\0\0"sv}, {2, "\t\t\0\0"sv}, {3, "\t\t\0\0"sv}, {4, "\0\0"sv}, {5, "\x82\xA2\0\0"sv}},
       {{1, "\x82\xA0\xB1"}, {2, "\x82\xA0\xB1"}, {3, "\x82\xA0\xB1"}, {5, "\x82\xA2"}}},
      {"double-byte TAB without terminator", true,
       {{1, "\x82\xA0\0\0"sv}, {2, "\t\t"sv}, {3, "\x82\xA2\0\0"sv}},
       {{1, "\x82\xA0"}, {2, "\x82\xA0"}, {3, "\x82\xA2"}}},
  };
  for (const auto& c : cases) {
    const std::uint8_t dbcs = c.doubleByte ? 1 : 0;
    for (std::size_t lead = 0; lead < 24; ++lead) {
      SCOPED_TRACE(std::string(c.name) + ", album text of " + std::to_string(lead) + " bytes");
      std::string album(lead, 'a');
      album.append(c.doubleByte ? 2 : 1, '\0');
      std::vector<Unit> units = {{0, album}};
      units.insert(units.end(), c.units.begin(), c.units.end());
      // The performer and the next block follow, so a unit that swallowed their first
      // byte or carried its state over would show.
      const std::string end(c.doubleByte ? 2 : 1, '\0');
      const std::string performer = "Various Artists" + end;
      Bytes packs = LayOut(0x80, 0, c.doubleByte, units);
      const Bytes more = LayOut(0x81, 0, c.doubleByte, {{0, performer}});
      const Bytes other = LayOut(0x80, 1, false, {{0, "B1\0"sv}});
      packs.insert(packs.end(), more.begin(), more.end());
      packs.insert(packs.end(), other.begin(), other.end());

      std::vector<CdTextEntry> want;
      if (lead > 0) want.push_back(E(0x80, 0, std::string(lead, 'a'), 0, dbcs));
      for (const auto& [track, text] : c.texts) want.push_back(E(0x80, track, text, 0, dbcs));
      want.push_back(E(0x81, 0, "Various Artists", 0, dbcs));
      want.push_back(E(0x80, 0, "B1", 1, 0));
      CdTextResult out;
      DecodeCdTextPacks(packs, out);
      EXPECT_EQ(out.entries, want);
    }
  }
}

TEST(CdTextReply, PackCountFromHeaderBoundedByBytesReturned) {
  const Bytes packs = Join({Pack(0x80, 0, "A\0B\0"sv), Pack(0x80, 2, "C\0"sv)});
  struct Case {
    const char* name;
    Bytes reply;
    std::size_t returned;
    std::size_t entries;
  };
  Bytes claimsMore = Reply(packs);
  claimsMore[0] = 0x10;
  Bytes claimsOne = Reply(packs);
  claimsOne[1] = 2 + 18;
  const Case cases[] = {
      {"whole", Reply(packs), 4 + 36, 3},
      {"header claims more than returned", claimsMore, 4 + 36, 3},
      {"header claims one pack", claimsOne, 4 + 36, 2},
      {"second pack cut short", Reply(packs), 4 + 30, 2},
      {"no packs", Reply({}), 4, 0},
      {"shorter than the header", Reply(packs), 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CdTextResult out;
    ParseCdTextReply(c.reply, c.returned, out);
    EXPECT_EQ(out.entries.size(), c.entries);
  }
}

TEST(CdTextRead, AsksForHeaderThenWholeReply) {
  const Bytes reply = Reply(Join({Pack(0x80, 0, "DISC\0"sv), Pack(0x81, 0, "ARTIST\0"sv, 1)}));
  FakeScsiDevice dev;
  dev.answer = [&](ScsiRequest& r, ScsiOutcome&) {
    Serve(r, reply);
    return ScsiGood;
  };
  CdTextResult out;
  EXPECT_EQ(ReadCdText(dev, out), ScsiGood);
  ASSERT_EQ(dev.requests.size(), 2u);
  EXPECT_EQ(dev.requests[0].transferLength, 4u);
  EXPECT_EQ(dev.requests[1].transferLength, reply.size());
  EXPECT_EQ(dev.requests[1].cdb[2], 0x05);
  EXPECT_EQ(out.entries, (std::vector<CdTextEntry>{E(0x80, 0, "DISC"), E(0x81, 0, "ARTIST", 1)}));
  EXPECT_EQ(out.blockMask, 0x03u);
}

TEST(CdTextRead, FailureOrNoPacksLeavesOutputEmpty) {
  FakeScsiDevice dev;
  CdTextResult out;
  out.entries.push_back(E(0x80, 0, "old"));
  out.blockMask = 1;
  dev.answer = [](ScsiRequest&, ScsiOutcome&) { return ScsiIllegalRequest; };
  EXPECT_EQ(ReadCdText(dev, out), ScsiIllegalRequest);
  EXPECT_TRUE(out.entries.empty());
  EXPECT_EQ(out.blockMask, 0u);
  EXPECT_EQ(dev.requests.size(), 1u);

  dev.answer = [](ScsiRequest& r, ScsiOutcome&) {
    Serve(r, {0, 2, 0, 0});
    return ScsiGood;
  };
  EXPECT_EQ(ReadCdText(dev, out), ScsiGood);
  EXPECT_TRUE(out.entries.empty());
}

}  // namespace
}  // namespace deck
