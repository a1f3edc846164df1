#include "skin/BarGeometry.h"

namespace deck::skin {

BarGeometry BarGeometry::ForLengths(int thumbLength, int barLength) {
  BarGeometry g;
  g.halfThumb = thumbLength;
  g.span = barLength - thumbLength;
  if (thumbLength % 2 != 0) g.span -= 1;
  g.halfThumb /= 2;
  if (g.span < 0) g.span = 0;
  g.SetRange(0, 100);
  return g;
}

void BarGeometry::SetRange(int min, int max) {
  minimum = min;
  maximum = max;
  if (min <= max) {
    direction = min == max ? 0 : 1;
    rangeSize = int64_t{max} - min;
  } else {
    direction = -1;
    rangeSize = int64_t{min} - max;
  }
}

int BarGeometry::Clamp(int pixel) const {
  if (pixel < halfThumb) return halfThumb;
  if (pixel > halfThumb + span) return halfThumb + span;
  return pixel;
}

int BarGeometry::PixelFromValue(int value) const {
  if (rangeSize == 0) return halfThumb;
  int64_t p = (int64_t{value} - minimum) * direction * span / rangeSize + halfThumb;
  if (p < halfThumb) return halfThumb;
  if (p > int64_t{halfThumb} + span) return halfThumb + span;
  return static_cast<int>(p);
}

int BarGeometry::ValueFromPixel(int pixel) const {
  if (span == 0 || rangeSize == 0) return minimum;
  int64_t v = direction * ((int64_t{pixel} - halfThumb) * rangeSize / span + int64_t{direction} * minimum);
  return static_cast<int>(v);
}

}  // namespace deck::skin
