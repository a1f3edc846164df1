// The database over the real Win32 file API: sharing modes, the journal and Japanese
// paths behave as the core expects only if the platform agrees.
#include <windows.h>

#include <gtest/gtest.h>

#include "native/discinfo/DatabaseScenarios.h"
#include "platform/win32/Text.h"
#include "platform/win32/Win32System.h"
#include "wine/TempFolder.h"

namespace deck {
namespace {

class DiscDatabaseWin32 : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder.ok()); }
  Win32System sys;
  test::TempFolder folder{sys, "データ"};
  const std::string& dir = folder.path();
};

TEST_F(DiscDatabaseWin32, FirstLoadCreatesTheHeader) { test::FirstLoadCreatesTheHeader(sys, dir); }
TEST_F(DiscDatabaseWin32, TitlesRoundTrip) { test::TitlesRoundTrip(sys, dir); }
TEST_F(DiscDatabaseWin32, UpdatedDiscMovesToTheEnd) { test::UpdatedDiscMovesToTheEnd(sys, dir); }
TEST_F(DiscDatabaseWin32, InterruptedSaveKeepsTheOldFile) { test::InterruptedSaveKeepsTheOldFile(sys, dir); }
TEST_F(DiscDatabaseWin32, SecondOpenerIsRefused) { test::SecondOpenerIsRefused(sys, dir); }
TEST_F(DiscDatabaseWin32, ReadOnlyFileShowsItsTitles) {
  test::ReadOnlyFileShowsItsTitles(sys, dir, [&](const std::string& p, bool on) {
    ASSERT_TRUE(::SetFileAttributesW(WideFromName(sys.Names(), p).c_str(),
                                     on ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL));
  });
}

TEST_F(DiscDatabaseWin32, DefaultFileLiesBesideTheProgram) {
  const std::string path = DiscDatabasePathFor(sys.Names(), sys.ModulePath());
  ASSERT_NE(path.find("wine_discinfo_tests.DCK"), std::string::npos) << path;
  const bool existed = test::Exists(sys, path);
  {
    DiscDatabase db(sys, DiscDatabasePathFor(sys.Names(), sys.ModulePath()));
    EXPECT_EQ(db.Path(), path);
    EXPECT_TRUE(db.IsOpen());
  }
  if (!existed) sys.RemoveFile(path);
}

}  // namespace
}  // namespace deck
