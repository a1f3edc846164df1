// Text for the terminal and for JSON: every string the tool prints passes through here, so
// bytes from a disc, a database or a file name can neither break a JSON document nor send
// control sequences to the terminal.

#include <string>

#include "discinfo/TextCodes.h"
#include "tools/deckinfo/DeckInfo.h"

namespace deckinfo {

namespace {

// Stands for a byte of a native file name that is not UTF-8 (shown as \xNN).
constexpr char32_t kRawByte = 0xDC00;

#ifndef _WIN32
std::u32string DecodeUtf8Name(std::string_view s) {
  std::u32string out;
  for (std::size_t at = 0; at < s.size();) {
    char32_t cp = 0;
    const std::size_t n = deck::DecodeUtf8At(s, at, cp);
    out.push_back(n ? cp : kRawByte | static_cast<unsigned char>(s[at]));
    at += n ? n : 1;
  }
  return out;
}
#endif

// A host path as characters: code page 932 bytes on Windows, the file system's UTF-8 here.
std::u32string PathCharacters(std::string_view path) {
#ifdef _WIN32
  return deck::DecodeCp932(path);
#else
  return DecodeUtf8Name(path);
#endif
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string Utf8From932(std::string_view cp932) { return deck::Utf8FromCp932(cp932); }

std::string Printable(std::u32string_view text, std::size_t maxCharacters) {
  static const char digits[] = "0123456789ABCDEF";
  std::u32string shown;
  for (std::size_t i = 0; i < text.size() && i < maxCharacters; ++i) {
    const char32_t c = text[i];
    if (IsControl(c) || (c & ~char32_t{0xFF}) == kRawByte) {
      const unsigned v = c & 0xFF;
      for (char x : {'\\', 'x', digits[v >> 4], digits[v & 15]}) shown.push_back(static_cast<unsigned char>(x));
    } else {
      shown.push_back(c);
    }
  }
  std::string out = deck::Utf8FromCodePoints(shown);
  if (text.size() > maxCharacters) {
    out += "... (" + std::to_string(text.size() - maxCharacters) + " more characters)";
  }
  return out;
}

std::string PrintableCp932(std::string_view cp932) { return Printable(deck::DecodeCp932(cp932)); }

std::string QuotedPath(std::string_view path) {
  constexpr std::size_t kLongest = 160;
  return "\"" + Printable(PathCharacters(path), kLongest) + "\"";
}

std::string PathText(std::string_view path) { return deck::Utf8FromCodePoints(PathCharacters(path)); }

}  // namespace deckinfo
