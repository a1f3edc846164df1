#pragma once
// A text as the 95/98 family can draw it. Its text calls take bytes, and the code page they
// are read in is the one of the selected font's character set: code page 932 (the system's
// own) for the Japanese font, 1252 for a font of the Western set. A text is cut into runs
// of one code page each, so a Latin-1 title keeps its accents on a Japanese system.

#include <string>
#include <string_view>
#include <vector>

namespace deck {

struct CodePageRun {
  unsigned codePage = 932;  // 932 or 1252
  std::string bytes;
};

// Runs of 932 where it holds the characters and of 1252 for what only 1252 holds. A
// character both hold (ASCII, a space) goes with the word it is in when that word has a
// character only 1252 holds, else with the characters before it: "Café del Mar" is one run
// of 1252, a Japanese text one run of 932. What neither holds is shown in 932 in its
// nearest plain form, else "?".
std::vector<CodePageRun> CodePageRuns(std::u32string_view text);

// Whether the system's own code page (932) shows every character of the text.
bool Cp932Holds(std::u32string_view text);

}  // namespace deck
