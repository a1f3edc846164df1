#include <gtest/gtest.h>

#include <set>
#include <string>

#include "player/CommandIds.h"
#include "player/Layout.h"

using namespace deck::player::layout;

namespace {

// Everything must lie on its frame, and within a layout ids and images must not repeat:
// a typo in a coordinate or a copied row shows here before anyone looks at a screen.
TEST(Layout, ButtonsLieOnTheirFrameWithUniqueIdsAndImages) {
  struct Case {
    const char* name;
    std::span<const ButtonLayout> buttons;
    Frame frame;
    size_t count;
  } cases[] = {{"normal", NormalButtons(), kNormalFrame, 19}, {"mini", MiniButtons(), kMiniFrame, 9}};
  std::set<std::string> allStems;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.buttons.size(), c.count);
    std::set<int> ids;
    for (const ButtonLayout& b : c.buttons) {
      SCOPED_TRACE(b.stem);
      EXPECT_TRUE(ids.insert(b.id).second);
      EXPECT_TRUE(allStems.insert(b.stem).second);
      EXPECT_GE(b.x, 0);
      EXPECT_GE(b.y, 0);
      EXPECT_LE(b.x + b.width, c.frame.width);
      EXPECT_LE(b.y + b.height, c.frame.height);
      EXPECT_NE(b.toolTip, 0);
    }
  }
}

TEST(Layout, MenuAndScanButtonsPostTheirNotifications) {
  std::set<unsigned> normal;
  for (const ButtonLayout& b : NormalButtons())
    if (b.notify) normal.insert(b.notify);
  EXPECT_EQ(normal, (std::set<unsigned>{0x57C, 0x586, 0x587, 0x588, 0x589, 0x58A, 0x58B, 0x58C, 0x58D, 0x58E}));
  std::set<unsigned> mini;
  for (const ButtonLayout& b : MiniButtons())
    if (b.notify) mini.insert(b.notify);
  EXPECT_EQ(mini, (std::set<unsigned>{deck::cmd::HelpButton, deck::cmd::TrackSelect}));
}

TEST(Layout, DisplaysAndSpritesLieOnTheFrame) {
  for (const PanelLayout* p : {&NormalDisplay(), &MiniDisplay()}) {
    const Frame& f = p == &NormalDisplay() ? kNormalFrame : kMiniFrame;
    SCOPED_TRACE(p->background);
    EXPECT_LE(p->x + p->width, f.width);
    EXPECT_LE(p->y + p->height, f.height);
    for (const ItemLayout& i : p->items) {
      EXPECT_LT(i.x, p->width);
      EXPECT_LE(i.y + i.fontHeight, p->height);
      EXPECT_EQ(i.text, i.image == nullptr);
    }
  }
  for (const SpriteLayout& s : {kTitleImage, kDisplayModeIndicator, kRepeatIndicator, kIntroIndicator,
                              kPlayOrderIndicator}) {
    SCOPED_TRACE(s.bitmap);
    EXPECT_LE(s.x + s.width, kNormalFrame.width);
    EXPECT_LE(s.y + s.height, kNormalFrame.height);
  }
}

TEST(Layout, TrackAndTimeLabelsAreActiveOnlyWithAudioStates) {
  struct Case {
    const char* status;
    bool active;
  } cases[] = {{"StatusStop", true}, {"StatusPlay", true}, {"StatusPause", true},
               {"StatusNotReady", false}, {"StatusDataDisc", false}, {nullptr, false}};
  for (const auto& c : cases) EXPECT_EQ(LabelsActiveFor(c.status), c.active) << (c.status ? c.status : "null");
}

}  // namespace
