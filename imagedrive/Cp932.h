#pragma once
// Portable UTF-8 -> code page 932 conversion for files written on other systems (a cue
// sheet saved as UTF-8). The table is generated at build time from Microsoft's cp932 as
// Python ships it, so it agrees with the platform's own conversion.

#include <cstddef>
#include <string>
#include <string_view>

namespace deck::emu {

// false when the input is not well-formed UTF-8 or holds a character code page 932 lacks;
// badOffset is then the byte offset of the offending sequence.
bool Utf8To932(std::string_view utf8, std::string& out, std::size_t& badOffset);

// Lead byte of a double-byte character in code page 932.
constexpr bool IsCp932Lead(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

}  // namespace deck::emu
