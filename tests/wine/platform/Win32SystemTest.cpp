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

// Offsets and sizes past 4 GiB travel in the high halves (the file stays sparse).
TEST(Win32System, SeekAndSizePastFourGigabytes) {
  Win32System sys;
  OpenResult f = sys.OpenFile("big.tmp", win::kGenericRead | win::kGenericWrite, 0, win::kCreateAlways,
                              win::kFileFlagDeleteOnClose);
  ASSERT_TRUE(f.ok()) << f.error;
  const std::uint64_t end = (std::uint64_t{5} << 30) + 3;
  EXPECT_TRUE(sys.Seek(f.handle, end).ok);
  EXPECT_TRUE(sys.SetEnd(f.handle).ok);
  std::uint64_t size = 0;
  std::uint32_t err = 0;
  EXPECT_TRUE(sys.FileSize(f.handle, size, err));
  EXPECT_EQ(size, end);
  EXPECT_TRUE(sys.Seek(f.handle, 0xFFFFFFFFu).ok) << "all ones in the low half is no failure";
  EXPECT_TRUE(sys.Seek(f.handle, 0).ok);
  sys.Close(f.handle);
  EXPECT_FALSE(sys.FileSize(f.handle, size, err));
  EXPECT_EQ(err, win::kErrorInvalidHandle);
}

}  // namespace
}  // namespace deck
