// Cue sheets in the shapes real rippers, converters and users write them, each with the
// disc its writer meant: track starts, lengths, flags, the catalogue and the texts. The
// image files are made at test time. Debian's cuetools read the same sheets where they
// can parse them, as a reading independent of the project's.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SheetFiles.h"
#include "cdrom/CdText.h"
#include "imagedrive/Cp932.h"
#include "imagedrive/CueSheet.h"
#include "testmachine/EmulatedSystem.h"

namespace deck::emu {
namespace {

using testing::Bytes;
using testing::IdAt;
using testing::SectorId;
using testing::Sectors;
using testing::Wave;

struct ImageFileSpec {
  std::string name;  // code page 932, as the file system holds it
  std::uint32_t sectors;
  bool wave;
};

struct TrackSpec {
  std::uint32_t start, length, pregap;
  std::uint8_t control;
  SectorId first;  // the file and its sector where INDEX 01 lies
  std::string isrc = {};
};

struct Text {
  std::uint8_t type, track;
  std::string utf8;
};

enum class Charset { Utf8, Cp932, Latin1 };

struct Sheet {
  const char* writer;
  std::string bytes;
  Charset charset;  // of the sheet's texts, as cuetools prints them back
  std::vector<ImageFileSpec> files;
  std::vector<TrackSpec> tracks;
  std::uint32_t leadOut;
  std::string catalog;
  bool japaneseBlock;  // texts in an MS-JIS block, else ISO 8859-1
  std::vector<Text> texts;
  bool cuetoolsParse;
  std::string upcEan = {};  // as cueprint shows it
};

void PrintTo(const Sheet& sheet, std::ostream* os) { *os << sheet.writer; }

// Code page 932: 野見祐二 春の歌 あさ ｱｲｳ ﾃｽﾄ ｱﾙﾊﾞﾑ ｶﾅ ｱｲ ｳｴｵ
#define NOMI "\x96\xEC\x8C\xA9\x97\x53\x93\xF1"
#define HARU "\x8F\x74\x82\xCC\x89\xCC"

const Sheet kSheets[] = {
    {"EAC 0.95, one image file, code page 932, CR LF",
     "REM GENRE \"J-Pop\"\r\nREM DATE 1999\r\nREM DISCID 3F0B2C05\r\n"
     "REM COMMENT \"ExactAudioCopy v0.95b4\"\r\nCATALOG 4988001234567\r\n"
     "PERFORMER \"" NOMI "\"\r\nTITLE \"" HARU "\"\r\nFILE \"" HARU ".wav\" WAVE\r\n"
     "  TRACK 01 AUDIO\r\n    TITLE \"\x82\xA0\x82\xB3\"\r\n    PERFORMER \"" NOMI "\"\r\n"
     "    INDEX 01 00:00:00\r\n"
     "  TRACK 02 AUDIO\r\n    TITLE \"\xB1\xB2\xB3\"\r\n    PERFORMER \"" NOMI "\"\r\n    FLAGS DCP\r\n"
     "    INDEX 00 00:04:00\r\n    INDEX 01 00:06:00\r\n"
     "  TRACK 03 AUDIO\r\n    TITLE \"III\"\r\n    PERFORMER \"Various Artists\"\r\n"
     "    INDEX 01 00:09:00\r\n",
     Charset::Cp932,
     {{HARU ".wav", 900, true}},
     {{0, 450, 0, 0x10, {1, 0}}, {450, 225, 150, 0x12, {1, 450}}, {675, 225, 0, 0x10, {1, 675}}},
     900, "4988001234567", true,
     {{0x80, 0, "春の歌"}, {0x81, 0, "野見祐二"}, {0x80, 1, "あさ"}, {0x81, 1, "野見祐二"},
      {0x80, 2, "ｱｲｳ"}, {0x81, 2, "野見祐二"}, {0x80, 3, "III"}, {0x81, 3, "Various Artists"}},
     true},
    {"EAC 1.x, one file per track, gaps appended to the previous file, UTF-8 with BOM",
     "\xEF\xBB\xBFREM GENRE Soundtrack\r\nREM DATE 2012\r\nREM DISCID 1A0C4E03\r\n"
     "REM COMMENT \"ExactAudioCopy v1.0b3\"\r\nPERFORMER \"久石譲\"\r\nTITLE \"風の谷\"\r\n"
     "REM COMPOSER \"久石譲\"\r\nFILE \"01 - 序曲.wav\" WAVE\r\n"
     "  TRACK 01 AUDIO\r\n    TITLE \"序曲\"\r\n    PERFORMER \"久石譲\"\r\n    SONGWRITER \"宮崎駿\"\r\n"
     "    ISRC JPB600512345\r\n    INDEX 01 00:00:00\r\n"
     "  TRACK 02 AUDIO\r\n    TITLE \"風\"\r\n    PERFORMER \"久石譲\"\r\n    INDEX 00 00:03:00\r\n"
     "FILE \"02 - 風.wav\" WAVE\r\n    INDEX 01 00:00:00\r\n"
     "  TRACK 03 AUDIO\r\n    TITLE \"谷\"\r\n    PERFORMER \"久石譲\"\r\n"
     "FILE \"03 - 谷.wav\" WAVE\r\n    INDEX 01 00:00:00\r\n",
     Charset::Utf8,
     {{"01 - \x8F\x98\x8B\xC8.wav", 300, true}, {"02 - \x95\x97.wav", 300, true},
      {"03 - \x92\x4A.wav", 225, true}},
     {{0, 300, 0, 0x10, {1, 0}, "JPB600512345"}, {300, 300, 75, 0x10, {2, 0}}, {600, 225, 0, 0x10, {3, 0}}},
     825, "", true,
     {{0x80, 0, "風の谷"}, {0x81, 0, "久石譲"}, {0x83, 0, "久石譲"}, {0x80, 1, "序曲"}, {0x81, 1, "久石譲"},
      {0x82, 1, "宮崎駿"}, {0x80, 2, "風"}, {0x81, 2, "久石譲"}, {0x80, 3, "谷"}, {0x81, 3, "久石譲"}},
     true},
    {"XLD, one image file, UTF-8 without BOM, Latin accents",
     "REM DISCID 8C0A4B03\nREM COMMENT \"XLD 20230627 (155.5)\"\nREM GENRE \"Chanson\"\nREM DATE 1962\n"
     "REM TOTALDISCS 1\nREM DISCNUMBER 1\nREM REPLAYGAIN_ALBUM_GAIN -1.23 dB\n"
     "REM REPLAYGAIN_ALBUM_PEAK 0.987654\nPERFORMER \"Léo Ferré\"\nTITLE \"Café Crème\"\n"
     "FILE \"CDImage.wav\" WAVE\n"
     "  TRACK 01 AUDIO\n    TITLE \"Nuit d'été\"\n    PERFORMER \"Léo Ferré\"\n"
     "    ISRC FRZ039800212\n    REM REPLAYGAIN_TRACK_GAIN -2.00 dB\n    INDEX 01 00:00:00\n"
     "  TRACK 02 AUDIO\n    TITLE \"Freudvolle Nächte\"\n    PERFORMER \"Léo Ferré\"\n    FLAGS PRE\n"
     "    INDEX 00 00:03:00\n    INDEX 01 00:05:00\n"
     "  TRACK 03 AUDIO\n    TITLE \"Señor\"\n    PERFORMER \"Léo Ferré\"\n    INDEX 01 00:08:00\n",
     Charset::Utf8,
     {{"CDImage.wav", 750, true}},
     {{0, 375, 0, 0x10, {1, 0}, "FRZ039800212"}, {375, 225, 150, 0x11, {1, 375}}, {600, 150, 0, 0x10, {1, 600}}},
     750, "", false,
     {{0x80, 0, "Café Crème"}, {0x81, 0, "Léo Ferré"}, {0x80, 1, "Nuit d'été"}, {0x81, 1, "Léo Ferré"},
      {0x80, 2, "Freudvolle Nächte"}, {0x81, 2, "Léo Ferré"}, {0x80, 3, "Señor"}, {0x81, 3, "Léo Ferré"}},
     true},
    {"whipper, one file per track, INDEX 00 in the previous file",
     "REM DISCID 4A0B7C02\nREM COMMENT \"whipper 0.10.0\"\nCATALOG 0724382969129\n"
     "PERFORMER \"The Lanterns\"\nTITLE \"Harbour Lights\"\n\n"
     "FILE \"01. The Lanterns - Dawn.wav\" WAVE\n"
     "  TRACK 01 AUDIO\n    ISRC GBAYE0000001\n    PERFORMER \"The Lanterns\"\n    TITLE \"Dawn\"\n"
     "    INDEX 01 00:00:00\n"
     "  TRACK 02 AUDIO\n    ISRC GBAYE0000002\n    PERFORMER \"The Lanterns\"\n    TITLE \"Dusk\"\n"
     "    INDEX 00 00:02:50\n\n"
     "FILE \"02. The Lanterns - Dusk.wav\" WAVE\n    INDEX 01 00:00:00\n",
     Charset::Utf8,
     {{"01. The Lanterns - Dawn.wav", 400, true}, {"02. The Lanterns - Dusk.wav", 500, true}},
     {{0, 400, 0, 0x10, {1, 0}, "GBAYE0000001"}, {400, 500, 200, 0x10, {2, 0}, "GBAYE0000002"}},
     900, "0724382969129", false,
     {{0x80, 0, "Harbour Lights"}, {0x81, 0, "The Lanterns"}, {0x80, 1, "Dawn"}, {0x81, 1, "The Lanterns"},
      {0x80, 2, "Dusk"}, {0x81, 2, "The Lanterns"}},
     true},
    {"cdrdao's toc2cue, one raw image, silence not in the file",
     "FILE \"data.bin\" BINARY\n\n"
     "  TRACK 01 AUDIO\n    FLAGS DCP\n    INDEX 01 00:00:00\n\n"
     "  TRACK 02 AUDIO\n    FLAGS PRE\n    INDEX 00 00:05:00\n    INDEX 01 00:07:00\n\n"
     "  TRACK 03 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:10:00\n",
     Charset::Utf8,
     {{"data.bin", 1050, false}},
     {{0, 525, 0, 0x12, {1, 0}}, {525, 375, 150, 0x11, {1, 525}}, {900, 300, 150, 0x10, {1, 750}}},
     1200, "", false, {}, true},
    {"cuetools' cueconvert, CD-TEXT fields beyond the classic set",
     "TITLE \"Album\"\nPERFORMER \"Band\"\nSONGWRITER \"Writer\"\nCOMPOSER \"Composer\"\n"
     "ARRANGER \"Arranger\"\nMESSAGE \"Liner notes\"\nDISC_ID \"XY12345\"\nGENRE \"Rock\"\n"
     "UPC_EAN 012345678905\nFILE \"album.wav\" WAVE\n\n"
     "TRACK 01 AUDIO\nFLAGS PRE DCP\nTITLE \"One\"\nPERFORMER \"Band\"\nISRC USABC0000001\n"
     "INDEX 01 00:00:00\n\n"
     "TRACK 02 AUDIO\nTITLE \"Two\"\nPERFORMER \"Band\"\nINDEX 00 00:03:00\nINDEX 01 00:05:00\n",
     Charset::Utf8,
     {{"album.wav", 600, true}},
     {{0, 375, 0, 0x13, {1, 0}, "USABC0000001"}, {375, 225, 150, 0x10, {1, 375}}},
     600, "0012345678905", false,
     {{0x80, 0, "Album"}, {0x81, 0, "Band"}, {0x82, 0, "Writer"}, {0x83, 0, "Composer"},
      {0x84, 0, "Arranger"}, {0x85, 0, "Liner notes"}, {0x80, 1, "One"}, {0x81, 1, "Band"},
      {0x80, 2, "Two"}, {0x81, 2, "Band"}},
     true, "012345678905"},
    {"by hand, Windows-1252, lower-case keywords, unquoted texts, tabs",
     "rem written by hand\r\nperformer Jacques Brel\r\ntitle Chansons\r\nfile \"brel.bin\" binary\r\n"
     "\ttrack 1 audio\r\n\t\ttitle Cr\xE8me br\xFBl\xE9" "e\r\n\t\tindex 1 0:00:00\r\n"
     "\ttrack 2 audio\r\n\t\ttitle \"Don\x92t go\"\r\n\t\tflags dcp pre\r\n\t\tpregap 0:02:00\r\n"
     "\t\tindex 1 0:04:00\r\n"
     "\ttrack 3 audio\r\n\t\ttitle No\xEBl\r\n\t\tindex 1 0:07:00\r\n\t\tpostgap 00:01:00\r\n",
     Charset::Latin1,
     {{"brel.bin", 750, false}},
     {{0, 450, 0, 0x10, {1, 0}}, {450, 225, 150, 0x13, {1, 300}}, {675, 300, 0, 0x10, {1, 525}}},
     975, "", false,
     {{0x80, 0, "Chansons"}, {0x81, 0, "Jacques Brel"}, {0x80, 1, "Crème brûlée"}, {0x80, 2, "Don't go"},
      {0x80, 3, "Noël"}},
     false},
    {"by hand, code page 932 with half-width kana, one file per track with its own gap",
     "TITLE \"\xC3\xBD\xC4\x20\xB1\xD9\xCA\xDE\xD1\"\nPERFORMER \xB6\xC5\n"
     "FILE \"01 \xB1\xB2.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"\xB1\xB2\"\n    INDEX 01 00:00:00\n"
     "FILE \"02 \xB3\xB4\xB5.wav\" WAVE\n  TRACK 02 AUDIO\n    TITLE \"\xB3\xB4\xB5\"\n"
     "    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n",
     Charset::Cp932,
     {{"01 \xB1\xB2.wav", 300, true}, {"02 \xB3\xB4\xB5.wav", 450, true}},
     {{0, 450, 0, 0x10, {1, 0}}, {450, 300, 150, 0x10, {2, 150}}},
     750, "", true,
     {{0x80, 0, "ﾃｽﾄ ｱﾙﾊﾞﾑ"}, {0x81, 0, "ｶﾅ"}, {0x80, 1, "ｱｲ"}, {0x80, 2, "ｳｴｵ"}},
     true},
    {"foobar2000, UTF-8 with BOM, Japanese and English texts",
     "\xEF\xBB\xBFREM GENRE Jazz\nREM DATE 2005\nREM DISCID 2C0B1A02\nREM COMMENT \"foobar2000 v1.6\"\n"
     "REM REPLAYGAIN_ALBUM_GAIN -6.50 dB\nPERFORMER \"Various Artists\"\nTITLE \"夜の街\"\n"
     "FILE \"Various Artists - 夜の街.wav\" WAVE\n"
     "  TRACK 01 AUDIO\n    TITLE \"Blue\"\n    PERFORMER \"Miles\"\n    REM COMPOSER \"M. Davis\"\n"
     "    REM REPLAYGAIN_TRACK_GAIN -5.00 dB\n    INDEX 01 00:00:00\n"
     "  TRACK 02 AUDIO\n    TITLE \"夜\"\n    PERFORMER \"Miles\"\n    INDEX 01 00:03:00\n",
     Charset::Utf8,
     {{"Various Artists - \x96\xE9\x82\xCC\x8A\x58.wav", 450, true}},
     {{0, 225, 0, 0x10, {1, 0}}, {225, 225, 0, 0x10, {1, 225}}},
     450, "", true,
     {{0x80, 0, "夜の街"}, {0x81, 0, "Various Artists"}, {0x80, 1, "Blue"}, {0x81, 1, "Miles"},
      {0x83, 1, "M. Davis"}, {0x80, 2, "夜"}, {0x81, 2, "Miles"}},
     true},
    {"EAC, a hidden track before track 1 in its INDEX 00",
     "REM DISCID 0B02A402\r\nREM COMMENT \"ExactAudioCopy v1.6\"\r\nFILE \"Range.wav\" WAVE\r\n"
     "  TRACK 01 AUDIO\r\n    TITLE \"Hidden\"\r\n    INDEX 00 00:00:00\r\n    INDEX 01 00:02:00\r\n"
     "  TRACK 02 AUDIO\r\n    TITLE \"Second\"\r\n    INDEX 01 00:05:00\r\n",
     Charset::Utf8,
     {{"Range.wav", 600, true}},
     {{150, 225, 150, 0x10, {1, 150}}, {375, 225, 0, 0x10, {1, 375}}},
     600, "", false, {{0x80, 1, "Hidden"}, {0x80, 2, "Second"}}, true},
    {"an old Macintosh editor, CR-only line ends",
     "TITLE \"Tide\"\rFILE \"tide.bin\" BINARY\rTRACK 01 AUDIO\rINDEX 01 00:00:00\rTRACK 02 AUDIO\r"
     "TITLE \"Ebb\"\rINDEX 01 00:02:00\r",
     Charset::Utf8,
     {{"tide.bin", 300, false}},
     {{0, 150, 0, 0x10, {1, 0}}, {150, 150, 0, 0x10, {1, 150}}},
     300, "", false, {{0x80, 0, "Tide"}, {0x80, 2, "Ebb"}}, false},
};

// A text as the given character set writes it.
std::string Encode(const std::string& utf8, Charset charset) {
  std::string out;
  std::size_t bad = 0;
  switch (charset) {
    case Charset::Utf8: return utf8;
    case Charset::Cp932: EXPECT_TRUE(Utf8To932(utf8, out, bad)) << utf8; return out;
    case Charset::Latin1: EXPECT_TRUE(Utf8ToLatin1(utf8, out)) << utf8; return out;
  }
  return out;
}

class CueCorpus : public ::testing::TestWithParam<Sheet> {};

TEST_P(CueCorpus, LoadsAsItsWriterMeantIt) {
  const Sheet& sheet = GetParam();
  ManualClock clock;
  EmulatedSystem sys{clock};
  for (std::size_t i = 0; i < sheet.files.size(); ++i) {
    const auto& f = sheet.files[i];
    const auto samples = Sectors(static_cast<std::uint8_t>(i + 1), f.sectors);
    sys.PutFile("C:\\rips\\" + f.name, f.wave ? Wave(samples) : samples);
  }
  sys.PutFile("C:\\rips\\disc.cue", sheet.bytes);
  CueLoad r = LoadCueSheet(sys, "C:\\rips\\disc.cue");
  ASSERT_TRUE(r.ok()) << r.error;
  const DiscImage& d = *r.disc;

  ASSERT_EQ(d.tracks.size(), sheet.tracks.size());
  for (std::size_t i = 0; i < sheet.tracks.size(); ++i) {
    SCOPED_TRACE("track " + std::to_string(i + 1));
    const TrackSpec& want = sheet.tracks[i];
    const ImageTrack& t = d.tracks[i];
    EXPECT_EQ(t.start, want.start);
    EXPECT_EQ(t.length, want.length);
    EXPECT_EQ(t.pregap, want.pregap);
    EXPECT_EQ(t.controlAdr, want.control);
    EXPECT_EQ(t.isrc, want.isrc);
    EXPECT_EQ(IdAt(d, t.start), want.first);
  }
  EXPECT_EQ(d.leadOut, sheet.leadOut);
  EXPECT_EQ(d.catalog, sheet.catalog);

  Bytes packs;
  for (const CdTextPack& p : d.cdText) packs.insert(packs.end(), p.begin(), p.end());
  CdTextResult decoded;
  DecodeCdTextPacks(packs, decoded);
  std::map<std::pair<int, int>, std::string> got, want;
  for (const CdTextEntry& e : decoded.entries) {
    EXPECT_EQ(e.doubleByte, sheet.japaneseBlock ? 1 : 0);
    if (!e.text.empty()) got[{e.packType, e.track}] = e.text;
  }
  for (const Text& t : sheet.texts) {
    want[{t.type, t.track}] = Encode(t.utf8, sheet.japaneseBlock ? Charset::Cp932 : Charset::Latin1);
  }
  EXPECT_EQ(got, want);
}

// cuetools print what they read; the sheet goes to a real file for them.
struct ShellRun {
  int status;
  std::string out;
};

ShellRun Shell(const std::string& command) {
  ShellRun r{-1, {}};
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  r.status = pclose(p);
  return r;
}

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = s.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(s.substr(at, end - at));
  }
  return lines;
}

TEST_P(CueCorpus, CuetoolsReadTheSameDisc) {
  const Sheet& sheet = GetParam();
  if (Shell("command -v cueprint >/dev/null && command -v cuebreakpoints >/dev/null").status != 0) {
    GTEST_SKIP() << "cuetools (cueprint, cuebreakpoints) not installed: only the project's reading was checked";
  }
  const auto dir = std::filesystem::temp_directory_path() / ("deck-cue-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "disc.cue";
  // cuetools know no byte-order mark: they get the same sheet without it.
  const bool mark = sheet.bytes.starts_with("\xEF\xBB\xBF");
  std::ofstream(path, std::ios::binary) << sheet.bytes.substr(mark ? 3 : 0);

  // cueprint: one line for the disc, one per track.
  const ShellRun print = Shell("cueprint -d '%N|%T|%P|%U\\n' -t '%n|%t|%p|%i\\n' '" + path.string() + "' 2>&1");
  if (!sheet.cuetoolsParse) {
    // cuetools know upper-case keywords only and no CR-only lines; the project reads
    // these sheets all the same.
    EXPECT_NE(print.status, 0) << print.out;
    std::filesystem::remove_all(dir);
    return;
  }
  ASSERT_EQ(print.status, 0) << print.out;
  std::map<std::pair<int, int>, std::string> texts;
  for (const Text& t : sheet.texts) {
    if (t.type <= 0x81) texts[{t.type, t.track}] = Encode(t.utf8, sheet.charset);
  }
  const auto text = [&](int type, int track) {
    auto it = texts.find({type, track});
    return it == texts.end() ? std::string() : it->second;
  };
  std::vector<std::string> want = {std::to_string(sheet.tracks.size()) + "|" + text(0x80, 0) + "|" +
                                   text(0x81, 0) + "|" + sheet.upcEan};
  for (std::size_t i = 0; i < sheet.tracks.size(); ++i) {
    const int n = static_cast<int>(i + 1);
    want.push_back(std::to_string(n) + "|" + text(0x80, n) + "|" + text(0x81, n) + "|" + sheet.tracks[i].isrc);
  }
  EXPECT_EQ(Lines(print.out), want);

  // cuebreakpoints: where in its file each track after the first begins (m:ss.ff).
  if (sheet.files.size() == 1) {
    const ShellRun points = Shell("cuebreakpoints '" + path.string() + "' 2>&1");
    ASSERT_EQ(points.status, 0) << points.out;
    std::vector<std::string> starts;
    for (std::size_t i = 1; i < sheet.tracks.size(); ++i) {
      const std::uint32_t f = sheet.tracks[i].first.sector;
      char b[32];
      std::snprintf(b, sizeof b, "%u:%02u.%02u", f / 4500, f / 75 % 60, f % 75);
      starts.push_back(b);
    }
    EXPECT_EQ(Lines(points.out), starts);
  }
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Writers, CueCorpus, ::testing::ValuesIn(kSheets),
                         [](const ::testing::TestParamInfo<Sheet>& info) {
                           std::string name;
                           for (const char* c = info.param.writer; *c && *c != ','; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name.push_back(*c);
                           }
                           return name + "_" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace deck::emu
