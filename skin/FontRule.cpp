#include "skin/FontRule.h"

#include <cstdint>

namespace deck::skin {

int PixelsForPoints(int points, int dpi) {
  int64_t num = int64_t{points} * dpi;
  // Half away from zero, like the platform's MulDiv.
  return static_cast<int>(num >= 0 ? (num + 36) / 72 : (num - 36) / 72);
}

int PointSizeForHeight(int heightPixels, int dpi) {
  if (dpi <= 0 || PixelsForPoints(1, dpi) > heightPixels) return 5;
  // Start from the estimate and walk to the exact answer; the rounding moves it by one at most.
  int n = static_cast<int>(int64_t{heightPixels} * 72 / dpi);
  if (n < 1) n = 1;
  while (PixelsForPoints(n + 1, dpi) <= heightPixels) ++n;
  while (n > 1 && PixelsForPoints(n, dpi) > heightPixels) --n;
  return n;
}

}  // namespace deck::skin
