#pragma once
// Strings are code page 932 bytes everywhere; a '\\' or '.' after one of these lead bytes
// is the second half of a character, never a separator.

namespace deck {

constexpr bool IsCp932LeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace deck
