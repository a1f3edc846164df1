#pragma once
// The description of the disc in the current drive: its tracks, the user's titles, the
// disc's CD-TEXT and the three play orders. All strings are code page 932 bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "cdrom/CdText.h"
#include "cdrom/CdTypes.h"

namespace deck {

using PlayList = std::vector<std::int32_t>;

struct CdTextFields {
  std::string title;       // 0x80
  std::string performer;   // 0x81
  std::string songwriter;  // 0x82
  std::string composer;    // 0x83
  std::string arranger;    // 0x84
  std::string message;     // 0x85
  bool operator==(const CdTextFields&) const = default;
  // The field of a pack type 0x80..0x85; nullptr for any other type.
  std::string* FieldFor(std::uint8_t packType);
};

struct TrackInfo {
  int kind = 0;
  int number = 0;
  std::uint8_t controlAdr = 0;
  std::int32_t start = 0;
  std::int32_t length = 0;
  std::string title;
  std::string artist;
  CdTextFields cdText;
  bool operator==(const TrackInfo&) const = default;

  bool IsDataTrack() const { return (controlAdr & 0x04) != 0; }
  bool IsPlayable() const { return !IsDataTrack() && kind == 1; }
};

struct DiscInfo {
  std::string albumTitle;
  std::string albumArtist;
  int valid = 0;
  int trackCount = 0;
  std::int32_t endOfDisc = 0;
  int hasCdText = 0;
  int cdTextBlocks = 0;
  std::vector<TrackInfo> tracks;
  std::vector<CdTextEntry> cdTextEntries;
  CdTextFields albumCdText;
  PlayList normalOrder;
  PlayList randomOrder;
  PlayList programOrder;
  // The character code each block's size information declares (0xFF: none seen); only
  // for showing the texts, which are kept as the disc's bytes.
  CdTextCharacterCodes cdTextCharacterCodes = kUndeclaredCharacterCodes;
  bool operator==(const DiscInfo&) const = default;

  // Empties everything but endOfDisc and cdTextBlocks; the character codes go with the
  // entries.
  void Reset();
  void ApplyCdTextBlock(int block);
};

// Text rules: the user's title wins, the CD-TEXT shows through where it is empty.
const std::string& DisplayTitle(const TrackInfo& t);
const std::string& DisplayArtist(const TrackInfo& t);
const std::string& DisplayAlbumTitle(const DiscInfo& d);
const std::string& DisplayAlbumArtist(const DiscInfo& d);

}  // namespace deck
