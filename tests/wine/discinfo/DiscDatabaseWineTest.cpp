// The database over the real Win32 file API: sharing modes, the journal and Japanese
// paths behave as the core expects only if the platform agrees.
#include <windows.h>

#include <gtest/gtest.h>

#include "native/discinfo/DatabaseScenarios.h"
#include "platform/win32/Text.h"
#include "platform/win32/Win32System.h"

namespace deck {
namespace {

class DiscDatabaseWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t tmp[MAX_PATH];
    ASSERT_NE(::GetTempPathW(MAX_PATH, tmp), 0u);
    // "データ" plus the process id: a Japanese folder name of our own.
    dir = To932(tmp) + "\x83\x66\x81\x5B\x83\x5E" + std::to_string(::GetCurrentProcessId());
    sys.MakeDirectory(dir);
    ASSERT_TRUE(sys.FileAttributes(dir) & win::kFileAttributeDirectory);
  }
  void TearDown() override {
    std::vector<System::FindEntry> entries;
    sys.FindFiles(dir + "\\*", entries);
    for (const auto& e : entries)
      if (!(e.attributes & win::kFileAttributeDirectory)) sys.RemoveFile(dir + "\\" + e.name);
    ::RemoveDirectoryW(WideFrom932(dir).c_str());
  }
  Win32System sys;
  std::string dir;
};

TEST_F(DiscDatabaseWin32, FirstLoadCreatesTheHeader) { test::FirstLoadCreatesTheHeader(sys, dir); }
TEST_F(DiscDatabaseWin32, TitlesRoundTrip) { test::TitlesRoundTrip(sys, dir); }
TEST_F(DiscDatabaseWin32, UpdatedDiscMovesToTheEnd) { test::UpdatedDiscMovesToTheEnd(sys, dir); }
TEST_F(DiscDatabaseWin32, InterruptedSaveKeepsTheOldFile) { test::InterruptedSaveKeepsTheOldFile(sys, dir); }
TEST_F(DiscDatabaseWin32, SecondOpenerIsRefused) { test::SecondOpenerIsRefused(sys, dir); }

TEST_F(DiscDatabaseWin32, DefaultFileLiesBesideTheProgram) {
  const std::string path = DiscDatabasePathFor(sys.ModulePath());
  ASSERT_NE(path.find("wine_discinfo_tests.DCK"), std::string::npos) << path;
  const bool existed = test::Exists(sys, path);
  {
    DiscDatabase db(sys);
    EXPECT_EQ(db.Path(), path);
    EXPECT_TRUE(db.IsOpen());
  }
  if (!existed) sys.RemoveFile(path);
}

}  // namespace
}  // namespace deck
