#include "discinfo/DiscInfo.h"

#include <gtest/gtest.h>

namespace deck {
namespace {

TEST(DiscInfo, ResetKeepsEndOfDiscAndBlocks) {
  DiscInfo d;
  d.albumTitle = "x";
  d.endOfDisc = 1234;
  d.cdTextBlocks = 3;
  d.tracks.push_back({});
  d.valid = d.trackCount = d.hasCdText = 1;
  d.Reset();
  EXPECT_TRUE(d.albumTitle.empty());
  EXPECT_TRUE(d.tracks.empty());
  EXPECT_EQ(d.valid + d.trackCount + d.hasCdText, 0);
  EXPECT_EQ(d.endOfDisc, 1234);
  EXPECT_EQ(d.cdTextBlocks, 3);
}

}  // namespace
}  // namespace deck
