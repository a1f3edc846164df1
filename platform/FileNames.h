#pragma once
// The character code of file names on one side of the seam, and the few things the
// portable code does with names in either code: code page 932 bytes (the Win32 side and
// the emulated machine), or UTF-8 (the host's own files, for the native tools).

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Cp932LeadByte.h"

namespace deck {

enum class NameCode { Cp932, Utf8 };

// A name given in UTF-8, in the given code; false when code page 932 cannot hold it.
bool NameFromUtf8(NameCode code, std::string_view utf8, std::string& name);
// A name as characters, and back; false when code page 932 lacks one of them (nothing is
// put in its place: a name with a stand-in would open another file).
std::u32string DecodeName(NameCode code, std::string_view name);
bool EncodeName(NameCode code, std::u32string_view text, std::string& name);

// The bytes of the character at `at`: a code page 932 lead byte takes its trail byte
// along (which may be '\', '.' or a letter). In UTF-8 every byte of a character beyond
// ASCII is 80h or more, so one byte at a time never mistakes one for a separator.
inline std::size_t NameCharBytes(NameCode code, std::string_view s, std::size_t at) {
  return code == NameCode::Cp932 && IsCp932LeadByte(static_cast<unsigned char>(s[at])) && at + 1 < s.size() ? 2 : 1;
}

// The last '\' or '/' of a path; in code page 932 a trail byte that looks like one is not.
std::size_t LastSeparator(NameCode code, std::string_view path);

}  // namespace deck
