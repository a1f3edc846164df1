#include "imagedrive/CdTextEncoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cdrom/CdText.h"
#include "CdTextReference.h"

namespace deck::emu {
namespace {

std::vector<std::uint8_t> Flatten(const std::vector<CdTextPack>& packs) {
  std::vector<std::uint8_t> bytes;
  for (const CdTextPack& p : packs) bytes.insert(bytes.end(), p.begin(), p.end());
  return bytes;
}

std::vector<CdTextEntry> Decode(const std::vector<CdTextPack>& packs, std::uint32_t* mask = nullptr) {
  CdTextResult r;
  const auto bytes = Flatten(packs);
  DecodeCdTextPacks(bytes, r);
  if (mask) *mask = r.blockMask;
  return r.entries;
}

// What every well-formed pack stream must satisfy, whatever its texts.
void CheckFraming(const std::vector<CdTextPack>& packs) {
  int block = -1;
  int sequence = 0;
  for (std::size_t i = 0; i < packs.size(); ++i) {
    SCOPED_TRACE("pack " + std::to_string(i));
    const CdTextPack& p = packs[i];
    const std::uint16_t crc = static_cast<std::uint16_t>(p[16] << 8 | p[17]);
    EXPECT_EQ(crc, CdTextCrc(p.data(), 16));
    const int b = (p[3] >> 4) & 7;
    if (b != block) {
      block = b;
      sequence = 0;
    }
    EXPECT_EQ(p[2], sequence++);
  }
}

const CdTextPack* SizeInfo(const std::vector<CdTextPack>& packs, int block, int part) {
  for (const CdTextPack& p : packs) {
    if (p[0] == 0x8F && ((p[3] >> 4) & 7) == block && p[1] == part) return &p;
  }
  return nullptr;
}

TEST(CdTextCrc, MatchesTheKnownCheckValue) {
  // CRC-16/XMODEM of "123456789" is 31C3h; packs store it inverted.
  const std::uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(CdTextCrc(digits, 9), 0x31C3 ^ 0xFFFF);
}

TEST(CdTextEncoder, SingleByteBlockRoundTripsThroughTheDecoder) {
  CdTextBlock block;
  block.Set(0x80, 0, "Quiet Harbour");
  block.Set(0x81, 0, "The Lanterns");
  block.Set(0x80, 1, "Morning Tide");
  block.Set(0x80, 2, "A Much Longer Title That Spans Several Packs");
  block.Set(0x80, 3, "Night");
  block.Set(0x81, 1, "The Lanterns");
  block.Set(0x81, 2, "The Lanterns");  // same as track 1: written as TAB
  block.Set(0x81, 3, "Guest");
  block.Set(0x83, 2, "K. Composer");
  auto encoded = EncodeCdText({block}, 1, 3);
  ASSERT_TRUE(encoded.ok()) << encoded.error;
  CheckFraming(encoded.packs);

  std::uint32_t mask = 0;
  const auto entries = Decode(encoded.packs, &mask);
  EXPECT_EQ(mask, 1u);
  const std::vector<CdTextEntry> expected = {
      {0x80, 0, 0, 0, "Quiet Harbour"}, {0x80, 1, 0, 0, "Morning Tide"},
      {0x80, 2, 0, 0, "A Much Longer Title That Spans Several Packs"},
      {0x80, 3, 0, 0, "Night"},         {0x81, 0, 0, 0, "The Lanterns"},
      {0x81, 1, 0, 0, "The Lanterns"},  {0x81, 2, 0, 0, "The Lanterns"},
      {0x81, 3, 0, 0, "Guest"},         {0x83, 2, 0, 0, "K. Composer"},
  };
  EXPECT_EQ(entries, expected);
  EXPECT_EQ(testing::ReferenceTexts(encoded.packs).size(), expected.size());

  // Track 2 repeats track 1's performer: a TAB on the wire, not the text.
  std::string performers;
  for (const CdTextPack& p : encoded.packs) {
    if (p[0] == 0x81) performers.append(p.begin() + 4, p.begin() + 16);
  }
  const std::string performerStream("The Lanterns\0The Lanterns\0\t\0Guest\0", 34);
  EXPECT_EQ(performers.substr(0, performerStream.size()), performerStream);

  // Character positions: the pack that starts inside the long title says how far in.
  bool sawContinuation = false;
  for (const CdTextPack& p : encoded.packs) {
    if (p[0] == 0x80 && p[1] == 2 && (p[3] & 0x0F) != 0) sawContinuation = true;
  }
  EXPECT_TRUE(sawContinuation);
  // Title stream: "Quiet Harbour\0" (14 bytes), "Morning Tide\0" (13): the third pack
  // starts at byte 24, 10 characters into track 1's title; the fourth at byte 36, 9 into
  // track 2's.
  EXPECT_EQ(encoded.packs[2][1], 1);
  EXPECT_EQ(encoded.packs[2][3] & 0x0F, 10);
  EXPECT_EQ(encoded.packs[3][1], 2);
  EXPECT_EQ(encoded.packs[3][3] & 0x0F, 9);

  const CdTextPack* info0 = SizeInfo(encoded.packs, 0, 0);
  const CdTextPack* info1 = SizeInfo(encoded.packs, 0, 1);
  const CdTextPack* info2 = SizeInfo(encoded.packs, 0, 2);
  ASSERT_TRUE(info0 && info1 && info2);
  EXPECT_EQ((*info0)[4], 0x00);  // character code
  EXPECT_EQ((*info0)[5], 1);     // first track
  EXPECT_EQ((*info0)[6], 3);     // last track
  int titlePacks = 0, performerPacks = 0, composerPacks = 0;
  for (const CdTextPack& p : encoded.packs) {
    titlePacks += p[0] == 0x80;
    performerPacks += p[0] == 0x81;
    composerPacks += p[0] == 0x83;
  }
  EXPECT_EQ((*info0)[8], titlePacks);  // pack counts by type from byte 4 of the info
  EXPECT_EQ((*info0)[9], performerPacks);
  EXPECT_EQ((*info0)[11], composerPacks);
  EXPECT_EQ((*info1)[11], 3);            // three 8Fh packs
  EXPECT_EQ((*info1)[12], encoded.packs.size() - 1);  // last sequence number of block 0
  EXPECT_EQ((*info2)[8], kLanguageEnglish);            // language of block 0
}

TEST(CdTextEncoder, DoubleByteBlockUsesTwoByteTerminatorsAndTabs) {
  const std::string title = "\x8F\x74\x82\xCC\x89\xCC";  // 春の歌
  const std::string artist = "\x8C\xB6\x8A\x79\x92\x63";  // 弦楽団
  CdTextBlock english;
  english.Set(0x80, 0, "Songs");
  english.Set(0x80, 1, "Spring");
  english.Set(0x80, 2, "Summer");
  CdTextBlock japanese;
  japanese.language = kLanguageJapanese;
  japanese.characterCode = kCharMsJis;
  japanese.Set(0x80, 0, title);
  japanese.Set(0x80, 1, title);
  japanese.Set(0x80, 2, title + "\x82\x51");  // ...２
  japanese.Set(0x81, 0, artist);
  japanese.Set(0x81, 1, artist);
  japanese.Set(0x81, 2, artist);
  auto encoded = EncodeCdText({english, japanese}, 1, 2);
  ASSERT_TRUE(encoded.ok()) << encoded.error;
  CheckFraming(encoded.packs);

  std::vector<CdTextPack> block1;
  for (const CdTextPack& p : encoded.packs) {
    if (((p[3] >> 4) & 7) == 1) block1.push_back(p);
  }
  ASSERT_FALSE(block1.empty());
  for (const CdTextPack& p : block1) {
    if (p[0] != 0x8F) {
      EXPECT_EQ(p[3] & 0x80, 0x80);
    }
  }
  // Performer stream: artist, 00 00, then track 1 and 2 repeat the album artist... track 1
  // is written out, track 2 repeats track 1 as 09 09.
  std::string performers;
  for (const CdTextPack& p : block1) {
    if (p[0] == 0x81) performers.append(p.begin() + 4, p.begin() + 16);
  }
  const std::string expectedStream = artist + std::string("\0\0", 2) + artist +
                                     std::string("\0\0", 2) + "\t\t" + std::string("\0\0", 2);
  EXPECT_EQ(performers.substr(0, expectedStream.size()), expectedStream);
  // The second title pack starts 4 bytes into track 1's title: 2 characters.
  EXPECT_EQ(block1[1][0], 0x80);
  EXPECT_EQ(block1[1][1], 1);
  EXPECT_EQ(block1[1][3] & 0x0F, 2);

  std::uint32_t mask = 0;
  const auto entries = Decode(encoded.packs, &mask);
  EXPECT_EQ(mask, 3u);
  std::vector<CdTextEntry> japaneseEntries;
  for (const CdTextEntry& e : entries) {
    if (e.block == 1) japaneseEntries.push_back(e);
  }
  const std::vector<CdTextEntry> expected = {
      {0x80, 0, 1, 1, title}, {0x80, 1, 1, 1, title}, {0x80, 2, 1, 1, title + "\x82\x51"},
      {0x81, 0, 1, 1, artist}, {0x81, 1, 1, 1, artist}, {0x81, 2, 1, 1, artist},
  };
  EXPECT_EQ(japaneseEntries, expected);
  const auto reference = testing::ReferenceTexts(encoded.packs);
  EXPECT_EQ(reference.at({1, 0x80, 2}), title + "\x82\x51");
  EXPECT_EQ(reference.at({1, 0x81, 2}), artist);
  EXPECT_EQ(reference.at({0, 0x80, 2}), "Summer");

  // Both blocks' size information lists both blocks.
  for (int b = 0; b < 2; ++b) {
    const CdTextPack* info1 = SizeInfo(encoded.packs, b, 1);
    const CdTextPack* info2 = SizeInfo(encoded.packs, b, 2);
    ASSERT_TRUE(info1 && info2);
    EXPECT_EQ((*info1)[13], block1.size() - 1);
    EXPECT_EQ((*info2)[8], kLanguageEnglish);
    EXPECT_EQ((*info2)[9], kLanguageJapanese);
  }
  EXPECT_EQ((*SizeInfo(encoded.packs, 1, 0))[4], kCharMsJis);
}

// Random discs: texts of every length (empty ones too, and repeats that become TABs) in
// single- and double-byte blocks, so terminators and TABs fall on every position of a
// pack. Every non-empty text must come back for its own track.
TEST(CdTextEncoder, RandomTextsComeBackForTheirTracks) {
  std::uint32_t rng = 12345;
  auto next = [&rng](std::uint32_t range) {
    rng = rng * 1103515245u + 12345u;
    return (rng >> 16) % range;
  };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::uint8_t first = static_cast<std::uint8_t>(1 + next(3));
    const std::uint8_t last = static_cast<std::uint8_t>(first + next(12));
    std::vector<CdTextBlock> blocks(1 + next(3));
    std::map<testing::TextKey, std::string> expected;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      CdTextBlock& block = blocks[b];
      const bool dbcs = next(2) == 1;
      if (dbcs) {
        block.characterCode = kCharMsJis;
        block.language = kLanguageJapanese;
      }
      for (std::uint8_t type = 0x80; type <= 0x85; ++type) {
        if (next(3) == 0) continue;
        std::string previous;
        for (int t = 0; t <= last; ++t) {
          if (t != 0 && t < first) continue;
          std::string text;
          if (t > first && !previous.empty() && next(4) == 0) {
            text = previous;
          } else if (next(5) != 0) {
            const std::uint32_t chars = 1 + next(20);
            for (std::uint32_t c = 0; c < chars; ++c) {
              if (dbcs) {
                text.push_back(static_cast<char>(0x82));
                text.push_back(static_cast<char>(0x9F + next(80)));
              } else {
                text.push_back(static_cast<char>('A' + next(26)));
              }
            }
          }
          previous = text;
          if (text.empty()) continue;
          block.Set(type, static_cast<std::uint8_t>(t), text);
          expected[{static_cast<int>(b), type, t}] = text;
        }
      }
    }
    auto encoded = EncodeCdText(blocks, first, last);
    ASSERT_TRUE(encoded.ok()) << encoded.error;
    EXPECT_EQ(testing::ReferenceTexts(encoded.packs, first), expected);
  }
}

TEST(CdTextEncoder, RefusesWhatCannotBeEncoded) {
  CdTextBlock ok;
  ok.Set(0x80, 0, "x");
  CdTextBlock stray;
  stray.Set(0x80, 5, "no such track");
  CdTextBlock badType;
  badType.Set(0x87, 0, "genre");
  CdTextBlock huge;
  huge.Set(0x80, 0, std::string(4000, 'a'));
  const struct {
    const char* label;
    std::vector<CdTextBlock> blocks;
    std::uint8_t first, last;
  } cases[] = {
      {"nine blocks", std::vector<CdTextBlock>(9, ok), 1, 2},
      {"track not on the disc", {stray}, 1, 2},
      {"pack type without a text command", {badType}, 1, 2},
      {"more than 256 packs in a block", {huge}, 1, 2},
      {"empty track range", {ok}, 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto r = EncodeCdText(c.blocks, c.first, c.last);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.packs.empty());
  }
}

TEST(CdTextFile, ReadsWithOrWithoutHeader) {
  CdTextBlock block;
  block.Set(0x80, 0, "Album");
  auto packs = EncodeCdText({block}, 1, 1).packs;
  const auto bare = CdTextFileBytes(packs);
  ASSERT_EQ(bare.size(), packs.size() * 18);
  EXPECT_EQ(bare[0], 0x80);  // the first pack at once, no reply header before it
  // The drive's READ TOC reply as some tools save it: the data length, two reserved bytes.
  const std::size_t length = bare.size() + 2;
  std::vector<std::uint8_t> withHeader{static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0, 0};
  withHeader.insert(withHeader.end(), bare.begin(), bare.end());
  auto trailingZero = withHeader;
  trailingZero.push_back(0);
  auto badHeader = withHeader;
  badHeader[1] ^= 0x10;
  auto notPacks = bare;
  notPacks[18] = 0x41;
  auto ragged = bare;
  ragged.resize(ragged.size() - 7);

  const struct {
    const char* label;
    std::vector<std::uint8_t> bytes;
    bool ok;
  } cases[] = {
      {"with header", withHeader, true}, {"bare packs", bare, true},
      {"trailing zero", trailingZero, true}, {"header length wrong", badHeader, false},
      {"not pack types", notPacks, false}, {"partial pack", ragged, false},
      {"empty", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<CdTextPack> read;
    std::string error;
    EXPECT_EQ(ParseCdTextFile(c.bytes, read, error), c.ok) << error;
    if (c.ok) {
      EXPECT_EQ(read, packs);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

}  // namespace
}  // namespace deck::emu
