#include <gtest/gtest.h>

#include "skin/FontRule.h"
#include "skin/Palette.h"

using namespace deck::skin;

namespace {

TEST(FontRule, PointSizeForHeight) {
  struct Case {
    int height, dpi, points;
  } cases[] = {
      {14, 96, 10}, {22, 96, 16}, {16, 96, 12}, {15, 96, 11}, {12, 96, 9}, {18, 96, 13},
      {1, 96, 1},   {0, 96, 5},   {-3, 96, 5},  {14, 120, 8},  // 8 pt = 13.3 px, 9 pt = 15 px
      {14, 72, 14}, {1, 144, 5},                                // 1 pt = 2 px at 144 dpi
      {2, 144, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << " px at " << c.dpi << " dpi");
    EXPECT_EQ(PointSizeForHeight(c.height, c.dpi), c.points);
  }
}

TEST(Palette, ColourTableSize) {
  struct Case {
    unsigned long used;
    int bits;
    long size;
    bool fromTable;
  } cases[] = {
      {0, 8, 256, true}, {16, 8, 16, true}, {0, 4, 16, true}, {0, 1, 2, true},
      {0, 24, 1L << 24, false}, {300, 8, 300, false}, {0, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.used << " used, " << c.bits << " bits");
    EXPECT_EQ(ColourTableSize(c.used, c.bits), c.size);
    EXPECT_EQ(PaletteFromColourTable(ColourTableSize(c.used, c.bits)), c.fromTable);
  }
}

}  // namespace
