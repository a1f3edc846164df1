#pragma once
// Thumb position of the position bar: pixels of the thumb's centre against values.

#include <cstdint>

namespace deck::skin {

struct BarGeometry {
  int halfThumb = 0;  // smallest thumb centre
  int span = 0;       // pixels the centre travels: halfThumb .. halfThumb + span
  int minimum = 0;
  int maximum = 0;
  int64_t rangeSize = 0;  // |maximum - minimum|, which needs 33 bits for a full int range
  int direction = 0;  // 1 rising, 0 empty range, -1 falling

  // From the thumb's and the bar's length along the bar. An odd thumb loses one pixel of
  // travel so the centre stays on whole pixels at both ends.
  static BarGeometry ForLengths(int thumbLength, int barLength);

  void SetRange(int minimum, int maximum);

  int Clamp(int pixel) const;
  // Both with 64-bit products and truncation toward zero. An empty range puts the thumb
  // at the near end; an empty range or a thumb as long as the bar reports the minimum.
  int PixelFromValue(int value) const;
  int ValueFromPixel(int pixel) const;
};

}  // namespace deck::skin
