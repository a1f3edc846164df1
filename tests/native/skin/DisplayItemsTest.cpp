#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skin/DisplayItems.h"

using namespace deck::skin;

namespace {

// Texts are 10 pixels per byte and 14 high; images are 20 × 10 unless named "missing".
class FakeCanvas : public PanelCanvas {
 public:
  struct Drawn {
    std::string text;
    int x, y;
  };
  std::vector<Rect> erased, repainted;
  std::vector<Drawn> texts;
  std::vector<Rect> images;

  std::optional<Size> MeasureText(const std::string& t, uintptr_t) override {
    return Size{10 * static_cast<int>(t.size()), 14};
  }
  std::optional<Size> MeasureImage(const std::string& name) override {
    if (name == "missing") return std::nullopt;
    return Size{20, 10};
  }
  void Erase(const Rect& r) override { erased.push_back(r); }
  void DrawText(const std::string& t, uintptr_t, uint32_t, int x, int y) override { texts.push_back({t, x, y}); }
  bool DrawImage(const std::string& name, const Rect& r, bool draw) override {
    if (name == "missing") return false;
    if (draw) images.push_back(r);
    return true;
  }
  void Repaint(const Rect& r) override { repainted.push_back(r); }
  void Clear() {
    erased.clear();
    repainted.clear();
    texts.clear();
    images.clear();
  }
};

struct Panel : testing::Test {
  FakeCanvas canvas;
  DisplayItems items{canvas, 216, 98};

  int AddLine(int x, int y, const std::string& text) {
    return items.AddItem({.kind = ItemKind::Text, .text = text, .wrap = true, .originX = x, .originY = y});
  }
};

TEST_F(Panel, AddMeasuresWithoutDrawing) {
  int i = AddLine(3, 20, "abc");
  ASSERT_EQ(i, 0);
  EXPECT_EQ(items.item(i)->rect, (Rect{3, 20, 33, 34}));
  EXPECT_EQ(items.item(i)->drawnRect, items.item(i)->rect);
  EXPECT_TRUE(canvas.texts.empty());
  EXPECT_TRUE(canvas.repainted.empty());
  EXPECT_EQ(items.AddItem({.kind = ItemKind::Image, .text = "missing"}), -1);
  EXPECT_EQ(items.count(), 1);
}

TEST_F(Panel, TooWideWhenAsWideOrAsHighAsThePanel) {
  int i = AddLine(3, 0, "");
  struct Case {
    size_t bytes;
    bool tooWide;
  } cases[] = {{0, false}, {21, false}, {22, true}, {30, true}};  // 210, 220 and 300 pixels
  for (const auto& c : cases) {
    bool tooWide = !c.tooWide;
    ASSERT_TRUE(items.SetItemText(i, std::string(c.bytes, 'x'), &tooWide));
    EXPECT_EQ(tooWide, c.tooWide) << c.bytes;
  }
  DisplayItems low{canvas, 216, 14};
  int j = low.AddItem({.kind = ItemKind::Text, .text = "x"});
  bool tooWide = false;
  low.SetItemText(j, "short", &tooWide);
  EXPECT_TRUE(tooWide);  // as high as the panel
}

TEST_F(Panel, MoveErasesOldDrawsNewAndRepaintsBoth) {
  int i = items.AddItem({.kind = ItemKind::Text, .text = "abcd", .originX = 3, .originY = 0});  // 3..43
  items.MoveItem(i, -2, 0);
  ASSERT_EQ(canvas.erased.size(), 1u);
  EXPECT_EQ(canvas.erased[0], (Rect{3, 0, 43, 14}));
  ASSERT_EQ(canvas.texts.size(), 1u);
  EXPECT_EQ(canvas.texts[0].x, 1);
  // the new place, then the strip of the old one it no longer covers
  EXPECT_EQ(canvas.repainted, (std::vector<Rect>{{1, 0, 41, 14}, {41, 0, 43, 14}}));

  canvas.Clear();
  items.MoveItem(i, 0, 0);
  EXPECT_EQ(canvas.repainted, (std::vector<Rect>{{1, 0, 41, 14}}));
}

TEST_F(Panel, ShortTextStopsScrollingAndReturnsToOrigin) {
  int i = AddLine(3, 20, std::string(30, 'x'));
  for (int step = 0; step < 10; ++step) items.MoveItem(i, -2, 0);
  EXPECT_EQ(items.item(i)->rect.left, -17);
  bool tooWide = true;
  items.SetItemText(i, "short", &tooWide);
  EXPECT_FALSE(tooWide);
  canvas.Clear();
  items.MoveItem(i, 0, 0);
  EXPECT_EQ(canvas.erased[0].left, -17);  // the old scrolled picture goes away
  ASSERT_EQ(canvas.texts.size(), 1u);
  EXPECT_EQ(canvas.texts[0].x, 3);
}

TEST_F(Panel, MarqueeFollowsItselfHalfAPanelBehindWithoutAJump) {
  // 300 pixels on 216: the second copy comes once the right end is under 108 from the left.
  int i = AddLine(0, 20, std::string(30, 'x'));
  int left = 0;
  bool secondSeen = false;
  for (int step = 1; step <= 200; ++step) {
    canvas.Clear();
    items.MoveItem(i, -2, 0);
    left -= 2;
    const DisplayItem& it = *items.item(i);
    int right = left + 300;
    if (right <= 0) {
      // first copy gone: the second one, 108 behind, is the item now
      left = right + 108;
      secondSeen = false;
    }
    SCOPED_TRACE(step);
    EXPECT_EQ(it.rect.left, left);
    EXPECT_EQ(it.rect.width(), 300);
    bool second = right < 108;
    ASSERT_EQ(canvas.texts.size(), second ? 2u : 1u);
    if (second) {
      EXPECT_EQ(canvas.texts[1].x, right + 108);
      EXPECT_EQ(it.drawnRect.right, it.drawnRect.left + 600 + 108);
      secondSeen = true;
    }
    EXPECT_FALSE(secondSeen && !second && right < 108);
    // Repaints stay on the panel, and the part of the new picture on it is among them.
    const Rect panel{0, 0, 216, 98};
    ASSERT_FALSE(canvas.repainted.empty());
    EXPECT_EQ(canvas.repainted[0], Intersect(it.drawnRect, panel));
    for (const Rect& r : canvas.repainted) {
      EXPECT_FALSE(r.empty());
      EXPECT_EQ(Intersect(r, panel), r);
    }
  }
}

TEST_F(Panel, SecondCopyAppearsAtTheRightStep) {
  int i = AddLine(0, 20, std::string(30, 'x'));
  struct Case {
    int moveTo;  // left edge after the move
    size_t copies;
    int newLeft;
  } cases[] = {
      {-192, 1, -192},  // right end at 108: not yet
      {-194, 2, -194},  // 106
      {-300, 2, 108},   // right end at 0: the second copy takes over
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moveTo);
    items.HomeItem(i);
    canvas.Clear();
    items.MoveItem(i, c.moveTo, 0);
    EXPECT_EQ(canvas.texts.size(), c.copies);
    EXPECT_EQ(items.item(i)->rect.left, c.newLeft);
  }
}

TEST_F(Panel, HideRestoresBackgroundAndShowDrawsAtCurrentPlace) {
  int i = items.AddItem({.kind = ItemKind::Image, .text = "img", .originX = 35, .originY = 71});
  items.MoveItem(i, 0, 0);
  canvas.Clear();
  EXPECT_TRUE(items.ShowItem(i, false));
  EXPECT_EQ(canvas.erased, (std::vector<Rect>{{35, 71, 55, 81}}));
  EXPECT_TRUE(canvas.images.empty());
  EXPECT_EQ(canvas.repainted, (std::vector<Rect>{{35, 71, 55, 81}}));

  canvas.Clear();
  EXPECT_FALSE(items.ShowItem(i, false));  // no change, nothing touched
  EXPECT_TRUE(canvas.erased.empty());

  EXPECT_FALSE(items.ShowItem(i, true));
  EXPECT_EQ(canvas.images, (std::vector<Rect>{{35, 71, 55, 81}}));
}

TEST_F(Panel, UnloadableImageLeavesTheScreenAlone) {
  int i = items.AddItem({.kind = ItemKind::Image, .text = "img", .originX = 1, .originY = 1});
  ASSERT_FALSE(items.SetItemImage(i, "missing"));
  items.MoveItem(i, 0, 0);
  EXPECT_TRUE(canvas.repainted.empty());
}

TEST_F(Panel, KindsAndIndicesAreChecked) {
  int text = AddLine(0, 0, "a");
  int image = items.AddItem({.kind = ItemKind::Image, .text = "img"});
  EXPECT_FALSE(items.SetItemText(image, "a"));
  EXPECT_FALSE(items.SetItemImage(text, "img"));
  for (int bad : {-1, 2, 1000}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(items.SetItemText(bad, "a"));
    EXPECT_FALSE(items.SetItemImage(bad, "img"));
    EXPECT_FALSE(items.HomeItem(bad));
    EXPECT_FALSE(items.ShowItem(bad, false));
    items.MoveItem(bad, 1, 1);
    EXPECT_EQ(items.item(bad), nullptr);
  }
  EXPECT_TRUE(canvas.erased.empty());
}

TEST(Uncovered, LeavesOnlyRectangularRemainders) {
  struct Case {
    const char* name;
    Rect a, b, expected;
  } cases[] = {
      {"moved left", {3, 0, 43, 14}, {1, 0, 41, 14}, {41, 0, 43, 14}},
      {"moved right", {3, 0, 43, 14}, {5, 0, 45, 14}, {3, 0, 5, 14}},
      {"moved down", {0, 0, 10, 10}, {0, 4, 10, 14}, {0, 0, 10, 4}},
      {"covered", {3, 0, 43, 14}, {0, 0, 50, 20}, {}},
      {"apart", {0, 0, 10, 10}, {20, 0, 30, 10}, {0, 0, 10, 10}},
      {"corner", {0, 0, 10, 10}, {5, 5, 15, 15}, {0, 0, 10, 10}},
      {"hole", {0, 0, 10, 10}, {2, 2, 8, 8}, {0, 0, 10, 10}},
      {"shorter text at origin", {3, 0, 303, 14}, {3, 0, 53, 14}, {53, 0, 303, 14}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Uncovered(c.a, c.b), c.expected);
  }
}

}  // namespace
