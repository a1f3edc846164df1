#include "imagedrive/Cp932.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/Cp932LeadByte.h"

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

const std::uint16_t* Cp932Row(std::uint32_t cp) {
  const auto* begin = kCp932FromUnicode;
  const auto* end = kCp932FromUnicode + kCp932FromUnicodeCount;
  const auto* row = std::lower_bound(begin, end, cp, [](const std::uint16_t (&r)[2], std::uint32_t v) {
    return r[0] < v;
  });
  return row == end || (*row)[0] != cp ? nullptr : *row;
}

void Put932(std::string& out, std::uint16_t code) {
  if (code > 0xFF) out.push_back(static_cast<char>(code >> 8));
  out.push_back(static_cast<char>(code & 0xFF));
}

void PutUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | cp >> 6));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | cp >> 12));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | cp >> 18));
    out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Windows-1252 in 80h..9Fh; 0 where it has no character.
constexpr std::uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

bool Cp932Assigned(unsigned char lead, unsigned char trail) {
  static const std::vector<bool> assigned = [] {
    std::vector<bool> a(0x10000);
    for (std::size_t i = 0; i < kCp932FromUnicodeCount; ++i) a[kCp932FromUnicode[i][1]] = true;
    return a;
  }();
  return assigned[static_cast<std::size_t>(lead << 8 | trail)];
}

bool IsLatinLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool Utf8To932Replacing(std::string_view utf8, std::string& out) {
  out.clear();
  for (std::size_t at = 0; at < utf8.size();) {
    std::uint32_t cp = 0;
    const std::size_t n = DecodeUtf8(utf8, at, cp);
    if (n == 0) return false;
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (const std::uint16_t* row = Cp932Row(cp)) {
      Put932(out, row[1]);
    } else {
      out.push_back('?');
    }
    at += n;
  }
  return true;
}

bool Utf8ToLatin1(std::string_view utf8, std::string& out) {
  out.clear();
  for (std::size_t at = 0; at < utf8.size();) {
    std::uint32_t cp = 0;
    const std::size_t n = DecodeUtf8(utf8, at, cp);
    if (n == 0 || cp > 0xFF) return false;
    out.push_back(static_cast<char>(cp));
    at += n;
  }
  return true;
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const std::uint32_t cp = c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c;
    PutUtf8(out, cp ? cp : 0xFFFD);
  }
  return out;
}

std::string Cp1252ToLatin1(std::string_view text) {
  std::string out;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80 || c >= 0xA0) {
      out.push_back(ch);
      continue;
    }
    switch (kCp1252High[c - 0x80]) {
      case 0x2018: case 0x2019: case 0x201A: out.push_back('\''); break;
      case 0x201C: case 0x201D: case 0x201E: out.push_back('"'); break;
      case 0x2013: case 0x2014: out.push_back('-'); break;
      case 0x2026: out.append("..."); break;
      default: out.push_back('?'); break;
    }
  }
  return out;
}

bool Utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string& out) {
  out.clear();
  if (bytes.size() % 2 != 0) return false;
  const auto unit = [&](std::size_t i) -> std::uint32_t {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    std::uint32_t cp = unit(i);
    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 3 >= bytes.size()) return false;
      const std::uint32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10 | (low - 0xDC00));
      i += 2;
    }
    PutUtf8(out, cp);
  }
  return true;
}

bool IsUtf8(std::string_view text, std::size_t* badOffset) {
  for (std::size_t at = 0; at < text.size();) {
    std::uint32_t cp = 0;
    const std::size_t n = DecodeUtf8(text, at, cp);
    if (n == 0) {
      if (badOffset) *badOffset = at;
      return false;
    }
    at += n;
  }
  return true;
}

namespace {

// Walks the code page 932 characters of text; false at the first byte that is not one.
template <typename Visit>
bool WalkCp932(std::string_view text, Visit visit) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) {
      visit(i, std::size_t{1}, c >= 0x80);
      continue;
    }
    if (!IsCp932LeadByte(c) || i + 1 >= text.size()) return false;
    const unsigned char t = static_cast<unsigned char>(text[i + 1]);
    if (t < 0x40 || t == 0x7F || t > 0xFC || !Cp932Assigned(c, t)) return false;
    visit(i, std::size_t{2}, true);
    ++i;
  }
  return true;
}

}  // namespace

bool IsCp932(std::string_view text) {
  return WalkCp932(text, [](std::size_t, std::size_t, bool) {});
}

TextCharset GuessCharset(std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return TextCharset::Ascii;
  }
  if (IsUtf8(text)) return TextCharset::Utf8;
  // A character's neighbours are characters, not bytes: a trail byte may look like a letter.
  std::size_t japanese = 0, latin = 0;
  bool afterLetter = false;
  const bool wellFormed = WalkCp932(text, [&](std::size_t at, std::size_t n, bool wide) {
    const bool letter = !wide && IsLatinLetter(static_cast<unsigned char>(text[at]));
    if (wide) {
      const bool beforeLetter = at + n < text.size() && IsLatinLetter(static_cast<unsigned char>(text[at + n]));
      ++(afterLetter || beforeLetter ? latin : japanese);
    }
    afterLetter = letter;
  });
  return wellFormed && japanese >= latin ? TextCharset::Cp932 : TextCharset::Cp1252;
}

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
