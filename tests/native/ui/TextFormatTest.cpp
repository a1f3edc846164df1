#include "ui/TextFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace deck {
namespace {

TEST(NumberText, GroupsOfThreeFromTheRight) {
  const struct {
    std::uint64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {123456, "123,456"},
      {1234567, "1,234,567"},
      {UINT64_MAX, "18,446,744,073,709,551,615"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

TEST(Format, KeepsDoubleByteTextAndLongResults) {
  // "港の灯り表" in code page 932; the trail byte 5Ch of "表" must pass untouched.
  const std::string title = "\x8D\x60\x82\xCC\x93\x94\x82\xE8\x95\x5C";
  EXPECT_EQ(Format("[%2d] %s", 3, title.c_str()), "[ 3] " + title);
  const std::string longText(5000, 'x');
  EXPECT_EQ(Format("%s!", longText.c_str()), longText + "!");
  EXPECT_EQ(Format("%s", ""), "");
}

}  // namespace
}  // namespace deck
