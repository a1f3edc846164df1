#pragma once
// Both directions of code page 932, generated at build time from one codec
// (platform/tables/make_cp932_tables.py). Only the text codec reads them.

#include <cstddef>
#include <cstdint>

namespace deck::cp932 {

inline constexpr int kLeadCount = 60;                // 81h..9Fh, then E0h..FCh
inline constexpr int kTrailFirst = 0x40, kTrailLast = 0xFC;
inline constexpr int kTrailCount = kTrailLast - kTrailFirst + 1;

// Code page 932 -> UTF-16; 0 where the codec gives no character.
extern const std::uint16_t kSingle[256];
extern const std::uint16_t kDouble[kLeadCount][kTrailCount];

// UTF-16 -> code page 932 (one or two bytes, big-endian), sorted by the character; every
// character the codec can write, as the platform's conversion writes it.
extern const std::uint16_t kFromUnicode[][2];
extern const std::size_t kFromUnicodeCount;

// Characters code page 932 lacks with their nearest plain form it has ("e" for "é"),
// sorted by the character; the bytes end with a NUL.
struct PlainForm {
  std::uint16_t character;
  char bytes[8];
};
extern const PlainForm kPlainForms[];
extern const std::size_t kPlainFormCount;

}  // namespace deck::cp932
