#include "discinfo/TextCodes.h"

#include <unordered_map>

#include "discinfo/DiscInfo.h"
#include "platform/Cp932LeadByte.h"

namespace deck {

namespace {

constexpr std::uint8_t kTrailFirst = 0x40, kTrailLast = 0xFC;

int LeadIndex(unsigned char c) { return c <= 0x9F ? c - 0x81 : c - 0xE0 + (0x9F - 0x81 + 1); }

void DecodeAsciiOr(std::string_view bytes, std::u32string& out, bool pairs) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      out.push_back(c);
      continue;
    }
    // A double-byte character of a code without a table here is one unknown character.
    if (pairs && i + 1 < bytes.size()) ++i;
    out.push_back(kReplacementCharacter);
  }
}

}  // namespace

std::uint8_t EffectiveCharacterCode(std::uint8_t declared, bool doubleByte) {
  if (declared != kCdTextUndeclared) return declared;
  return doubleByte ? kCdTextMsJis : kCdTextIso8859_1;
}

std::u32string DecodeCp932(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (IsCp932LeadByte(c) && i + 1 < bytes.size()) {
      const auto t = static_cast<unsigned char>(bytes[i + 1]);
      const std::uint16_t u = t >= kTrailFirst && t <= kTrailLast ? cp932::kDouble[LeadIndex(c)][t - kTrailFirst] : 0;
      if (u != 0) {
        out.push_back(u);
        ++i;
        continue;
      }
    }
    // A lead byte without a valid trail byte: the trail byte is read again on its own,
    // so an ASCII character after a broken lead byte is not lost.
    const std::uint16_t u = IsCp932LeadByte(c) ? 0 : cp932::kSingle[c];
    out.push_back(u != 0 || c == 0 ? char32_t{u} : kReplacementCharacter);
  }
  return out;
}

std::u32string DecodeCdText(std::string_view bytes, std::uint8_t characterCode) {
  std::u32string out;
  switch (characterCode) {
    case kCdTextIso8859_1:
      out.reserve(bytes.size());
      for (char c : bytes) out.push_back(static_cast<unsigned char>(c));
      return out;
    case kCdTextMsJis:
      return DecodeCp932(bytes);
    case kCdTextKorean:
    case kCdTextMandarin:
      DecodeAsciiOr(bytes, out, true);
      return out;
    default:  // ASCII, and codes reserved for the future: only what every code shares
      DecodeAsciiOr(bytes, out, false);
      return out;
  }
}

std::u32string DecodeCdTextOf(const DiscInfo& disc, int block, bool doubleByte, std::string_view bytes) {
  const std::uint8_t declared = disc.cdTextCharacterCodes[static_cast<std::size_t>(block) & 7];
  return DecodeCdText(bytes, EffectiveCharacterCode(declared, doubleByte));
}

std::string Utf8FromCodePoints(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementCharacter;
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
  return out;
}

std::u16string Utf16FromCodePoints(std::u32string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementCharacter;
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string Cp932FromCodePoints(std::u32string_view text) {
  // The reverse of the decoding table, made once. Where several byte pairs decode to one
  // character (the NEC and IBM extensions repeat some), the first in code order is the
  // one the platform's conversion writes.
  static const std::unordered_map<char32_t, std::uint16_t> reverse = [] {
    std::unordered_map<char32_t, std::uint16_t> m;
    for (int c = 0x80; c < 0x100; ++c) {
      if (cp932::kSingle[c] != 0) m.emplace(cp932::kSingle[c], static_cast<std::uint16_t>(c));
    }
    for (int lead = 0; lead < 60; ++lead) {
      const int leadByte = lead < 0x1F ? 0x81 + lead : 0xE0 + lead - 0x1F;
      for (int t = 0; t <= kTrailLast - kTrailFirst; ++t) {
        if (const std::uint16_t u = cp932::kDouble[lead][t]; u != 0) {
          m.emplace(u, static_cast<std::uint16_t>(leadByte << 8 | (t + kTrailFirst)));
        }
      }
    }
    return m;
  }();
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    const auto it = reverse.find(c);
    if (it == reverse.end()) {
      out += '?';
    } else {
      if (it->second > 0xFF) out += static_cast<char>(it->second >> 8);
      out += static_cast<char>(it->second & 0xFF);
    }
  }
  return out;
}

CdTextGenre SplitGenre(std::string_view bytes) {
  if (bytes.size() < 2) return {.text = bytes};
  return {.hasCode = true,
          .code = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[0]) << 8 |
                                             static_cast<unsigned char>(bytes[1])),
          .text = bytes.substr(2)};
}

}  // namespace deck
