#pragma once
// CD-TEXT packs (READ TOC format 5) decoded into texts. The bytes are kept as stored on
// the disc; how they are shown is the disc information's business.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "cdrom/CdTypes.h"

namespace deck {

inline constexpr std::size_t kCdTextPackSize = 18;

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
