#pragma once
// Device and file names compared the way the platform does.

#include <cstddef>
#include <string>

namespace deck::emu {

// Folds a code page 932 path for comparison: ASCII letters upper-cased, '/' read as '\',
// double-byte characters (whose trail byte may look like a letter or '\') left alone.
std::string FoldPath(const std::string& path);
// Splits at the last '\' that is not the trail byte of a double-byte character.
std::size_t LastSeparator(const std::string& path);

}  // namespace deck::emu
