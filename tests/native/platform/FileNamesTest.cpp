// File names in the two codes of the seam: a separator is found where each code puts it,
// and a name code page 932 cannot hold is refused rather than changed.

#include <gtest/gtest.h>

#include <string>

#include "platform/FileNames.h"

namespace deck {
namespace {

TEST(FileNames, LastSeparatorInEachCode) {
  // "表\x" in code page 932: the trail byte of 表 is '\'.
  EXPECT_EQ(LastSeparator(NameCode::Cp932, "C:\\\x95\x5C.bin"), 2u);
  // "–/x" in UTF-8: the dash's last byte is a code page 932 lead byte, which must not hide the '/'.
  EXPECT_EQ(LastSeparator(NameCode::Utf8, "a\xE2\x80\x93/x"), 4u);
  EXPECT_EQ(LastSeparator(NameCode::Utf8, "plain"), std::string::npos);
}

TEST(FileNames, NamesFromUtf8) {
  std::string name;
  EXPECT_TRUE(NameFromUtf8(NameCode::Cp932, "\xE9\x9F\xB3.bin", name));  // 音.bin
  EXPECT_EQ(name, "\x89\xB9.bin");
  EXPECT_FALSE(NameFromUtf8(NameCode::Cp932, "Caf\xC3\xA9.bin", name));  // é: no code page 932 form
  EXPECT_TRUE(NameFromUtf8(NameCode::Utf8, "Caf\xC3\xA9.bin", name));
  EXPECT_EQ(name, "Caf\xC3\xA9.bin");
  EXPECT_FALSE(NameFromUtf8(NameCode::Utf8, "bad\xC3", name));
}

}  // namespace
}  // namespace deck
