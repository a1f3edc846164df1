#pragma once
// Text for showing: code page 932 strings and CD-TEXT, each CD-TEXT block in the character
// code its size information declares (a Western block is ISO 8859-1, not Shift-JIS).
// Portable, table driven, so every build of every tool shows the same characters.

#include <cstdint>
#include <string>
#include <string_view>

#include "discinfo/DiscInfo.h"
#include "platform/TextCodec.h"

namespace deck {

struct DiscInfo;

// The code a block's texts are read in: the declared one, or for an undeclared block MS-JIS
// when its packs are double-byte and ISO 8859-1 otherwise.
std::uint8_t EffectiveCharacterCode(std::uint8_t declared, bool doubleByte);

// Every byte that does not decode (a lead byte without its trail byte, a byte ASCII lacks,
// a double-byte character of a code without a table here) becomes U+FFFD, one per byte or
// character, and the rest goes on.
std::u32string DecodeCdText(std::string_view bytes, std::uint8_t characterCode);

// The texts the player shows, as characters: the user's titles (code page 932), or where
// they are empty the CD-TEXT in its block's character code.
std::u32string ShownTitle(const TrackInfo& t);
std::u32string ShownArtist(const TrackInfo& t);
std::u32string ShownAlbumTitle(const DiscInfo& d);
std::u32string ShownAlbumArtist(const DiscInfo& d);

// The text of an entry of the disc's CD-TEXT, read in its block's code.
std::u32string DecodeCdTextOf(const DiscInfo& disc, int block, bool doubleByte, std::string_view bytes);

// Genre entries (87h) start with a two-byte genre code, then the text.
struct CdTextGenre {
  bool hasCode = false;
  std::uint16_t code = 0;
  std::string_view text;
};
CdTextGenre SplitGenre(std::string_view bytes);

}  // namespace deck
