#include "discinfo/TextCodes.h"

#include "discinfo/DiscInfo.h"

namespace deck {

namespace {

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

namespace {
std::u32string Shown(const std::string& user, const CdTextFields& fields, const std::string& field) {
  return user.empty() ? DecodeCdText(field, fields.characterCode) : DecodeCp932(user);
}
}  // namespace

std::u32string ShownTitle(const TrackInfo& t) { return Shown(t.title, t.cdText, t.cdText.title); }
std::u32string ShownArtist(const TrackInfo& t) { return Shown(t.artist, t.cdText, t.cdText.performer); }
std::u32string ShownAlbumTitle(const DiscInfo& d) { return Shown(d.albumTitle, d.albumCdText, d.albumCdText.title); }
std::u32string ShownAlbumArtist(const DiscInfo& d) {
  return Shown(d.albumArtist, d.albumCdText, d.albumCdText.performer);
}

CdTextGenre SplitGenre(std::string_view bytes) {
  if (bytes.size() < 2) return {.text = bytes};
  return {.hasCode = true,
          .code = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[0]) << 8 |
                                             static_cast<unsigned char>(bytes[1])),
          .text = bytes.substr(2)};
}

}  // namespace deck
