#include "platform/TextForm.h"

#include <gtest/gtest.h>

namespace deck {
namespace {

TEST(TextForm, WideOnlyOnTheNtFamily) {
  struct Case {
    const char* system;
    VersionInfo version;
    TextForm form;
  } cases[] = {
      {"Windows 95", {4, 0, 950, win::kPlatformWindows}, TextForm::Ansi},
      {"Windows 95 OSR2", {4, 0, 0x040003B6, win::kPlatformWindows}, TextForm::Ansi},
      {"Windows 98", {4, 10, 0x040A07CE, win::kPlatformWindows}, TextForm::Ansi},
      {"Windows Me", {4, 90, 0x045A0BB8, win::kPlatformWindows}, TextForm::Ansi},
      {"Win32s", {3, 10, 0, win::kPlatformWin32s}, TextForm::Ansi},
      {"NT 4.0", {4, 0, 1381, win::kPlatformNt}, TextForm::Wide},
      {"Windows 2000", {5, 0, 2195, win::kPlatformNt}, TextForm::Wide},
      {"Windows XP", {5, 1, 2600, win::kPlatformNt}, TextForm::Wide},
      {"Windows 10", {10, 0, 19045, win::kPlatformNt}, TextForm::Wide},
      {"unknown platform", {11, 0, 0, 3}, TextForm::Ansi},
  };
  for (const Case& c : cases) EXPECT_EQ(TextFormFor(c.version), c.form) << c.system;
}

}  // namespace
}  // namespace deck
