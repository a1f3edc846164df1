#include <gtest/gtest.h>

#include <climits>

#include "skin/BarGeometry.h"

using deck::skin::BarGeometry;

namespace {

// The player's bar: 137 × 10 with a 10 × 10 thumb.
BarGeometry PlayerBar(int min, int max) {
  BarGeometry g = BarGeometry::ForLengths(10, 137);
  g.SetRange(min, max);
  return g;
}

TEST(BarGeometry, LengthsGiveHalfThumbAndSpan) {
  struct Case {
    int thumb, bar, half, span;
  } cases[] = {
      {10, 137, 5, 127},  // the player's bitmaps
      {9, 137, 4, 127},   // odd thumb loses a pixel of travel
      {1, 10, 0, 8},
      {10, 10, 5, 0},
      {12, 10, 6, 0},  // thumb longer than the bar
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.thumb << " on " << c.bar);
    BarGeometry g = BarGeometry::ForLengths(c.thumb, c.bar);
    EXPECT_EQ(g.halfThumb, c.half);
    EXPECT_EQ(g.span, c.span);
    EXPECT_EQ(g.minimum, 0);
    EXPECT_EQ(g.maximum, 100);
  }
}

TEST(BarGeometry, ValueToThumbLeftEdge) {
  struct Case {
    int min, max, value, leftEdge;
  } cases[] = {
      {0, 100, 0, 0},       {0, 100, 100, 127}, {0, 100, 50, 63},  // 63.5 truncated
      {0, 100, 101, 127},   {0, 100, -1, 0},    {0, 100, INT_MAX, 127},
      {0, 100, INT_MIN, 0}, {100, 0, 100, 0},   {100, 0, 0, 127},  // backwards bar
      {100, 0, 25, 95},                                             // 75 × 127 / 100 = 95.25
      {-50, 50, 0, 63},     {0, 0, 7, 0},                           // empty range
      // a CD track of 74 minutes: the product needs 64 bits
      {0, 333000, 333000, 127}, {0, INT_MAX, INT_MAX / 2, 63},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " value " << c.value);
    BarGeometry g = PlayerBar(c.min, c.max);
    EXPECT_EQ(g.PixelFromValue(c.value) - g.halfThumb, c.leftEdge);
  }
}

TEST(BarGeometry, PixelToValue) {
  struct Case {
    int min, max, pixel, value;
  } cases[] = {
      {0, 100, 5, 0},        {0, 100, 132, 100}, {0, 100, 68, 49},  // 63 × 100 / 127 = 49.6
      {100, 0, 5, 100},      {100, 0, 132, 0},   {100, 0, 68, 51},  // falls toward the right
      {-50, 50, 5, -50},     {-50, 50, 132, 50}, {0, 333000, 132, 333000},
      {INT_MIN, INT_MAX, 132, INT_MAX},  {INT_MIN, INT_MAX, 5, INT_MIN},
      {42, 42, 100, 42},                           // empty range reports its value
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " pixel " << c.pixel);
    EXPECT_EQ(PlayerBar(c.min, c.max).ValueFromPixel(c.pixel), c.value);
  }
}

TEST(BarGeometry, ZeroSpanNeverDivides) {
  BarGeometry g = BarGeometry::ForLengths(10, 10);
  g.SetRange(3, 9);
  EXPECT_EQ(g.PixelFromValue(9), 5);
  EXPECT_EQ(g.ValueFromPixel(5), 3);
  EXPECT_EQ(g.Clamp(-20), 5);
  EXPECT_EQ(g.Clamp(20), 5);
}

}  // namespace
