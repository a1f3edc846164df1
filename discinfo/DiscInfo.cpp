#include "discinfo/DiscInfo.h"

#include "discinfo/TextCodes.h"

namespace deck {

std::string* CdTextFields::FieldFor(std::uint8_t packType) {
  switch (packType) {
    case 0x80: return &title;
    case 0x81: return &performer;
    case 0x82: return &songwriter;
    case 0x83: return &composer;
    case 0x84: return &arranger;
    case 0x85: return &message;
    default: return nullptr;
  }
}

void DiscInfo::Reset() {
  albumTitle.clear();
  albumArtist.clear();
  albumCdText = {};
  tracks.clear();
  cdTextEntries.clear();
  cdTextCharacterCodes = kUndeclaredCharacterCodes;
  normalOrder.clear();
  randomOrder.clear();
  programOrder.clear();
  valid = 0;
  trackCount = 0;
  hasCdText = 0;
}

void DiscInfo::ApplyCdTextBlock(int block) {
  // A field the block lacks keeps what it held: the viewer switching blocks relies on it.
  auto apply = [&](int track, CdTextFields& fields) {
    for (const CdTextEntry& e : cdTextEntries) {
      if (e.block != block || e.track != track) continue;
      if (std::string* f = fields.FieldFor(e.packType)) {
        *f = e.text;
        fields.characterCode = EffectiveCharacterCode(cdTextCharacterCodes[static_cast<std::size_t>(block) & 7], e.doubleByte != 0);
      }
    }
  };
  apply(0, albumCdText);
  for (TrackInfo& t : tracks) {
    if (t.number != 0) apply(t.number, t.cdText);
  }
}

std::string Cp932FromCdText(const CdTextFields& fields, const std::string& field) {
  if (fields.characterCode == kCdTextMsJis) return field;
  return Cp932PlainFromCodePoints(DecodeCdText(field, fields.characterCode));
}

std::string DisplayTitle(const TrackInfo& t) {
  return t.title.empty() ? Cp932FromCdText(t.cdText, t.cdText.title) : t.title;
}
std::string DisplayArtist(const TrackInfo& t) {
  return t.artist.empty() ? Cp932FromCdText(t.cdText, t.cdText.performer) : t.artist;
}
std::string DisplayAlbumTitle(const DiscInfo& d) {
  return d.albumTitle.empty() ? Cp932FromCdText(d.albumCdText, d.albumCdText.title) : d.albumTitle;
}
std::string DisplayAlbumArtist(const DiscInfo& d) {
  return d.albumArtist.empty() ? Cp932FromCdText(d.albumCdText, d.albumCdText.performer) : d.albumArtist;
}

}  // namespace deck
