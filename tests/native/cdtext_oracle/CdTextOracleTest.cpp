// The CD-TEXT encoder checked against an independent decoder (libcdio's cdtext_data_init)
// and against the project's own decoder: both must read back exactly what was encoded.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "cdrom/CdText.h"
#include "imagedrive/CdTextEncoder.h"

#if defined(DECK_HAVE_LIBCDIO) && __has_include(<cdio/cdtext.h>)
#include <cdio/cdtext.h>
#include <iconv.h>
#define DECK_ORACLE 1
#else
#define DECK_ORACLE 0
#endif

namespace deck::emu {
namespace {

using Key = std::tuple<int, int, int>;  // block, pack type, track

struct Text {
  int block;
  std::uint8_t type;
  std::uint8_t track;
  std::string bytes;
};

struct OracleCase {
  const char* label;
  std::vector<CdTextBlock> blocks;  // languages and character codes; texts come from `texts`
  std::uint8_t firstTrack, lastTrack;
  std::vector<Text> texts;
  // Where libcdio 2.1 reads the packs otherwise than they were written ("" = no text);
  // the pack bytes are checked in Libcdio.DiffersWhereThePackBytesBearOutTheEncoder.
  std::vector<Text> libcdioReads = {};
};

void PrintTo(const OracleCase& c, std::ostream* os) { *os << c.label; }

std::vector<std::uint8_t> Flatten(const std::vector<CdTextPack>& packs) {
  std::vector<std::uint8_t> bytes;
  for (const CdTextPack& p : packs) bytes.insert(bytes.end(), p.begin(), p.end());
  return bytes;
}

#if DECK_ORACLE
std::string ToUtf8(const std::string& bytes, const char* from) {
  iconv_t cd = iconv_open("UTF-8", from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from;
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string in = bytes, out(bytes.size() * 4 + 4, '\0');
  char* ip = in.data();
  char* op = out.data();
  std::size_t il = in.size(), ol = out.size();
  const std::size_t rc = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  EXPECT_NE(rc, static_cast<std::size_t>(-1)) << "not convertible from " << from;
  out.resize(out.size() - ol);
  return out;
}
#endif

// Written from the polynomial, not from the encoder: x^16 + x^12 + x^5 + 1, stored inverted.
std::uint16_t Crc16Ccitt(const std::uint8_t* p, std::size_t n) {
  std::uint32_t reg = 0;
  for (std::size_t i = 0; i < n; ++i) {
    for (int bit = 7; bit >= 0; --bit) {
      const bool top = (reg >> 15) & 1;
      reg = (reg << 1) & 0xFFFF;
      if (top ^ ((p[i] >> bit) & 1)) reg ^= 0x1021;
    }
  }
  return static_cast<std::uint16_t>(~reg);
}

const std::string kHarbourJa = "\x8D\x60\x82\xCC\x93\x94\x82\xE8";  // 港の灯り
const std::string kMorningJa = "\x92\xA9\x82\xCC\x92\xAA";          // 朝の潮
const std::string kLanternsJa = "\x93\x94\x82\xE8\x82\xBD\x82\xBF";  // 灯りたち

CdTextBlock Block(std::uint8_t language, std::uint8_t code) {
  CdTextBlock b;
  b.language = language;
  b.characterCode = code;
  return b;
}

const std::vector<OracleCase>& Cases() {
  static const std::vector<OracleCase> cases = {
      {"english_album_three_tracks",
       {Block(kLanguageEnglish, kCharIso8859)},
       1,
       3,
       {{0, 0x80, 0, "Harbour"},
        {0, 0x80, 1, "Dawn"},
        {0, 0x80, 2, "Tide"},
        {0, 0x80, 3, "Dusk"},
        {0, 0x81, 0, "Lanterns"},
        {0, 0x81, 1, "Ada"},
        {0, 0x81, 2, "Bo"},
        {0, 0x81, 3, "Cy"},
        {0, 0x82, 2, "Kay"},
        {0, 0x85, 0, "Thanks"}},
       // libcdio skips an empty text without moving on to the next track.
       {{0, 0x82, 0, "Kay"}, {0, 0x82, 2, ""}}},
      {"texts_longer_than_a_pack",
       {Block(kLanguageEnglish, kCharIso8859)},
       1,
       2,
       {{0, 0x80, 0, "Exactly 12 b"},  // fills a pack's text bytes; its terminator opens the next
        {0, 0x80, 1, "A title that runs across three whole packs of text"},
        {0, 0x80, 2, "Caf\xE9 au lait"},  // ISO 8859-1 e-acute
        {0, 0x81, 0, "An ensemble whose name is long"}}},
      {"repeated_texts_as_tab",
       {Block(kLanguageEnglish, kCharIso8859)},
       1,
       4,
       {{0, 0x80, 0, "Reprise"},
        {0, 0x80, 1, "Theme"},
        {0, 0x80, 2, "Theme"},
        {0, 0x80, 3, "Theme"},
        {0, 0x80, 4, "Coda"},
        {0, 0x81, 1, "The Same Long Performer Name"},
        {0, 0x81, 2, "The Same Long Performer Name"},
        {0, 0x81, 3, "Other"},
        {0, 0x81, 4, "Other"}}},
      {"japanese_block_1_with_english_block_0",
       {Block(kLanguageEnglish, kCharIso8859), Block(kLanguageJapanese, kCharMsJis)},
       1,
       2,
       {{0, 0x80, 0, "Harbour Lights"},
        {0, 0x80, 1, "Morning Tide"},
        {0, 0x80, 2, "Morning Tide"},
        {0, 0x81, 0, "Caf\xE9 Lanterns"},
        {1, 0x80, 0, kHarbourJa},
        {1, 0x80, 1, kMorningJa},
        {1, 0x80, 2, kMorningJa},  // a two-byte TAB
        {1, 0x81, 0, kLanternsJa + kLanternsJa}},  // spans two packs
       // libcdio decodes block 0 with the last block's character code (MS-JIS), in which
       // the ISO 8859-1 byte E9h does not convert, so it drops the text.
       {{0, 0x81, 0, ""}}},
  };
  return cases;
}

std::map<Key, std::string> Expected(const OracleCase& c) {
  std::map<Key, std::string> m;
  for (const Text& t : c.texts) m[{t.block, t.type, t.track}] = t.bytes;
  return m;
}

std::vector<CdTextPack> Encode(const OracleCase& c) {
  std::vector<CdTextBlock> blocks = c.blocks;
  for (const Text& t : c.texts) blocks.at(t.block).Set(t.type, t.track, t.bytes);
  CdTextEncoding e = EncodeCdText(blocks, c.firstTrack, c.lastTrack);
  EXPECT_TRUE(e.ok()) << e.error;
  return e.packs;
}

class CdTextOracle : public ::testing::TestWithParam<OracleCase> {};

TEST_P(CdTextOracle, ProjectDecoderAndLibcdioReadBackWhatWasEncoded) {
  const OracleCase& c = GetParam();
  const std::vector<CdTextPack> packs = Encode(c);
  ASSERT_FALSE(packs.empty());
  std::vector<std::uint8_t> bytes = Flatten(packs);
  const auto expected = Expected(c);
  auto fromLibcdio = expected;
  for (const Text& t : c.libcdioReads) fromLibcdio[{t.block, t.type, t.track}] = t.bytes;

  for (std::size_t i = 0; i < packs.size(); ++i) {
    EXPECT_EQ(packs[i][16] << 8 | packs[i][17], Crc16Ccitt(packs[i].data(), 16)) << "pack " << i;
  }

  CdTextResult mine;
  DecodeCdTextPacks(bytes, mine);
  EXPECT_EQ(mine.blockMask, (1u << c.blocks.size()) - 1);
  std::map<Key, std::string> decoded;
  for (const CdTextEntry& e : mine.entries) {
    EXPECT_EQ(e.doubleByte, c.blocks.at(e.block).DoubleByte() ? 1 : 0);
    EXPECT_TRUE(decoded.emplace(Key{e.block, e.packType, e.track}, e.text).second)
        << "twice: block " << int(e.block) << " type " << int(e.packType) << " track "
        << int(e.track);
  }
  EXPECT_EQ(decoded, expected);

#if DECK_ORACLE
  cdtext_t* ct = cdtext_init();
  ASSERT_NE(ct, nullptr);
  // libcdio takes the packs without the 4-byte READ TOC header.
  ASSERT_EQ(cdtext_data_init(ct, bytes.data(), bytes.size()), 0);
  const cdtext_lang_t* languages = cdtext_list_languages_v2(ct);
  ASSERT_NE(languages, nullptr);
  for (std::size_t b = 0; b < c.blocks.size(); ++b) {
    SCOPED_TRACE("block " + std::to_string(b));
    EXPECT_EQ(static_cast<int>(languages[b]), c.blocks[b].language);
    ASSERT_TRUE(cdtext_set_language_index(ct, static_cast<int>(b)));
    EXPECT_EQ(cdtext_get_first_track(ct), c.firstTrack);
    EXPECT_EQ(cdtext_get_last_track(ct), c.lastTrack);
    const char* charset = c.blocks[b].DoubleByte() ? "CP932" : "ISO-8859-1";
    for (int type = 0x80; type <= 0x85; ++type) {
      for (int track = 0; track <= c.lastTrack; ++track) {
        // libcdio numbers message before arranger, unlike the pack types.
        static const cdtext_field_t kField[] = {CDTEXT_FIELD_TITLE,    CDTEXT_FIELD_PERFORMER,
                                                CDTEXT_FIELD_SONGWRITER, CDTEXT_FIELD_COMPOSER,
                                                CDTEXT_FIELD_ARRANGER, CDTEXT_FIELD_MESSAGE};
        const char* got = cdtext_get_const(ct, kField[type - 0x80], static_cast<track_t>(track));
        auto it = fromLibcdio.find({static_cast<int>(b), type, track});
        const std::string want = it == fromLibcdio.end() ? "" : ToUtf8(it->second, charset);
        EXPECT_EQ(got ? std::string(got) : std::string(), want)
            << "libcdio: type " << std::hex << type << std::dec << " track " << track;
      }
    }
  }
  cdtext_destroy(ct);
#else
  GTEST_SKIP() << "libcdio not available: only the project's decoder was compared";
#endif
}

// The disagreements above, settled from the bytes: each text, an empty one too, ends with
// its terminator and the next text belongs to the next track; each block's size
// information names its own character code.
TEST(Libcdio, DiffersWhereThePackBytesBearOutTheEncoder) {
  const std::vector<CdTextPack> english = Encode(Cases()[0]);
  std::vector<std::vector<std::uint8_t>> songwriter;
  for (const CdTextPack& p : english) {
    if (p[0] == 0x82) songwriter.emplace_back(p.begin(), p.begin() + 16);
  }
  ASSERT_EQ(songwriter.size(), 1u);
  songwriter[0][2] = 0;  // the sequence number is not at issue
  // Track 0, character position 0: album "", track 1 "", track 2 "Kay", track 3 "".
  const std::vector<std::uint8_t> want = {0x82, 0x00, 0x00, 0x00, 0x00, 0x00, 'K', 'a',
                                          'y',  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(songwriter[0], want);

  const std::vector<CdTextPack> two = Encode(Cases()[3]);
  std::map<int, int> charCode;  // block -> first byte of its size information part 0
  for (const CdTextPack& p : two) {
    if (p[0] == 0x8F && p[1] == 0) charCode[(p[3] >> 4) & 7] = p[4];
  }
  EXPECT_EQ(charCode, (std::map<int, int>{{0, kCharIso8859}, {1, kCharMsJis}}));
}

#if DECK_ORACLE
// libcdio does not verify pack CRCs: a pack with a broken CRC decodes as before. The CRCs
// are therefore checked above against a CRC computed here.
TEST(Libcdio, IgnoresBrokenCrcs) {
  std::vector<std::uint8_t> bytes = Flatten(Encode(Cases()[1]));
  bytes[16] ^= 0xFF;
  cdtext_t* ct = cdtext_init();
  ASSERT_NE(ct, nullptr);
  EXPECT_EQ(cdtext_data_init(ct, bytes.data(), bytes.size()), 0);
  const char* title = cdtext_get_const(ct, CDTEXT_FIELD_TITLE, 0);
  EXPECT_STREQ(title ? title : "", "Exactly 12 b");
  cdtext_destroy(ct);
}
#endif

INSTANTIATE_TEST_SUITE_P(Cases, CdTextOracle, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace deck::emu
