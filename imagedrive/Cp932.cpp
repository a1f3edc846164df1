#include "imagedrive/Cp932.h"

#include <algorithm>
#include <cstdint>

namespace deck::emu {

extern const std::uint16_t kCp932FromUnicode[][2];
extern const std::size_t kCp932FromUnicodeCount;

namespace {

// Decodes one scalar value; 0 bytes consumed on a malformed sequence.
std::size_t DecodeUtf8(std::string_view s, std::size_t at, std::uint32_t& cp) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[at + i]); };
  const unsigned char c = b(0);
  std::size_t n;
  std::uint32_t min;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    n = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (at + n > s.size()) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b(i) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

bool Utf8To932(std::string_view utf8, std::string& out, std::size_t& badOffset) {
  out.clear();
  out.reserve(utf8.size());
  const auto* begin = kCp932FromUnicode;
  const auto* end = kCp932FromUnicode + kCp932FromUnicodeCount;
  for (std::size_t at = 0; at < utf8.size();) {
    std::uint32_t cp = 0;
    const std::size_t n = DecodeUtf8(utf8, at, cp);
    if (n == 0) {
      badOffset = at;
      return false;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else {
      const auto* row = std::lower_bound(begin, end, cp, [](const std::uint16_t (&r)[2], std::uint32_t v) {
        return r[0] < v;
      });
      if (row == end || (*row)[0] != cp) {
        badOffset = at;
        return false;
      }
      const std::uint16_t code = (*row)[1];
      if (code > 0xFF) out.push_back(static_cast<char>(code >> 8));
      out.push_back(static_cast<char>(code & 0xFF));
    }
    at += n;
  }
  return true;
}

}  // namespace deck::emu
