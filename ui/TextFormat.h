#pragma once
// Texts the dialogs and the player compose: printf over code page 932 bytes, and the
// number texts of the dialogs (decimal with "," between groups of three digits).

#include <cstdint>
#include <string>

namespace deck {

// printf over code page 932 text is safe: no trail byte of a double-byte character is '%'.
std::string Format(const char* format, ...);

std::string NumberText(std::uint64_t value);

}  // namespace deck
