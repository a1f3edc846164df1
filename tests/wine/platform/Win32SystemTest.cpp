#include "platform/win32/Win32System.h"

#include <gtest/gtest.h>

namespace deck {
namespace {

TEST(Win32System, FileRoundTripWithJapaneseName) {
  Win32System sys;
  const std::string name = "\x83\x65\x83\x58\x83\x67.tmp";  // "テスト.tmp" in code page 932
  OpenResult f = sys.OpenFile(name, win::kGenericRead | win::kGenericWrite, 0, win::kCreateAlways, 0);
  ASSERT_TRUE(f.ok()) << f.error;
  EXPECT_TRUE(sys.Write(f.handle, "abc", 3).ok);
  std::uint64_t size = 0;
  std::uint32_t err = 0;
  EXPECT_TRUE(sys.FileSize(f.handle, size, err));
  EXPECT_EQ(size, 3u);
  sys.Close(f.handle);
  std::vector<System::FindEntry> found;
  ASSERT_TRUE(sys.FindFiles("*.tmp", found));
  bool seen = false;
  for (auto& e : found) seen |= e.name == name;
  EXPECT_TRUE(seen);
  EXPECT_TRUE(sys.RemoveFile(name).ok);
}

}  // namespace
}  // namespace deck
