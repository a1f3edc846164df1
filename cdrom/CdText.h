#pragma once
// CD-TEXT packs (READ TOC format 5) decoded into texts. The bytes are kept as stored on
// the disc; how they are shown is the disc information's business.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "cdrom/CdTypes.h"
#include "discinfo/DiscInfo.h"

namespace deck {

inline constexpr std::size_t kCdTextPackSize = 18;

// Genre texts (87h) of the album start with a two-byte genre code, kept in the entry's
// text ahead of the words.
inline constexpr std::uint8_t kCdTextGenre = 0x87;

struct CdTextResult {
  std::vector<CdTextEntry> entries;
  std::uint32_t blockMask = 0;  // bit n: a pack of block n was seen
  CdTextCharacterCodes characterCodes = kUndeclaredCharacterCodes;
};

// Decodes whole packs (18 bytes each) laid one after another; a trailing partial pack is
// ignored. Replaces out's contents.
void DecodeCdTextPacks(std::span<const std::uint8_t> packs, CdTextResult& out);

// A whole READ TOC format 5 reply: 4-byte header, then the packs; the number of packs is
// taken from the header's length, bounded by the bytes returned.
void ParseCdTextReply(std::span<const std::uint8_t> reply, std::size_t returned, CdTextResult& out);

}  // namespace deck
