#pragma once
// How many entries of a bitmap's colour table a palette is built from.

namespace deck::skin {

// The header's count of used colours, or 2 to the power of the bits per pixel when that
// count is 0 (and more than 256 for true-colour bitmaps, which take a halftone palette).
long ColourTableSize(unsigned long usedColours, int bitsPerPixel);

inline bool PaletteFromColourTable(long colours) { return colours > 0 && colours <= 256; }

}  // namespace deck::skin
