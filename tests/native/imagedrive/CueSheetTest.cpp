#include "imagedrive/CueSheet.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cdrom/CdText.h"
#include "imagedrive/CdTextEncoder.h"
#include "imagedrive/Cp932.h"
#include "imagedrive/VirtualDrive.h"
#include "CdTextReference.h"
#include "SheetFiles.h"
#include "platform/native/PosixFiles.h"
#include "testmachine/EmulatedSystem.h"

namespace deck::emu {
namespace {

#define HARU_BYTES "\x8F\x74\x82\xCC\x89\xCC"  // 春の歌 in code page 932

using testing::Bytes;
using testing::IdAt;
using testing::SectorId;
using testing::Sectors;
using testing::Wave;

class CueTest : public ::testing::Test {
 protected:
  CueLoad Load(const std::string& sheet) {
    sys.PutFile("C:\\discs\\disc.cue", sheet);
    return LoadCueSheet(sys, "C:\\discs\\disc.cue");
  }
  ManualClock clock;
  EmulatedSystem sys{clock};
};

TEST_F(CueTest, OneBinaryWithGapsFlagsAndCodes) {
  sys.PutFile("C:\\discs\\album.bin", Sectors(1, 3000));
  CueLoad r = Load(
      "REM GENRE Ambient\r\n"
      "CATALOG 4006381333931\r\n"
      "FILE \"album.bin\" BINARY\r\n"
      "  TRACK 01 AUDIO\r\n"
      "    FLAGS DCP PRE\r\n"
      "    INDEX 01 00:00:00\r\n"
      "  TRACK 02 AUDIO\r\n"
      "    ISRC JPXX01234567\r\n"
      "    INDEX 00 00:10:00\r\n"
      "    INDEX 01 00:12:00\r\n"
      "  TRACK 03 MODE1/2352\r\n"
      "    INDEX 01 00:30:00\r\n");
  ASSERT_TRUE(r.ok()) << r.error;
  const DiscImage& d = *r.disc;
  ASSERT_EQ(d.tracks.size(), 3u);
  EXPECT_EQ(d.catalog, "4006381333931");
  EXPECT_EQ(d.tracks[0].controlAdr, 0x13);
  EXPECT_EQ(d.tracks[1].controlAdr, 0x10);
  EXPECT_EQ(d.tracks[2].controlAdr, 0x14);
  EXPECT_EQ(d.tracks[1].isrc, "JPXX01234567");
  EXPECT_EQ(d.tracks[1].start, 900u);
  EXPECT_EQ(d.tracks[1].pregap, 150u);
  EXPECT_EQ(d.tracks[2].start, 2250u);
  EXPECT_EQ(d.tracks[0].length, 900u);
  EXPECT_EQ(d.tracks[2].length, 750u);
  EXPECT_EQ(d.leadOut, 3000u);
  EXPECT_EQ((IdAt(d, 0)), (SectorId{1, 0}));
  EXPECT_EQ((IdAt(d, 2999)), (SectorId{1, 2999}));
  EXPECT_TRUE(d.cdText.empty());
}

TEST_F(CueTest, SheetsAsRippersAndBurnersWriteThem) {
  sys.PutFile("C:\\discs\\Range.bin", Sectors(1, 2000));
  sys.PutFile("C:\\discs\\01 - Intro.bin", Sectors(2, 600));
  sys.PutFile("C:\\discs\\02 - Song.bin", Sectors(3, 900));
  const struct {
    const char* label;
    std::string sheet;
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> pregaps;
    std::uint32_t leadOut;
  } cases[] = {
      {"ripper, one image file, comments in REM",
       "REM GENRE \"Jazz\"\r\nREM DATE 1998\r\nREM DISCID 2F0A7C05\r\n"
       "REM COMMENT \"ExactAudioCopy v0.99pb5\"\r\nPERFORMER \"Some Band\"\r\nTITLE \"Live\"\r\n"
       "FILE \"Range.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    TITLE \"Opening\"\r\n"
       "    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    TITLE \"Second\"\r\n"
       "    REM REPLAYGAIN_TRACK_GAIN -3.12 dB\r\n    INDEX 00 00:08:00\r\n    INDEX 01 00:10:00\r\n",
       {0, 750}, {0, 150}, 2000},
      {"one file per track, gaps appended to the previous file",
       "FILE \"01 - Intro.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
       "  TRACK 02 AUDIO\n    INDEX 00 00:07:00\nFILE \"02 - Song.bin\" BINARY\n    INDEX 01 00:00:00\n",
       {0, 600}, {0, 75}, 1500},
      {"burner, lower case words, unquoted text, single-digit numbers",
       "performer Some Band\nfile Range.bin binary\n\ttrack 1 audio\n\t\tpregap 00:02:00\n"
       "\t\tindex 1 0:00:00\n\ttrack 2 audio\n\t\tflags dcp\n\t\tindex 1 0:20:00\n",
       {150, 1650}, {150, 0}, 2150},
      {"sheet moved from another machine, files named by their old paths",
       "FILE \"D:\\Rips\\Live\\Range.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", {0}, {0}, 2000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CueLoad r = Load(c.sheet);
    ASSERT_TRUE(r.ok()) << r.error;
    std::vector<std::uint32_t> starts, pregaps;
    for (const ImageTrack& t : r.disc->tracks) {
      starts.push_back(t.start);
      pregaps.push_back(t.pregap);
    }
    EXPECT_EQ(starts, c.starts);
    EXPECT_EQ(pregaps, c.pregaps);
    EXPECT_EQ(r.disc->leadOut, c.leadOut);
  }
}

TEST_F(CueTest, SeveralFilesWithGapsAppendedAndSilenceInserted) {
  // Pregap of track 2 at the end of the first file, PREGAP silence before track 3,
  // POSTGAP silence after it, a last file that is not whole sectors long.
  sys.PutFile("C:\\discs\\01.bin", Sectors(1, 1000));
  sys.PutFile("C:\\discs\\02.bin", Sectors(2, 500));
  sys.PutFile("C:\\discs\\03.bin", Sectors(3, 400, 1000));
  CueLoad r = Load(
      "FILE \"01.bin\" BINARY\n"
      "TRACK 01 AUDIO\n"
      "INDEX 01 00:00:00\n"
      "TRACK 02 AUDIO\n"
      "INDEX 00 00:12:00\n"
      "FILE \"02.bin\" BINARY\n"
      "INDEX 01 00:00:00\n"
      "FILE \"03.bin\" BINARY\n"
      "TRACK 03 AUDIO\n"
      "PREGAP 00:02:00\n"
      "INDEX 01 00:00:00\n"
      "POSTGAP 00:01:00\n");
  ASSERT_TRUE(r.ok()) << r.error;
  const DiscImage& d = *r.disc;
  ASSERT_EQ(d.tracks.size(), 3u);
  EXPECT_EQ(d.tracks[1].start, 1000u);
  EXPECT_EQ(d.tracks[1].pregap, 100u);
  EXPECT_EQ(d.tracks[2].start, 1650u);
  EXPECT_EQ(d.tracks[2].pregap, 150u);
  EXPECT_EQ(d.leadOut, 1650u + 401 + 75);
  const struct {
    std::uint32_t lba;
    SectorId id;
  } map[] = {
      {899, {1, 899}}, {900, {1, 900}}, {999, {1, 999}}, {1000, {2, 0}}, {1499, {2, 499}},
      {1500, {0, 0}},  {1649, {0, 0}},  {1650, {3, 0}},  {2050, {3, 400}}, {2051, {0, 0}},
      {2125, {0, 0}},
  };
  for (const auto& m : map) EXPECT_EQ(IdAt(d, m.lba), m.id) << "lba " << m.lba;
  // The partial last sector: 1000 bytes of the file, then silence.
  std::uint8_t s[kSectorBytes];
  ASSERT_TRUE(d.ReadSectors(2050, 1, s));
  EXPECT_EQ(s[996], 3);
  EXPECT_EQ(s[1000], 0);
  // A run across extents in one call.
  std::vector<std::uint8_t> run(3 * kSectorBytes);
  ASSERT_TRUE(d.ReadSectors(999, 3, run.data()));
  EXPECT_EQ(run[0], 1);
  EXPECT_EQ(run[kSectorBytes], 2);
  EXPECT_EQ(run[2 * kSectorBytes + 2], 1);
}

TEST_F(CueTest, SessionsLeaveAGapThatCannotBeRead) {
  sys.PutFile("C:\\discs\\extra.bin", Sectors(5, 1500));
  CueLoad r = Load(
      "FILE \"extra.bin\" BINARY\n"
      "REM SESSION 01\n"
      "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
      "  TRACK 02 AUDIO\n    INDEX 01 00:06:00\n"
      "REM SESSION 02\n"
      "  TRACK 03 MODE2/2352\n    INDEX 01 00:12:00\n");
  ASSERT_TRUE(r.ok()) << r.error;
  const DiscImage& d = *r.disc;
  EXPECT_EQ(d.sessionCount, 2);
  ASSERT_EQ(d.tracks.size(), 3u);
  EXPECT_EQ(d.tracks[1].session, 1);
  EXPECT_EQ(d.tracks[2].session, 2);
  EXPECT_EQ(d.sessionLeadOuts, (std::vector<std::uint32_t>{900}));
  EXPECT_EQ(d.tracks[2].start, 900 + kSessionGap);
  EXPECT_EQ(d.tracks[1].length, 450 + kSessionGap);  // as a drive's TOC gives it
  EXPECT_EQ(d.leadOut, 1500 + kSessionGap);
  EXPECT_EQ(IdAt(d, 899), (SectorId{5, 899}));
  EXPECT_EQ(IdAt(d, 900 + kSessionGap), (SectorId{5, 900}));
  std::uint8_t s[kSectorBytes];
  EXPECT_FALSE(d.ReadSectors(900, 1, s));

  const struct {
    const char* label;
    const char* sheet;
    int line;
  } bad[] = {
      {"skips a session", "FILE extra.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nREM SESSION 03\n", 4},
      {"second session first", "REM SESSION 02\nFILE extra.bin BINARY\n", 1},
      {"inside a track", "FILE extra.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nREM SESSION 02\n", 5},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.label);
    CueLoad b = Load(c.sheet);
    EXPECT_FALSE(b.ok());
    EXPECT_EQ(b.line, c.line) << b.error;
  }
}

TEST_F(CueTest, WaveAndMotorolaFiles) {
  Bytes samples = Sectors(7, 100);
  Bytes wave = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0,
                0x10, 0xB1, 0x02, 0, 4, 0, 16, 0,
                'L', 'I', 'S', 'T', 4, 0, 0, 0, 'x', 'x', 'x', 'x',
                'd', 'a', 't', 'a', 0, 0, 0, 0};
  const std::uint32_t n = static_cast<std::uint32_t>(samples.size());
  for (int i = 0; i < 4; ++i) wave[wave.size() - 4 + i] = static_cast<std::uint8_t>(n >> (8 * i));
  wave.insert(wave.end(), samples.begin(), samples.end());
  sys.PutFile("C:\\discs\\a.wav", wave);
  sys.PutFile("C:\\discs\\raw.bin", Sectors(8, 100));
  sys.PutFile("C:\\discs\\swapped.bin", Sectors(9, 100));
  CueLoad r = Load(
      "FILE a.wav WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
      "FILE raw.bin BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"
      "FILE swapped.bin MOTOROLA\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n");
  ASSERT_TRUE(r.ok()) << r.error;
  const DiscImage& d = *r.disc;
  EXPECT_EQ(d.leadOut, 300u);
  EXPECT_EQ(IdAt(d, 5), (SectorId{7, 5}));
  EXPECT_EQ(IdAt(d, 105), (SectorId{8, 5}));
  std::uint8_t s[kSectorBytes];
  ASSERT_TRUE(d.ReadSectors(205, 1, s));
  EXPECT_EQ(s[0], 0);  // bytes of each sample swapped
  EXPECT_EQ(s[1], 9);
  EXPECT_EQ(s[2], 0);
  EXPECT_EQ(s[3], 5);
}

TEST_F(CueTest, TextCommandsBecomeCdText) {
  sys.PutFile("C:\\discs\\a.bin", Sectors(1, 300));
  CueLoad r = Load(
      "TITLE \"Harbour Lights\"\n"
      "PERFORMER \"The Lanterns\"\n"
      "REM COMPOSER \"A. Writer\"\n"
      "FILE \"a.bin\" BINARY\n"
      "  TRACK 01 AUDIO\n"
      "    TITLE \"Dawn\"\n"
      "    SONGWRITER \"B. Lyric\"\n"
      "    INDEX 01 00:00:00\n"
      "  TRACK 02 AUDIO\n"
      "    TITLE \"Dusk\"\n"
      "    REM ARRANGER \"C. Band\"\n"
      "    MESSAGE \"Thanks\"\n"
      "    INDEX 01 00:02:00\n");
  ASSERT_TRUE(r.ok()) << r.error;
  // Fields left empty for some tracks leave bare terminators, so a reader that counts
  // every terminator is needed to place the texts.
  const std::map<testing::TextKey, std::string> expected = {
      {{0, 0x80, 0}, "Harbour Lights"}, {{0, 0x80, 1}, "Dawn"}, {{0, 0x80, 2}, "Dusk"},
      {{0, 0x81, 0}, "The Lanterns"},   {{0, 0x82, 1}, "B. Lyric"},
      {{0, 0x83, 0}, "A. Writer"},      {{0, 0x84, 2}, "C. Band"},
      {{0, 0x85, 2}, "Thanks"},
  };
  EXPECT_EQ(testing::ReferenceTexts(r.disc->cdText), expected);
}

TEST_F(CueTest, Utf8SheetIsConvertedToCodePage932) {
  sys.PutFile("C:\\discs\\\x89\xB9\x8A\x79.bin", Sectors(1, 300));  // 音楽.bin
  CueLoad r = Load(
      "\xEF\xBB\xBF"
      "TITLE \"\xE6\x98\xA5\xE3\x81\xAE\xE6\xAD\x8C\"\n"  // 春の歌
      "FILE \"\xE9\x9F\xB3\xE6\xA5\xBD.bin\" BINARY\n"     // 音楽.bin
      "  TRACK 01 AUDIO\n"
      "    TITLE \"\xEF\xBD\xB1\xEF\xBD\xB2\"\n"            // ｱｲ (half-width)
      "    INDEX 01 00:00:00\n");
  ASSERT_TRUE(r.ok()) << r.error;
  CdTextResult decoded;
  std::vector<std::uint8_t> bytes;
  for (const CdTextPack& p : r.disc->cdText) bytes.insert(bytes.end(), p.begin(), p.end());
  DecodeCdTextPacks(bytes, decoded);
  ASSERT_EQ(decoded.entries.size(), 2u);
  EXPECT_EQ(decoded.entries[0].text, "\x8F\x74\x82\xCC\x89\xCC");
  EXPECT_EQ(decoded.entries[0].doubleByte, 1);  // Japanese texts make an MS-JIS block
  EXPECT_EQ(decoded.entries[1].text, "\xB1\xB2");
}

TEST_F(CueTest, TextsBeyondWhatABlockHoldsGiveWayNotTheDisc) {
  sys.PutFile("C:\\discs\\a.bin", Sectors(1, 100));
  // 99 distinct titles and performers of 20 characters: about 4 KB, more than the 253
  // text packs of a block carry. A TAB inside a quoted title must not reach the disc.
  std::string sheet = "TITLE \"Tab\there\"\nFILE a.bin BINARY\n";
  for (int t = 1; t <= 99; ++t) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "TRACK %02d AUDIO\nTITLE \"Title number %02d.....\"\nPERFORMER \"Performer %02d........\"\n"
                  "MESSAGE \"m\"\nINDEX 01 00:%02d:%02d\n",
                  t, t, t, (t - 1) / 75, (t - 1) % 75);
    sheet += line;
  }
  CueLoad r = Load(sheet);
  ASSERT_TRUE(r.ok()) << r.error;
  const auto texts = testing::ReferenceTexts(r.disc->cdText);
  EXPECT_EQ(texts.at({0, 0x80, 0}), "Tab here");
  EXPECT_EQ(texts.at({0, 0x80, 99}), "Title number 99.....");
  EXPECT_EQ(texts.count({0, 0x81, 1}), 0u);
  EXPECT_EQ(texts.count({0, 0x85, 1}), 0u);
  ASSERT_EQ(r.warnings.size(), 2u * 99u);  // every message and performer, each by its line
  EXPECT_EQ(r.warnings.front(), "C:\\discs\\disc.cue line 5: PERFORMER left out: the disc's CD-TEXT holds no more");
}

// One overlong text costs only its own tail: the other texts stay whole, and the cut is
// said with the line it came from.
TEST_F(CueTest, AnOverlongTextIsCutToWhatFits) {
  sys.PutFile("C:\\discs\\a.bin", Sectors(1, 300));
  const struct {
    const char* label;
    std::string bom, character;  // the character the long title is made of, as the sheet has it
    bool doubleByte;
  } cases[] = {{"Latin", "", "a", false}, {"Japanese", "\xEF\xBB\xBF", "\xE6\x98\xA5", true}};  // 春
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string title;
    while (title.size() < 5000) title += c.character;
    CueLoad r = Load(c.bom + "PERFORMER \"Band\"\nTITLE \"" + title +
                     "\"\nFILE a.bin BINARY\nTRACK 01 AUDIO\nTITLE \"One\"\nINDEX 01 00:00:00\n");
    ASSERT_TRUE(r.ok()) << r.error;
    const auto texts = testing::ReferenceTexts(r.disc->cdText);
    EXPECT_EQ(texts.at({0, 0x81, 0}), "Band");
    EXPECT_EQ(texts.at({0, 0x80, 1}), "One");
    const std::string& kept = texts.at({0, 0x80, 0});
    EXPECT_GT(kept.size(), 2000u);  // most of a block, not a token
    EXPECT_LT(kept.size(), 3100u);
    if (c.doubleByte) {
      EXPECT_EQ(kept.size() % 2, 0u);
      EXPECT_EQ(kept.substr(0, 2), "\x8F\x74");  // whole characters
    } else {
      EXPECT_EQ(kept, title.substr(0, kept.size()));
    }
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_NE(r.warnings[0].find("disc.cue line 2: TITLE cut from "), std::string::npos) << r.warnings[0];
  }
}

TEST_F(CueTest, ImageFilesAreFoundBesideASheetWithADoubleByteName) {
  // ソ is 83h 5Ch: its trail byte is not a path separator.
  sys.PutFile("C:\\discs\\\x95\x5C.bin", Sectors(4, 300));  // 表.bin
  sys.PutFile("C:\\discs\\\x83\x5C.cue", "FILE \"\x95\x5C.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  CueLoad r = LoadCueSheet(sys, "C:\\discs\\\x83\x5C.cue");
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(IdAt(*r.disc, 7), (SectorId{4, 7}));
}

TEST_F(CueTest, CdTextFileTakesPrecedence) {
  sys.PutFile("C:\\discs\\a.bin", Sectors(1, 300));
  CdTextBlock block;
  block.Set(0x80, 0, "From The File");
  const auto packs = EncodeCdText({block}, 1, 1).packs;
  const Bytes bare = CdTextFileBytes(packs);
  for (bool header : {true, false}) {
    SCOPED_TRACE(header ? "with header" : "bare");
    Bytes file = bare;
    if (header) {
      const std::size_t length = bare.size() + 2;
      file.insert(file.begin(), {static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0, 0});
    }
    sys.PutFile("C:\\discs\\a.cdt", file);
    CueLoad r = Load("CDTEXTFILE \"a.cdt\"\nTITLE \"From The Sheet\"\nFILE a.bin BINARY\n"
                     "TRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.disc->cdText, packs);
  }
}

// The files a disc is read from, as they were found: nothing saved may write over them.
TEST_F(CueTest, TheDiscKnowsTheFilesItIsReadFrom) {
  sys.PutFile("C:\\discs\\a.bin", Sectors(1, 300));
  sys.PutFile("C:\\discs\\b.bin", Sectors(2, 300));
  CdTextBlock block;
  block.Set(0x80, 0, "Album");
  sys.PutFile("C:\\discs\\a.cdt", CdTextFileBytes(EncodeCdText({block}, 1, 2).packs));
  CueLoad r = Load("CDTEXTFILE a.cdt\nFILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                   "FILE \"E:\\elsewhere\\b.bin\" BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n");
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.disc->files, (std::vector<std::string>{"C:\\discs\\disc.cue", "C:\\discs\\a.cdt",
                                                      "C:\\discs\\a.bin", "C:\\discs\\b.bin"}));
}

TEST_F(CueTest, BrokenSheetsNameTheLine) {
  sys.PutFile("C:\\discs\\a.bin", Sectors(1, 300));
  sys.PutFile("C:\\discs\\bad.cdt", Bytes(25, 0x80));
  const std::string head = "FILE a.bin BINARY\nTRACK 01 AUDIO\n";
  const std::string missing = "FILE \"gone.bin\" BINARY\n";
  std::string manyWords = "REM";
  for (int i = 0; i < 300; ++i) manyWords += " w";
  const struct {
    const char* label;
    std::string sheet;
    int line;
    const char* says;
  } cases[] = {
      {"missing image file", "FILE \"gone.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", 1, "cannot open gone.bin"},
      {"unknown command", head + "INDEX 01 00:00:00\nFROB 1\n", 4, "unknown command FROB"},
      {"track before file", "TRACK 01 AUDIO\n", 1, "TRACK before FILE"},
      {"index before track", "FILE a.bin BINARY\nINDEX 01 00:00:00\n", 2, "before the first TRACK"},
      {"track without index 01", head + "INDEX 00 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n", 2, "no INDEX 01"},
      {"last track without index 01", head, 2, "no INDEX 01"},
      {"track numbers skip", head + "INDEX 01 00:00:00\nTRACK 03 AUDIO\n", 4, "follow"},
      {"seconds out of range", head + "INDEX 01 00:60:00\n", 3, "mm:ss:ff"},
      {"frames out of range", head + "INDEX 01 00:00:75\n", 3, "mm:ss:ff"},
      {"unterminated quote", "TITLE \"open\n", 1, "unterminated"},
      {"cooked sectors", "FILE a.bin BINARY\nTRACK 01 MODE1/2048\n", 2, "unsupported track mode"},
      {"compressed audio", "FILE a.mp3 MP3\n", 1, "unsupported file type"},
      {"index past the file", head + "INDEX 01 00:04:00\n", 3, "beyond the end"},
      {"index goes back", head + "INDEX 01 00:01:00\nTRACK 02 AUDIO\nINDEX 01 00:00:50\n", 5, "backwards"},
      {"pregap after index", head + "INDEX 01 00:00:00\nPREGAP 00:02:00\n", 4, "PREGAP after INDEX"},
      {"bad catalog", "CATALOG 12345\n", 1, "13 digits"},
      {"bad isrc", head + "ISRC ABC\n", 3, "12 characters"},
      {"unknown flag", head + "FLAGS DCP XYZ\n", 3, "unknown flag XYZ"},
      {"missing cd-text file", "CDTEXTFILE \"none.cdt\"\n", 1, "cannot read none.cdt"},
      {"damaged cd-text file", "CDTEXTFILE \"bad.cdt\"\n", 1, "bad.cdt"},
      {"no tracks", "REM nothing here\n", 0, "no tracks"},
      {"empty sheet", "", 0, "no tracks"},
      {"binary data", std::string("FILE a.bin BINARY\n\x01\x00\x02", 21), 2, "binary"},
      {"bad utf-8", "\xEF\xBB\xBFTITLE \"\xC3\x28\"\n", 1, "column 8"},
      // Shown in the message's own code page 932, "?" for each character it lacks.
      {"file name without a code page 932 form", "\xEF\xBB\xBFREM\nFILE \"\xF0\x9F\x8E\xB5.wav\" WAVE\n", 2,
       "the file name ?.wav cannot be written in code page 932"},
      {"utf-8 name part japanese", "\xEF\xBB\xBF" "FILE \"\xE6\x98\xA5 Zo\xC3\xAB.wav\" WAVE\n", 1,
       "the file name \x8F\x74 Zo?.wav cannot be"},
      {"windows-1252 name", "FILE \"02 Zo\xEB \xE9t\xE9.wav\" WAVE\n", 1, "the file name 02 Zo? ?t?.wav cannot be"},
      {"empty track", head + "INDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n", 0, "track 1 is empty"},
      // Bounded before anything is built: the missing file of line 1 is never looked for.
      {"a line too long", missing + "REM " + std::string(9000, 'x') + "\n", 2, "longer than 8192 bytes"},
      {"too many words on a line", missing + manyWords + "\n", 2, "more than 256 words"},
      {"control bytes in a name", "FILE \"a\x1B[2J\x07.bin\" BINARY\n", 1, "cannot open a\\x1B[2J\\x07.bin"},
      {"a command with control bytes", "FILE a.bin BINARY\nTRACK 01 AUDIO\n\x1B]0;x\x07 1\n", 3,
       "unknown command \\x1B]0;x\\x07"},
      {"UPC_EAN not digits", "UPC_EAN 01234567890X\n", 1, "12 or 13 digits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CueLoad r = Load(c.sheet);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.line, c.line) << r.error;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    EXPECT_EQ(r.error.rfind("C:\\discs\\disc.cue", 0), 0u) << r.error;
  }
  EXPECT_FALSE(LoadCueSheet(sys, "C:\\discs\\none.cue").ok());
}

// Long input is not echoed whole; a sheet's size is looked at before it is read.
TEST_F(CueTest, LongNamesAreCutAndLargeSheetsRefused) {
  const std::string longName(5000, 'n');
  // A long name is cut, never echoed whole.
  CueLoad r = Load("FILE \"" + longName + "\" BINARY\n");
  EXPECT_FALSE(r.ok());
  EXPECT_LT(r.error.size(), 300u);
  EXPECT_NE(r.error.find("nnn..."), std::string::npos) << r.error;

  // The size is looked at before the sheet is read into memory.
  sys.PutFile("C:\\discs\\huge.cue", "REM " + std::string(2u << 20, 'x') + "\n");
  r = LoadCueSheet(sys, "C:\\discs\\huge.cue");
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.error.find("too large"), std::string::npos) << r.error;
  EXPECT_NE(ParseCueSheet(sys, std::string(2u << 20, '\n'), "C:\\discs\\x.cue").error.find("too large"),
            std::string::npos);
}

TEST_F(CueTest, ADiscMustEndByTheLastAddressOfACd) {
  sys.PutFile("C:\\discs\\a.bin", Sectors(1, 300));
  // Gaps of 99 tracks adding up far past what a CD can address (and past 32 bits of
  // bytes): refused, instead of a table of contents that wraps.
  std::string sheet = "FILE a.bin BINARY\n";
  for (int t = 1; t <= 99; ++t) {
    char line[160];
    std::snprintf(line, sizeof line, "TRACK %02d AUDIO\nPREGAP 999:59:74\nINDEX 01 00:00:%02d\nPOSTGAP 999:59:74\n",
                  t, t - 1);
    sheet += line;
  }
  CueLoad r = Load(sheet);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.line, 4) << r.error;  // track 1's INDEX 01 puts its pregap on the disc
  EXPECT_NE(r.error.find("past 99:59:74"), std::string::npos) << r.error;

  const struct {
    const char* pregap;
    bool fits;
  } edges[] = {{"99:53:74", true}, {"99:54:00", false}};  // 300 sectors of the file follow
  for (const auto& e : edges) {
    SCOPED_TRACE(e.pregap);
    r = Load(std::string("FILE a.bin BINARY\nTRACK 01 AUDIO\nPREGAP ") + e.pregap + "\nINDEX 01 00:00:00\n");
    EXPECT_EQ(r.ok(), e.fits) << r.error;
    if (r.ok()) {
      EXPECT_EQ(r.disc->leadOut + 150, 99u * 4500 + 59 * 75 + 74);
    }
  }
}

TEST_F(CueTest, WaveFilesAsWritersMakeThemAndBounds) {
  const Bytes samples = Sectors(6, 10);
  Bytes junk;  // a few chunks other writers put before the samples
  for (const char* id : {"LIST", "JUNK", "bext"}) {
    junk.insert(junk.end(), id, id + 4);
    junk.insert(junk.end(), {3, 0, 0, 0, 'x', 'y', 'z', 0});  // odd length, padded
  }
  Bytes extensible = Wave(samples);
  {
    // WAVE_FORMAT_EXTENSIBLE with the PCM sub-format.
    const Bytes fmt = {'f', 'm', 't', ' ', 40, 0, 0, 0, 0xFE, 0xFF, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 0x02, 0,
                       4, 0, 16, 0, 22, 0, 16, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0,
                       0x38, 0x9B, 0x71};
    extensible.erase(extensible.begin() + 12, extensible.begin() + 36);
    extensible.insert(extensible.begin() + 12, fmt.begin(), fmt.end());
  }
  Bytes endless = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (int i = 0; i < 5000; ++i) endless.insert(endless.end(), {'J', 'U', 'N', 'K', 0, 0, 0, 0});
  const Bytes wave = Wave(samples);
  endless.insert(endless.end(), wave.begin() + 12, wave.end());
  Bytes flac = {'f', 'L', 'a', 'C', 0, 0, 0, 34};
  flac.resize(4096);
  // The data chunk's length (at byte 40 of Wave's layout) claiming more than the file holds.
  const auto claiming = [&](std::uint32_t length) {
    Bytes w = wave;
    testing::PutLe32(w, 40, length);
    return w;
  };
  const std::uint32_t held = static_cast<std::uint32_t>(samples.size());

  const struct {
    const char* label;
    Bytes file;
    const char* says;  // empty: loads
    const char* warns = "";
  } cases[] = {
      {"chunks before the samples", Wave(samples, junk), ""},
      {"extensible format", extensible, ""},
      // Cut short: plays what is there, and says how much is missing.
      {"cut short by 1:19", claiming(held + 5925 * 2352), "",
       "t.wav is cut short: 13935600 bytes (01:19:00) of its samples are missing"},
      {"cut short inside a sector", claiming(held + 100), "", "t.wav is cut short: 100 bytes (00:00:01) of"},
      {"length left unknown by a pipe writer", claiming(0xFFFFFFFF), ""},
      {"millions of empty chunks", endless, "more than 1024 chunks"},
      {"FLAC named WAVE", flac, "is FLAC"},
      // Raw samples are BINARY; played as WAVE they would be taken on a guess.
      {"raw samples named WAVE", Sectors(6, 10), "t.wav is not a RIFF WAVE file"},
      {"shorter than a RIFF header", Bytes{'R', 'I', 'F', 'F'}, "is not a RIFF WAVE file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    sys.PutFile("C:\\discs\\t.wav", c.file);
    CueLoad r = Load("FILE t.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    if (*c.says == 0) {
      ASSERT_TRUE(r.ok()) << r.error;
      EXPECT_EQ(r.disc->leadOut, 10u);
      EXPECT_EQ(IdAt(*r.disc, 9), (SectorId{6, 9}));
      if (*c.warns == 0) {
        EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
      } else {
        ASSERT_EQ(r.warnings.size(), 1u);
        EXPECT_EQ(r.warnings[0].rfind("C:\\discs\\disc.cue line 1: ", 0), 0u) << r.warnings[0];
        EXPECT_NE(r.warnings[0].find(c.warns), std::string::npos) << r.warnings[0];
      }
    } else {
      EXPECT_FALSE(r.ok());
      EXPECT_EQ(r.line, 1);
      EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    }
  }
}

TEST_F(CueTest, CdTextFileBounds) {
  sys.PutFile("C:\\discs\\a.bin", Sectors(1, 300));
  CdTextBlock block;
  block.Set(0x80, 0, "T");
  Bytes big = CdTextFileBytes(EncodeCdText({block}, 1, 1).packs);
  while (big.size() < 8 * 256 * 18 + 100) big.insert(big.end(), big.begin(), big.begin() + 18);
  sys.PutFile("C:\\discs\\big.cdt", big);
  CueLoad r = Load("CDTEXTFILE big.cdt\nFILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.line, 1);
  EXPECT_NE(r.error.find("too large for CD-TEXT"), std::string::npos) << r.error;
}

TEST_F(CueTest, Utf16SheetWithByteOrderMark) {
  sys.PutFile("C:\\discs\\a.bin", Sectors(1, 300));
  const std::u16string text = u"TITLE \"\u6625\"\r\nFILE a.bin BINARY\r\nTRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n";
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : text) {
      const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
      bytes += big ? std::string{hi, lo} : std::string{lo, hi};
    }
    CueLoad r = Load(bytes);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(testing::ReferenceTexts(r.disc->cdText).at({0, 0x80, 0}), "\x8F\x74");  // 春
  }
}

// Japanese discs carry Western words too ("Pok\u00E9mon"); in the Japanese block they
// keep their plain forms rather than turning into "?".
TEST_F(CueTest, AccentsInAJapaneseBlockKeepTheirPlainForms) {
  sys.PutFile("C:\\discs\\a.bin", Sectors(1, 300));
  CueLoad r = Load(
      "TITLE \"\xE6\x98\xA5 Pok\xC3\xA9mon \xE2\x80\x93 Caf\xC3\xA9\"\nFILE a.bin BINARY\nTRACK 01 AUDIO\n"
      "PERFORMER \"Zo\xC3\xAB \xE2\x99\xAA\"\nINDEX 01 00:00:00\n");  // 春 … ♪ (in code page 932)
  ASSERT_TRUE(r.ok()) << r.error;
  const std::map<testing::TextKey, std::string> expected = {
      {{0, 0x80, 0}, "\x8F\x74 Pokemon - Cafe"},
      {{0, 0x81, 1}, "Zoe \x81\xF4"},
  };
  EXPECT_EQ(testing::ReferenceTexts(r.disc->cdText), expected);
}

// Rippers write titles with curly quotes, dashes and ellipses. Those have plain Latin-1
// forms, so the disc stays a Latin-1 block with its accents whatever the sheet's encoding,
// rather than a Japanese block where every accent would read "?".
TEST_F(CueTest, WesternPunctuationKeepsALatin1BlockInEveryEncoding) {
  sys.PutFile("C:\\discs\\a.bin", Sectors(1, 300));
  const std::u16string sheet =
      u"TITLE \"Zo\u00EB \u201Clive\u201D\u2026\"\r\nFILE a.bin BINARY\r\nTRACK 01 AUDIO\r\n"
      u"TITLE \"Metro \u2013 Boulot \u2013 Dodo\"\r\nPERFORMER \"Caf\u00E9\u2019s\"\r\nINDEX 01 00:00:00\r\n";
  std::u32string characters;
  for (char16_t c : sheet) characters.push_back(c);
  const std::string utf8 = Utf8FromCodePoints(characters);
  std::string utf16 = "\xFF\xFE", cp1252;
  for (char16_t c : sheet) utf16 += std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  const std::map<char32_t, char> in1252 = {
      {U'\u201C', '\x93'}, {U'\u201D', '\x94'}, {U'\u2026', '\x85'}, {U'\u2013', '\x96'}, {U'\u2019', '\x92'}};
  for (char32_t c : characters) cp1252 += c < 0x100 ? static_cast<char>(c) : in1252.at(c);
  const std::map<testing::TextKey, std::string> expected = {
      {{0, 0x80, 0}, "Zo\xEB \"live\"..."},
      {{0, 0x80, 1}, "Metro - Boulot - Dodo"},
      {{0, 0x81, 1}, "Caf\xE9's"},
  };
  const struct {
    const char* label;
    std::string bytes;
  } cases[] = {{"UTF-8", utf8}, {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8}, {"UTF-16", utf16},
               {"Windows-1252", cp1252}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CueLoad r = Load(c.bytes);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(testing::ReferenceTexts(r.disc->cdText), expected);
    CdTextResult decoded;
    std::vector<std::uint8_t> packs;
    for (const CdTextPack& p : r.disc->cdText) packs.insert(packs.end(), p.begin(), p.end());
    DecodeCdTextPacks(packs, decoded);
    ASSERT_FALSE(decoded.entries.empty());
    for (const auto& e : decoded.entries) EXPECT_EQ(e.doubleByte, 0) << e.text;
  }
}

TEST(SheetCharset, WithoutAByteOrderMarkDecidedByValidity) {
  const struct {
    const char* label;
    std::string text;
    TextCharset charset;
  } cases[] = {
      {"ASCII", "TITLE \"Live\"", TextCharset::Ascii},
      {"UTF-8 accents", "TITLE \"Caf\xC3\xA9 Cr\xC3\xA8me\"", TextCharset::Utf8},
      {"UTF-8 Japanese", "TITLE \"\xE6\x98\xA5\"", TextCharset::Utf8},
      {"Latin-1 accent at a word's end (no code page 932 reading)", "TITLE \"Caf\xE9\"", TextCharset::Cp1252},
      {"Latin-1 that reads as code page 932 too", "TITLE \"Cr\xE8me br\xFBl\xE9" "e\"", TextCharset::Cp1252},
      {"Windows-1252 quote inside a word", "TITLE \"Don\x92t\"", TextCharset::Cp1252},
      {"code page 932 kanji and kana", "TITLE \"" HARU_BYTES "\"", TextCharset::Cp932},
      {"code page 932 katakana after a Latin letter", "TITLE \"CD\x83\x41\x83\x8B\x83\x6F\x83\x80\"",
       TextCharset::Cp932},
      {"code page 932 half-width kana", "TITLE \"\xC3\xBD\xC4\"", TextCharset::Cp932},
      {"code page 932 name", "PERFORMER \"\x96\xEC\x8C\xA9\x97\x53\x93\xF1\"", TextCharset::Cp932},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(GuessCharset(c.text), c.charset);
  }
}

TEST(Utf8To932, ConvertsAndRefuses) {
  const struct {
    const char* label;
    std::string in;
    bool ok;
    std::string out;
  } cases[] = {
      {"ascii", "Track 1", true, "Track 1"},
      {"hiragana", "\xE3\x81\x82", true, "\x82\xA0"},
      {"half-width katakana", "\xEF\xBD\xB1", true, "\xB1"},
      {"circled digit (NEC row 13)", "\xE2\x91\xA0", true, "\x87\x40"},
      {"wave dash as Windows maps it", "\xEF\xBD\x9E", true, "\x81\x60"},
      {"overlong slash", "\xC0\xAF", false, ""},
      {"surrogate", "\xED\xA0\x80", false, ""},
      {"truncated", "\xE3\x81", false, ""},
      {"outside the BMP", "\xF0\x9F\x8E\xB5", false, ""},
      {"latin letter cp932 lacks", "\xC3\xA9", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string out;
    std::size_t bad = 99;
    EXPECT_EQ(Utf8To932(c.in, out, bad), c.ok);
    if (c.ok) {
      EXPECT_EQ(out, c.out);
    } else {
      EXPECT_EQ(bad, 0u);
    }
  }
}

// An image file deleted or cut short while its disc is in the drive: play ends where the
// sectors are gone with "play stopped by an error" (14h, reported once), as on a damaged
// disc, and a read there fails with a medium error; the sectors before play as usual.
TEST_F(CueTest, ImageFileGoneWhilePlaying) {
  const auto command = [](VirtualDrive& d, std::vector<std::uint8_t> cdb, std::uint32_t length) {
    std::vector<std::uint8_t> data(length);
    TargetReply r = d.Execute(cdb.data(), cdb.size(), data.data(), length, length ? DataDir::In : DataDir::None);
    return std::pair{r, data};
  };
  const std::vector<std::uint8_t> subChannel = {0x42, 0, 0x40, 0x01, 0, 0, 0, 0, 16, 0};
  const std::vector<std::uint8_t> play = {0xA5, 0, 0, 0, 0, 0, 0, 0, 0x07, 0x08, 0, 0};  // 1800 from LBA 0
  for (bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "deleted before play" : "cut short while playing");
    sys.PutFile("C:\\discs\\a.bin", Sectors(1, 1800));
    CueLoad r = Load("FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    ASSERT_TRUE(r.ok()) << r.error;
    VirtualDrive drive(DriveModelOrDie("mmc"), clock);
    drive.LoadAtPowerOn(r.disc);
    if (deleted) sys.RemoveFile("C:\\discs\\a.bin");
    ASSERT_EQ(command(drive, play, 0).first.status, 0);
    clock.Advance(2000);  // 150 sectors
    if (!deleted) {
      EXPECT_EQ(command(drive, subChannel, 16).second[1], 0x11);
      sys.PutFile("C:\\discs\\a.bin", Sectors(1, 600));
      clock.Advance(10000);  // the head at sector 900
    }
    auto [reply, status] = command(drive, subChannel, 16);
    ASSERT_EQ(reply.status, 0);
    EXPECT_EQ(status[1], 0x14);
    EXPECT_EQ(command(drive, subChannel, 16).second[1], 0x15);
    clock.Advance(2000);
    EXPECT_EQ(drive.PeekAudioStatus(), AudioStatus::NoStatus);  // play does not go on
    std::vector<std::uint8_t> read = {0xBE, 0, 0, 0, 0x03, 0x84, 0, 0, 1, 0x10, 0, 0};  // LBA 900
    auto [readReply, sector] = command(drive, read, kSectorBytes);
    EXPECT_EQ(readReply.status, 2);
    EXPECT_EQ(readReply.sense[2] & 0x0F, 0x03);
    EXPECT_EQ(readReply.sense[12], 0x11);
  }
}

// Sheets made on Windows name files in subfolders with '\', which the host's files take
// as a plain character of a name.
TEST(CueOnHostFiles, WindowsSubfolderNamesFound) {
  char made[] = "/tmp/deck-cue-XXXXXX";
  ASSERT_NE(::mkdtemp(made), nullptr);
  const std::filesystem::path dir = made;
  const auto put = [&](const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  };
  put(dir / "sous dossier" / "é.wav", Wave(Sectors(1, 300)));
  put(dir / "a" / "b" / "c.bin", Sectors(2, 200));
  put(dir / "x" / "y.bin", Sectors(3, 100));
  put(dir / "x\\y.bin", Sectors(4, 100));  // a Linux name holding '\': as written, it wins
  CdTextBlock block;
  block.Set(0x80, 0, "Album");
  put(dir / "cdt" / "t.cdt", CdTextFileBytes(EncodeCdText({block}, 1, 1).packs));
  const std::unique_ptr<Files> files = MakePosixFiles();
  const struct {
    const char* label;
    std::string sheet;
    SectorId first;
  } cases[] = {
      {"one subfolder, accented name", "FILE \"sous dossier\\\xC3\xA9.wav\" WAVE\n", {1, 0}},
      {"two subfolders", "FILE \"a\\b\\c.bin\" BINARY\n", {2, 0}},
      {"a name that exists as written", "FILE \"x\\y.bin\" BINARY\n", {4, 0}},
      {"CD-TEXT file in a subfolder", "CDTEXTFILE \"cdt\\t.cdt\"\nFILE \"x/y.bin\" BINARY\n", {3, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::ofstream(dir / "disc.cue", std::ios::binary) << c.sheet << "TRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    CueLoad r = LoadCueSheet(*files, (dir / "disc.cue").string());
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(IdAt(*r.disc, 0), c.first);
    EXPECT_EQ(r.disc->cdText.empty(), c.sheet.find("CDTEXTFILE") == std::string::npos);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace deck::emu
