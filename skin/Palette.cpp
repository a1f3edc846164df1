#include "skin/Palette.h"

namespace deck::skin {

long ColourTableSize(unsigned long usedColours, int bitsPerPixel) {
  if (usedColours != 0) return usedColours > 0x7fffffffUL ? 0x7fffffffL : static_cast<long>(usedColours);
  if (bitsPerPixel <= 0) return 0;
  if (bitsPerPixel >= 31) return 0x7fffffffL;
  return 1L << bitsPerPixel;
}

}  // namespace deck::skin
