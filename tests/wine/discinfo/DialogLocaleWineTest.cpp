// The dialog tests also run on a system whose code page is not 932 (a ctest of its own
// sets DECK_EXPECT_CODE_PAGE): the Japanese texts must not depend on the system's locale.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

namespace deck {
namespace {

TEST(DialogLocale, TheSystemRunsInTheCodePageTheRunAskedFor) {
  const char* wanted = std::getenv("DECK_EXPECT_CODE_PAGE");
  if (!wanted) GTEST_SKIP() << "the ordinary run: any code page";
  EXPECT_EQ(::GetACP(), static_cast<UINT>(std::atoi(wanted)));
}

}  // namespace
}  // namespace deck
