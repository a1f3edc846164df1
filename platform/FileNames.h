#pragma once
// The character code of file names on one side of the seam, and the few things the
// portable code does with names in either code: code page 932 bytes (the Win32 side and
// the emulated machine), or UTF-8 (the host's own files, for the native tools).

#include <cstddef>
#include <string>
#include <string_view>

namespace deck {

enum class NameCode { Cp932, Utf8 };

// A name given in UTF-8, in the given code; false when code page 932 cannot hold it.
bool NameFromUtf8(NameCode code, std::string_view utf8, std::string& name);

// The last '\' or '/' of a path; in code page 932 a trail byte that looks like one is not.
std::size_t LastSeparator(NameCode code, std::string_view path);

}  // namespace deck
