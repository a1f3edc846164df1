// Texts cut into runs of one code page for the 95/98 family's text calls.

#include "ui/TextRuns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace deck {
namespace {

std::string Shown(const std::vector<CodePageRun>& runs) {
  std::string out;
  for (const CodePageRun& r : runs) out += std::to_string(r.codePage) + ":" + r.bytes + "|";
  return out;
}

TEST(CodePageRuns, EachRunInTheCodePageThatHoldsIt) {
  const struct {
    const char32_t* text;
    const char* runs;
  } cases[] = {
      {U"", ""},
      {U"Track 1", "932:Track 1|"},                       // ASCII alone: the system's own
      {U"秋のアルバム", "932:\x8f\x48\x82\xcc\x83\x41\x83\x8b\x83\x6f\x83\x80|"},
      {U"Caf\u00E9 del Mar", "1252:Caf\xE9 del Mar|"},    // one run, not "Caf" apart
      {U"\u00C0 bient\u00F4t", "1252:\xC0 bient\xF4t|"},
      {U"12: Sue\u00F1o", "1252:12: Sue\xF1o|"},
      {U"\u201CQuoted\u201D x", "932:\x81\x67Quoted\x81\x68 x|"},  // both have these
      {U"\u201CQuoted\u201D \u2013 x", "1252:\x93Quoted\x94 \x96 x|"},  // 932 lacks the dash
      {U"\u00E9t\u00E9 \u79CB", "1252:\xE9t\xE9 |932:\x8f\x48|"},  // mixed: each in its own
      {U"\uFF84\uFF97\uFF6F\uFF78  1 [ Caf\u00E9 ]", "932:\xC4\xD7\xAF\xB8  1 [ |1252:Caf\xE9 ]|"},  // by words
      {U"x\u00E9\u79CB", "1252:x\xE9|932:\x8f\x48|"},    // a word of both goes by characters
      {U"1\t\u00E9", "1252:1\t\xE9|"},                    // a tab stays with its neighbours
      {U"\u00E9\u0101", "1252:\xE9|932:a|"},              // neither holds ā: its plain form
      {U"\u2603", "932:?|"},
  };
  for (const auto& c : cases) EXPECT_EQ(Shown(CodePageRuns(c.text)), c.runs) << Shown(CodePageRuns(c.text));
}

TEST(CodePageRuns, Cp932HoldsOnlyWhatItHas) {
  EXPECT_TRUE(Cp932Holds(U""));
  EXPECT_TRUE(Cp932Holds(U"秋 Track \u201D"));
  EXPECT_FALSE(Cp932Holds(U"Caf\u00E9"));
}

}  // namespace
}  // namespace deck
