#pragma once
// The description of the disc in the current drive: its tracks, the user's titles, the
// disc's CD-TEXT and the three play orders. All strings are code page 932 bytes.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace deck {

using PlayList = std::vector<std::int32_t>;

// Character codes of the size information (pack 8Fh, first byte of its first pack).
inline constexpr std::uint8_t kCdTextIso8859_1 = 0x00;
inline constexpr std::uint8_t kCdTextAscii = 0x01;
inline constexpr std::uint8_t kCdTextMsJis = 0x80;
inline constexpr std::uint8_t kCdTextKorean = 0x81;
inline constexpr std::uint8_t kCdTextMandarin = 0x82;
inline constexpr std::uint8_t kCdTextUndeclared = 0xFF;  // a block without size information

using CdTextCharacterCodes = std::array<std::uint8_t, 8>;  // per block 0..7
inline constexpr CdTextCharacterCodes kUndeclaredCharacterCodes = {
    kCdTextUndeclared, kCdTextUndeclared, kCdTextUndeclared, kCdTextUndeclared,
    kCdTextUndeclared, kCdTextUndeclared, kCdTextUndeclared, kCdTextUndeclared};

// One decoded CD-TEXT string.
struct CdTextEntry {
  std::uint8_t packType = 0;
  std::uint8_t track = 0;  // 0 = the album
  std::uint8_t block = 0;  // 0..7
  int doubleByte = 0;
  std::string text;  // code page 932 bytes as on the disc
  bool operator==(const CdTextEntry&) const = default;
};

struct CdTextFields {
  std::string title;       // 0x80
  std::string performer;   // 0x81
  std::string songwriter;  // 0x82
  std::string composer;    // 0x83
  std::string arranger;    // 0x84
  std::string message;     // 0x85
  // The character code of the block the texts came from.
  std::uint8_t characterCode = kCdTextMsJis;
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

// Text rules: the user's title wins, the CD-TEXT shows through where it is empty. As code
// page 932 bytes: a CD-TEXT block in another code with its characters in their nearest
// plain forms where code page 932 lacks them.
std::string DisplayTitle(const TrackInfo& t);
std::string DisplayArtist(const TrackInfo& t);
std::string DisplayAlbumTitle(const DiscInfo& d);
std::string DisplayAlbumArtist(const DiscInfo& d);
// A CD-TEXT field as the title database keeps titles: code page 932, as above.
std::string Cp932FromCdText(const CdTextFields& fields, const std::string& field);

}  // namespace deck
