#pragma once
// Point size of a display font: the largest whole size whose pixel height at the screen's
// vertical resolution fits the item's height.

namespace deck::skin {

// n × dpi ÷ 72 rounded to the nearest pixel, as the platform converts points.
int PixelsForPoints(int points, int dpi);

// Largest n ≥ 1 with PixelsForPoints(n, dpi) ≤ heightPixels; 5 when even 1 point is too
// high.
int PointSizeForHeight(int heightPixels, int dpi);

}  // namespace deck::skin
