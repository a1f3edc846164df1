#include "platform/TextCodec.h"

#include <algorithm>
#include <cstdint>

#include "platform/Cp932LeadByte.h"
#include "platform/Cp932Tables.h"

namespace deck {

namespace {

bool IsScalar(char32_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

int LeadIndex(unsigned char c) { return c <= 0x9F ? c - 0x81 : c - 0xE0 + (0x9F - 0x81 + 1); }

std::uint16_t PairValue(unsigned char lead, unsigned char trail) {
  if (!IsCp932LeadByte(lead) || trail < cp932::kTrailFirst || trail > cp932::kTrailLast) return 0;
  return cp932::kDouble[LeadIndex(lead)][trail - cp932::kTrailFirst];
}

}  // namespace

std::size_t DecodeUtf8At(std::string_view s, std::size_t at, char32_t& cp) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[at + i]); };
  const unsigned char c = b(0);
  std::size_t n;
  char32_t min;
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
  return cp < min || !IsScalar(cp) ? 0 : n;
}

bool IsUtf8(std::string_view text, std::size_t* badOffset) {
  for (std::size_t at = 0; at < text.size();) {
    char32_t cp = 0;
    const std::size_t n = DecodeUtf8At(text, at, cp);
    if (n == 0) {
      if (badOffset) *badOffset = at;
      return false;
    }
    at += n;
  }
  return true;
}

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    char32_t cp = 0;
    const std::size_t n = DecodeUtf8At(text, at, cp);
    out.push_back(n ? cp : kReplacementCharacter);
    at += n ? n : 1;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (!IsScalar(c)) c = kReplacementCharacter;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (!IsScalar(c)) c = kReplacementCharacter;
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  }
}

std::string Utf8FromCodePoints(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

std::u16string Utf16FromCodePoints(std::u32string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char32_t c : text) AppendUtf16(out, c);
  return out;
}

bool DecodeUtf16(std::u16string_view text, std::u32string& out) {
  out.clear();
  out.reserve(text.size());
  bool whole = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out.push_back(0x10000 + ((c - 0xD800) << 10 | (text[i + 1] - 0xDC00)));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out.push_back(kReplacementCharacter);
      whole = false;
    } else {
      out.push_back(c);
    }
  }
  return whole;
}

std::size_t DecodeCp932At(std::string_view bytes, std::size_t at, char32_t& cp) {
  const auto c = static_cast<unsigned char>(bytes[at]);
  if (IsCp932LeadByte(c)) {
    const std::uint16_t u = at + 1 < bytes.size() ? PairValue(c, static_cast<unsigned char>(bytes[at + 1])) : 0;
    cp = u != 0 ? char32_t{u} : kReplacementCharacter;
    return u != 0 ? 2 : 1;
  }
  const std::uint16_t u = cp932::kSingle[c];
  cp = u != 0 || c == 0 ? char32_t{u} : kReplacementCharacter;
  return 1;
}

std::u32string DecodeCp932(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  char32_t cp = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    i += DecodeCp932At(bytes, i, cp);
    out.push_back(cp);
  }
  return out;
}

bool AppendCp932(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return true;
  }
  const auto* begin = cp932::kFromUnicode;
  const auto* end = begin + cp932::kFromUnicodeCount;
  const auto* row =
      std::lower_bound(begin, end, c, [](const std::uint16_t (&r)[2], char32_t v) { return r[0] < v; });
  if (row == end || (*row)[0] != c) return false;
  const std::uint16_t code = (*row)[1];
  if (code > 0xFF) out += static_cast<char>(code >> 8);
  out += static_cast<char>(code & 0xFF);
  return true;
}

std::string Cp932FromCodePoints(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (!AppendCp932(out, c)) out += '?';
  }
  return out;
}

std::string Cp932PlainFromCodePoints(std::u32string_view text) {
  const auto* begin = cp932::kPlainForms;
  const auto* end = begin + cp932::kPlainFormCount;
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (AppendCp932(out, c)) continue;
    const auto* row =
        std::lower_bound(begin, end, c, [](const cp932::PlainForm& r, char32_t v) { return r.character < v; });
    out += row != end && row->character == c ? row->bytes : "?";
  }
  return out;
}

namespace {
// Windows-1252 in 80h..9Fh; 0 where it has no character.
constexpr std::uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};
}  // namespace

char32_t Cp1252Char(unsigned char byte) { return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : byte; }

bool AppendCp1252(std::string& out, char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    out += static_cast<char>(c);
    return true;
  }
  for (unsigned i = 0; i < 32; ++i) {
    if (kCp1252High[i] != 0 && kCp1252High[i] == c) {
      out += static_cast<char>(0x80 + i);
      return true;
    }
  }
  return false;
}

bool IsCp932Pair(unsigned char lead, unsigned char trail) { return PairValue(lead, trail) != 0; }

}  // namespace deck
