// The destination dialog's rules: space texts, folder texts, automatic folder names,
// folder creation and every outcome of the OK check, on the emulated file system.
#include <gtest/gtest.h>

#include <deque>

#include "testmachine/EmulatedSystem.h"
#include "resources/resource.h"
#include "wavexport/DestinationRules.h"

namespace deck::wav {
namespace {

TEST(SpaceText, RoundsUpAndGroupsDigits) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  };
  const Case cases[] = {
      {0, "0 KB"},
      {1, "1 KB"},
      {1024, "1 KB"},
      {1025, "2 KB"},
      {1048576, "1,024 KB"},
      {1234567ull * 1024, "1,234,567 KB"},
      // The last KB count that fits in 32 bits, and the first that does not.
      {0xFFFFFFFFull * 1024, "4,294,967,295 KB"},
      {0x100000000ull * 1024, "4,194,304 MB"},
      {1ull << 61, "2,147,483,648 GB"},
      // Three divisions at most, even when the number still needs 33 bits.
      {~0ull, "17,179,869,184 GB"},
  };
  for (const Case& c : cases) EXPECT_EQ(SpaceText(c.bytes), c.text) << c.bytes;
}

TEST(FolderTexts, TrailingBackslashAndDriveRoots) {
  struct Case {
    const char* typed;
    const char* current;
    char drive;
    const char* folder;
  };
  const Case cases[] = {
      {"C:\\WAV\\", "C:\\", 'C', "C:\\WAV"},
      {"C:\\", "C:\\", 'C', "C:\\"},
      {"d:", "C:\\", 'C', "d:\\"},
      {"WAV\\NEW", "D:\\x", 'C', "C:\\WAV\\NEW"},
      {"\\WAV", "D:\\x", 'E', "E:\\WAV"},
      {"WAV", "D:\\x", 0, "D:\\WAV"},
      {"", "D:\\Music\\", 'C', "D:\\Music"},
      // 0x95 0x5C is one double-byte character whose trail byte is a backslash.
      {"C:\\\x95\x5C", "C:\\", 'C', "C:\\\x95\x5C"},
      {"C:\\\x95\x5C\\", "C:\\", 'C', "C:\\\x95\x5C"},
      // Windows makes a folder typed with trailing dots and spaces without them; the
      // files' paths must name that folder.
      {"C:\\WAV. ", "C:\\", 'C', "C:\\WAV"},
      {"C:\\WAV .\\", "C:\\", 'C', "C:\\WAV"},
      {"C:\\WAV\\ ", "C:\\", 'C', "C:\\WAV"},
      {"C:\\WAV\\..", "C:\\", 'C', "C:\\WAV\\.."},
      {"C:\\. ", "C:\\", 'C', "C:\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(NormaliseFolder(NameCode::Cp932, c.typed, c.current, c.drive), c.folder) << c.typed;
  // UTF-8 "C:\プ\": its trailing backslash goes (read as code page 932 it would stay).
  EXPECT_EQ(NormaliseFolder(NameCode::Utf8, "C:\\\xE3\x83\x97\\", "C:\\", 'C'), "C:\\\xE3\x83\x97");
}

TEST(FolderTexts, ItemPathsAndComponents) {
  EXPECT_EQ(JoinItemPath(NameCode::Cp932, {"C:\\", "WAV", "NEW"}), "C:\\WAV\\NEW\\");
  EXPECT_EQ(JoinItemPath(NameCode::Cp932, {"C:\\"}), "C:\\");
  EXPECT_EQ(PathComponents(NameCode::Cp932, "c:\\wav\\New"), (std::vector<std::string>{"C:\\", "WAV\\", "NEW\\"}));
  // Double-byte names keep their trail bytes: 0x83 0x5C is not a separator, 0x82 0x61 not
  // an 'a' to upper-case.
  EXPECT_EQ(PathComponents(NameCode::Cp932, "C:\\\x83\x5C\x82\x61"),
            (std::vector<std::string>{"C:\\", "\x83\x5C\x82\x61\\"}));
  // In UTF-8 the same bytes after "プ" (E3 83 97) are a separator and a letter of their own.
  EXPECT_EQ(PathComponents(NameCode::Utf8, "c:\\\xE3\x83\x97\\\xE3\x83\x97" "a"),
            (std::vector<std::string>{"C:\\", "\xE3\x83\x97\\", "\xE3\x83\x97" "A\\"}));
  EXPECT_EQ(JoinItemPath(NameCode::Utf8, {"C:\\", "\xE3\x83\x97"}), "C:\\\xE3\x83\x97\\");
}

TEST(SplitBaseName, NameAndTypedExtension) {
  struct Case {
    const char* typed;
    const char* base;
    const char* extension;
  };
  const Case cases[] = {
      {"TRACK", "TRACK", ""},
      {"Song.wav", "Song", ".wav"},
      {"a.b.c", "a.b", ".c"},
      {"sub\\Song.WAV", "Song", ".WAV"},
      {"\x83\x5C\x83\x93\x83\x4F", "\x83\x5C\x83\x93\x83\x4F", ""},  // ソング, trail byte 5Ch
  };
  for (const Case& c : cases) {
    NameParts p = SplitBaseName(NameCode::Cp932, "C:\\WAV", c.typed);
    EXPECT_EQ(p.base, c.base) << c.typed;
    EXPECT_EQ(p.extension, c.extension) << c.typed;
  }
}

class FolderFixture : public ::testing::Test {
 protected:
  emu::ManualClock clock;
  emu::EmulatedSystem sys{clock};
};

TEST_F(FolderFixture, CreatesEveryMissingLevel) {
  ASSERT_TRUE(sys.MakeDirectory("C:\\WAV"));
  EXPECT_TRUE(CreateFolderPath(sys, "C:\\WAV\\NEW\\SUB"));
  EXPECT_EQ(KindOf(sys, "C:\\WAV\\NEW"), PathKind::Folder);
  EXPECT_EQ(KindOf(sys, "C:\\WAV\\NEW\\SUB"), PathKind::Folder);
  EXPECT_TRUE(CreateFolderPath(sys, "C:\\"));
  EXPECT_TRUE(CreateFolderPath(sys, "C:\\WAV\\NEW\\"));
}

TEST_F(FolderFixture, CreationFailures) {
  sys.PutFile("C:\\FILE", "x");
  EXPECT_FALSE(CreateFolderPath(sys, "WAV\\NEW"));        // no drive root
  EXPECT_FALSE(CreateFolderPath(sys, "C:\\FILE\\SUB"));   // a level is a file
  EXPECT_FALSE(CreateFolderPath(sys, "Q:\\WAV"));         // a drive that is not there
  EXPECT_EQ(KindOf(sys, "C:\\FILE\\SUB"), PathKind::Missing);
}

TEST_F(FolderFixture, FreeFolderNames) {
  const std::string base = "\x90\x56\x82\xb5\x82\xa2\x83\x74\x83\x48\x83\x8b\x83\x5f";  // 新しいフォルダ
  EXPECT_EQ(FreeFolderName(sys, "C:\\", base), base);
  ASSERT_TRUE(sys.MakeDirectory("C:\\" + base));
  ASSERT_TRUE(sys.MakeDirectory("C:\\" + base + " (2)"));
  EXPECT_EQ(FreeFolderName(sys, "C:\\", base), base + " (3)");
  // A file takes a name as well as a folder does.
  sys.PutFile("C:\\" + base + " (3)", "x");
  EXPECT_EQ(FreeFolderName(sys, "C:\\", base), base + " (4)");
}

TEST_F(FolderFixture, NoFreeNameUpTo29999) {
  ASSERT_TRUE(sys.MakeDirectory("C:\\N"));
  for (int n = 2; n <= 29999; ++n) ASSERT_TRUE(sys.MakeDirectory("C:\\N (" + std::to_string(n) + ")"));
  EXPECT_EQ(FreeFolderName(sys, "C:\\", "N"), "");
}

// The OK check, with the user's answers given in order.
class ConfirmFixture : public FolderFixture {
 protected:
  std::vector<Question> asked;
  std::deque<Answer> answers;
  DestinationOutcome Confirm(const std::string& base, const std::string& folder, std::uint64_t required = 0) {
    DestinationInput in;
    in.baseName = base;
    in.folder = folder;
    in.extension = ".WAV";
    in.baseGroupText = "BASE(&B)";
    in.folderGroupText = "FOLDER(&F)";
    in.driveLetter = 'C';
    in.requiredBytes = required;
    return ConfirmDestination(sys, in, [&](const Question& q) {
      asked.push_back(q);
      Answer a = answers.empty() ? Answer::First : answers.front();
      if (!answers.empty()) answers.pop_front();
      return a;
    });
  }
  std::vector<int> AskedIds() const {
    std::vector<int> ids;
    for (const Question& q : asked) ids.push_back(q.stringId);
    return ids;
  }
};

TEST_F(ConfirmFixture, Outcomes) {
  sys.PutFile("C:\\SONG", "x");
  ASSERT_TRUE(sys.MakeDirectory("C:\\WAV"));
  sys.SetFreeSpace('C', 10'240'000);
  struct Case {
    const char* label;
    const char* base;
    const char* folder;
    std::uint64_t required;
    std::vector<Answer> answers;
    std::vector<int> asked;
    Verdict verdict;
    const char* folderAfter;
  };
  const Case cases[] = {
      {"existing folder", "TRACK", "C:\\WAV\\", 1000, {}, {}, Verdict::Accept, "C:\\WAV"},
      {"drive root", "TRACK", "c:", 0, {}, {}, Verdict::Accept, "c:\\"},
      {"no base name, retry", "", "C:\\WAV", 0, {Answer::First}, {IDS_RIP_NO_BASE_NAME}, Verdict::Stay, "C:\\WAV"},
      {"no base name, cancel", "", "C:\\WAV", 0, {Answer::Second}, {IDS_RIP_NO_BASE_NAME}, Verdict::Cancel, "C:\\WAV"},
      {"file in the way, OK", "T", "C:\\SONG", 0, {Answer::First}, {IDS_DEST_INVALID}, Verdict::Stay, "C:\\SONG"},
      {"file in the way, cancel", "T", "C:\\SONG", 0, {Answer::Second}, {IDS_DEST_INVALID}, Verdict::Cancel,
       "C:\\SONG"},
      {"missing, not created", "T", "C:\\NEW", 0, {Answer::Second}, {IDS_DEST_CREATE_ASK}, Verdict::Stay,
       "C:\\NEW"},
      {"missing, created", "T", "C:\\WAV\\A\\B", 0, {Answer::First}, {IDS_DEST_CREATE_ASK}, Verdict::Accept,
       "C:\\WAV\\A\\B"},
      {"cannot create, OK", "T", "C:\\SONG\\X", 0, {Answer::First, Answer::First},
       {IDS_DEST_CREATE_ASK, IDS_DEST_CREATE_FAILED}, Verdict::Stay, "C:\\SONG\\X"},
      {"cannot create, cancel", "T", "C:\\SONG\\X", 0, {Answer::First, Answer::Second},
       {IDS_DEST_CREATE_ASK, IDS_DEST_CREATE_FAILED}, Verdict::Cancel, "C:\\SONG\\X"},
      {"fits exactly", "T", "C:\\WAV", 10'240'000, {}, {}, Verdict::Accept, "C:\\WAV"},
      {"too little space, again", "T", "C:\\WAV", 10'240'001, {Answer::First}, {IDS_DEST_NO_SPACE}, Verdict::Stay,
       "C:\\WAV"},
      {"too little space, accept", "T", "C:\\WAV", 10'240'001, {Answer::Second}, {IDS_DEST_NO_SPACE},
       Verdict::Accept, "C:\\WAV"},
      {"base names a folder, OK", "Disc 1/2", "C:\\WAV", 0, {Answer::First}, {IDS_DEST_INVALID}, Verdict::Stay,
       "C:\\WAV"},
      {"base with a question mark, cancel", "Why?", "C:\\WAV", 0, {Answer::Second}, {IDS_DEST_INVALID},
       Verdict::Cancel, "C:\\WAV"},
      {"base with a backslash", "A\\B", "C:\\WAV", 0, {Answer::First}, {IDS_DEST_INVALID}, Verdict::Stay, "C:\\WAV"},
      // ソ (83 5C) and 表 (95 5C): a trail byte that is a backslash is no separator.
      {"double-byte base", "\x83\x5C\x95\x5C", "C:\\WAV", 0, {}, {}, Verdict::Accept, "C:\\WAV"},
  };
  for (const Case& c : cases) {
    asked.clear();
    answers.assign(c.answers.begin(), c.answers.end());
    DestinationOutcome out = Confirm(c.base, c.folder, c.required);
    EXPECT_EQ(AskedIds(), c.asked) << c.label;
    EXPECT_EQ(out.verdict, c.verdict) << c.label;
    EXPECT_EQ(out.folder, c.folderAfter) << c.label;
  }
}

TEST_F(ConfirmFixture, MessagesQuoteTheFolderAndTheGroupBoxes) {
  sys.PutFile("C:\\SONG", "x");
  answers = {Answer::First};
  Confirm("", "C:\\");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].arg1, "BASE");
  EXPECT_EQ(asked[0].kind, AskKind::RetryCancel);
  asked.clear();
  answers = {Answer::First};
  Confirm("T", "C:\\SONG");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].arg1, "C:\\SONG");
  EXPECT_EQ(asked[0].arg2, "FOLDER");
  asked.clear();
  answers = {Answer::First};
  Confirm("a<b>", "C:\\");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].arg1, "a<b>");
  EXPECT_EQ(asked[0].arg2, "BASE");
  asked.clear();
  answers = {Answer::Second};
  Confirm("T", "C:\\NEW");
  EXPECT_EQ(asked.at(0).kind, AskKind::YesNoQuestion);
  EXPECT_EQ(asked.at(0).arg1, "C:\\NEW");
}

TEST_F(ConfirmFixture, AcceptedNamesAndExtensions) {
  DestinationOutcome out = Confirm("Song.wav", "C:\\");
  EXPECT_EQ(out.verdict, Verdict::Accept);
  EXPECT_EQ(out.baseName, "Song");
  EXPECT_EQ(out.extension, ".wav");
  out = Confirm("TRACK", "C:\\");
  EXPECT_EQ(out.baseName, "TRACK");
  EXPECT_EQ(out.extension, ".WAV");
}

TEST_F(ConfirmFixture, ADriveWhoseSpaceCannotBeReadIsAccepted) {
  ASSERT_TRUE(sys.MakeDirectory("C:\\WAV"));
  sys.SetFreeSpace('C', 0);
  // Q: is not a drive of the machine, so its space query fails; its root is taken as is.
  DestinationOutcome out = Confirm("T", "Q:\\", 1);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(out.verdict, Verdict::Accept);
  out = Confirm("T", "C:\\WAV", 1);
  EXPECT_EQ(AskedIds(), std::vector<int>{IDS_DEST_NO_SPACE});
}

}  // namespace
}  // namespace deck::wav
