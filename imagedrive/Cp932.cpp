#include "imagedrive/Cp932.h"

#include <algorithm>
#include <cstdint>

#include "platform/Cp932LeadByte.h"
#include "platform/TextCodec.h"

namespace deck::emu {

namespace {

bool IsLatinLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The plain ISO 8859-1 form of the typographic punctuation rippers write (curly quotes,
// dashes, ellipsis), or nullptr: a title keeps its accents in a Latin-1 block for these.
const char* PlainLatin1(char32_t cp) {
  switch (cp) {
    case 0x2018: case 0x2019: case 0x201A: return "'";
    case 0x201C: case 0x201D: case 0x201E: return "\"";
    case 0x2013: case 0x2014: return "-";
    case 0x2026: return "...";
    default: return nullptr;
  }
}

}  // namespace

bool Utf8ToLatin1(std::string_view utf8, std::string& out) {
  out.clear();
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t cp = 0;
    const std::size_t n = DecodeUtf8At(utf8, at, cp);
    if (n == 0) return false;
    if (cp <= 0xFF) {
      out.push_back(static_cast<char>(cp));
    } else if (const char* plain = PlainLatin1(cp)) {
      out.append(plain);
    } else {
      return false;
    }
    at += n;
  }
  return true;
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const char32_t cp = Cp1252Char(c);
    AppendUtf8(out, cp ? cp : kReplacementCharacter);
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
    const char* plain = PlainLatin1(Cp1252Char(c));
    out.append(plain ? plain : "?");
  }
  return out;
}

bool Utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string& out) {
  out.clear();
  if (bytes.size() % 2 != 0) return false;
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto a = static_cast<unsigned char>(bytes[2 * i]), b = static_cast<unsigned char>(bytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
  }
  std::u32string text;
  if (!DecodeUtf16(units, text)) return false;
  out = Utf8FromCodePoints(text);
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
    if (t < 0x40 || t == 0x7F || t > 0xFC || !IsCp932Pair(c, t)) return false;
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
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t cp = 0;
    const std::size_t n = DecodeUtf8At(utf8, at, cp);
    if (n == 0 || !AppendCp932(out, cp)) {
      badOffset = at;
      return false;
    }
    at += n;
  }
  return true;
}

}  // namespace deck::emu
