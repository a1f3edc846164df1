#include "discinfo/DiscInfo.h"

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
      if (std::string* f = fields.FieldFor(e.packType)) *f = e.text;
    }
  };
  apply(0, albumCdText);
  for (TrackInfo& t : tracks) {
    if (t.number != 0) apply(t.number, t.cdText);
  }
}

const std::string& DisplayTitle(const TrackInfo& t) { return t.title.empty() ? t.cdText.title : t.title; }
const std::string& DisplayArtist(const TrackInfo& t) { return t.artist.empty() ? t.cdText.performer : t.artist; }
const std::string& DisplayAlbumTitle(const DiscInfo& d) {
  return d.albumTitle.empty() ? d.albumCdText.title : d.albumTitle;
}
const std::string& DisplayAlbumArtist(const DiscInfo& d) {
  return d.albumArtist.empty() ? d.albumCdText.performer : d.albumArtist;
}

}  // namespace deck
