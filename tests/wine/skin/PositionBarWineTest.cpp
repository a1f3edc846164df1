/*
 * Drives a slider-like control with window messages and checks the thumb's pixel, what the control
 * prints and the (phase, value) pairs it posts to its parent. Phase 0 is the press, 1 a move while
 * dragging, 2 the release, 3 a cancel by the right button or a lost capture, and 4 a cancel by the
 * parent. A pointer position is clamped to the travel of the thumb's centre and scaled to the
 * range. Posted() drains the parent's record, so a test sees what arrived since its last call.
 */
#include <gtest/gtest.h>

#include "skin/win32/PositionBar.h"
#include "tests/wine/skin/SkinFixture.h"

using deck::skin::PositionBar;
using namespace skintest;

namespace {

constexpr UINT kNotify = 0x6BC;
constexpr COLORREF kBar = RGB(40, 40, 40);
constexpr COLORREF kThumb = RGB(250, 250, 250);

struct BarTest : testing::Test {
  FakeArt art{{{"Bar", {137, 10, kBar}}, {"Thumb", {10, 10, kThumb}}, {"Thumb9", {9, 10, kThumb}}}};
  Parent parent;
  PositionBar bar;

  void SetUp() override {
    parent.watched = {kNotify};
    std::wstring tip = L"tip";
    ASSERT_TRUE(bar.Create({.x = 65, .y = 138, .barImageName = "Bar", .thumbImageName = "Thumb", .parent = parent.hwnd(), .toolTipText = &tip, .notify = kNotify}));
    ShowWindow(bar.hwnd(), SW_SHOW);
  }
  HWND h() const { return bar.hwnd(); }
  std::vector<std::pair<WPARAM, LPARAM>> Posted() {
    std::vector<std::pair<WPARAM, LPARAM>> p;
    for (const Received& r : parent.Take()) p.emplace_back(r.wp, r.lp);
    return p;
  }
  using Phases = std::vector<std::pair<WPARAM, LPARAM>>;
};

TEST_F(BarTest, PlayerBitmapsGiveTheDocumentedGeometry) {
  EXPECT_EQ(bar.barGeometry().halfThumb, 5);
  EXPECT_EQ(bar.barGeometry().span, 127);
  RECT r;
  GetClientRect(h(), &r);
  EXPECT_EQ(r.right, 137);
  EXPECT_EQ(r.bottom, 10);
  EXPECT_FALSE(bar.isDragging());
  EXPECT_EQ(bar.GetPos(), 0);

  PositionBar odd;
  ASSERT_TRUE(odd.Create({.barImageName = "Bar", .thumbImageName = "Thumb9", .parent = parent.hwnd(), .id = 1}));
  EXPECT_EQ(odd.barGeometry().halfThumb, 4);
  EXPECT_EQ(odd.barGeometry().span, 127);
  EXPECT_EQ(odd.tip().hwnd(), nullptr);
}

TEST_F(BarTest, ClickAtEitherEndReportsMinimumAndMaximum) {
  bar.SetRange(0, 18000, false);
  // The pointer is clamped to 5..132 before scaling, so -40 gives 0 and 500 gives 18000. In
  // between, 68 gives (68 - 5) * 18000 / 127 = 8929, rounded down. The -40 also needs the
  // coordinate to be read as signed.
  struct Case {
    int x;
    LPARAM value;
  } cases[] = {{0, 0}, {5, 0}, {-40, 0}, {136, 18000}, {132, 18000}, {500, 18000}, {68, 8929}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    SendMessageW(h(), WM_LBUTTONDOWN, MK_LBUTTON, Pt(c.x, 5));
    SendMessageW(h(), WM_LBUTTONUP, 0, Pt(c.x, 5));
    EXPECT_EQ(Posted(), (Phases{{0, c.value}, {2, c.value}}));
  }
}

TEST_F(BarTest, DragPostsEveryPhaseAndPaintsTheThumbWhereThePointerIs) {
  bar.SetRange(0, 100, true);
  SendMessageW(h(), WM_LBUTTONDOWN, MK_LBUTTON, Pt(20, 5));
  EXPECT_TRUE(bar.isDragging());
  EXPECT_EQ(GetCapture(), h());
  SendMessageW(h(), WM_MOUSEMOVE, MK_LBUTTON, Pt(68, 5));
  SendMessageW(h(), WM_MOUSEMOVE, 0, Pt(90, 5));  // no button held: ignored
  // The ignored move leaves the thumb at 68. That is the pointer's own pixel: working back from
  // the value 49 would give 5 + 49 * 127 / 100 = 67.
  EXPECT_EQ(bar.thumbPixel(), 68);
  EXPECT_EQ(PrintedPixel(h(), 63, 5), kThumb);  // thumb's left edge
  EXPECT_EQ(PrintedPixel(h(), 72, 5), kThumb);
  EXPECT_EQ(PrintedPixel(h(), 62, 5), kBar);
  EXPECT_EQ(PrintedPixel(h(), 73, 5), kBar);
  SendMessageW(h(), WM_LBUTTONUP, 0, Pt(68, 5));
  // (20 - 5) * 100 / 127 = 11 at the press and 63 * 100 / 127 = 49 after the move. The release
  // repeats the last value under its own phase.
  EXPECT_EQ(Posted(), (Phases{{0, 11}, {1, 49}, {2, 49}}));
  EXPECT_FALSE(bar.isDragging());
  EXPECT_NE(GetCapture(), h());
}

TEST_F(BarTest, SetPosIsIgnoredDuringADragOnly) {
  bar.SetRange(0, 100, false);
  SendMessageW(h(), WM_LBUTTONDOWN, MK_LBUTTON, Pt(5, 5));
  // A position from outside would pull the thumb away from the pointer, so it is dropped in
  // mid-drag.
  bar.SetPos(100, true);
  EXPECT_EQ(bar.thumbPixel(), 5);
  SendMessageW(h(), WM_LBUTTONUP, 0, Pt(5, 5));
  bar.SetPos(100, true);
  EXPECT_EQ(bar.thumbPixel(), 132);
  EXPECT_EQ(PrintedPixel(h(), 136, 5), kThumb);
  bar.SetPos(50, false);
  EXPECT_EQ(bar.thumbPixel(), 68);  // left edge 63
}

// Each way of cancelling posts one closing phase with the value of the press. The right button
// goes down at x = 9, which would scale to 3, yet 0 is reported. The move and release sent
// afterwards must stay silent.
TEST_F(BarTest, CancellingEndsTheDragOnce) {
  struct Case {
    const char* name;
    void (*cancel)(PositionBar&);
    WPARAM phase;
  } cases[] = {
      {"right button", [](PositionBar& b) { SendMessageW(b.hwnd(), WM_RBUTTONDOWN, MK_RBUTTON | MK_LBUTTON, Pt(9, 5)); }, 3},
      {"parent", [](PositionBar& b) { b.CancelDrag(); }, 4},
      {"capture taken", [](PositionBar& b) { SetCapture(GetParent(b.hwnd())); }, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SendMessageW(h(), WM_LBUTTONDOWN, MK_LBUTTON, Pt(5, 5));
    c.cancel(bar);
    EXPECT_FALSE(bar.isDragging());
    SendMessageW(h(), WM_MOUSEMOVE, MK_LBUTTON, Pt(50, 5));
    SendMessageW(h(), WM_LBUTTONUP, 0, Pt(50, 5));
    ReleaseCapture();
    EXPECT_EQ(Posted(), (Phases{{0, 0}, {c.phase, 0}}));
  }
  bar.CancelDrag();  // no drag: nothing
  SendMessageW(h(), WM_RBUTTONDOWN, MK_RBUTTON, Pt(9, 5));
  EXPECT_TRUE(Posted().empty());
}

// The sign of the range carries through the scaling, so 100 sits at pixel 5 and 0 at pixel 132.
// The division truncates the step to 19, hence 81 and not 80.
TEST_F(BarTest, BackwardsRangeKeepsTheMinimumAtTheLeft) {
  bar.SetRange(100, 0, false);
  bar.SetPos(100, false);
  EXPECT_EQ(bar.thumbPixel(), 5);
  bar.SetPos(0, false);
  EXPECT_EQ(bar.thumbPixel(), 132);
  SendMessageW(h(), WM_LBUTTONDOWN, MK_LBUTTON, Pt(30, 5));
  SendMessageW(h(), WM_LBUTTONUP, 0, Pt(30, 5));
  EXPECT_EQ(Posted(), (Phases{{0, 81}, {2, 81}}));  // 100 - 25 × 100 / 127
}

TEST_F(BarTest, EmptyRangeAndNoNotificationAreHarmless) {
  // Equal ends make the range 0 wide, which can't be divided by when a value is turned into a
  // pixel; the thumb rests at the left end.
  bar.SetRange(7, 7, true);
  bar.SetPos(7, true);
  EXPECT_EQ(bar.thumbPixel(), 5);
  EXPECT_EQ(bar.GetPos(), 7);

  PositionBar silent;
  ASSERT_TRUE(silent.Create({.barImageName = "Bar", .thumbImageName = "Thumb", .parent = parent.hwnd(), .id = 2}));
  SendMessageW(silent.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, Pt(100, 5));
  SendMessageW(silent.hwnd(), WM_LBUTTONUP, 0, Pt(100, 5));
  EXPECT_EQ(silent.thumbPixel(), 100);
  EXPECT_TRUE(Posted().empty());
}

TEST_F(BarTest, VerticalBarRunsDownwards) {
  // Replaces the fixture's artwork source. When this object goes the source is cleared, not put
  // back, so no fixture image loads after that.
  FakeArt tall{{{"VBar", {10, 137, kBar}}, {"VThumb", {10, 10, kThumb}}}};
  PositionBar v;
  ASSERT_TRUE(v.Create({.orient = PositionBar::kVertical, .barImageName = "VBar", .thumbImageName = "VThumb", .parent = parent.hwnd(), .id = 3, .notify = kNotify}));
  EXPECT_EQ(v.barGeometry().span, 127);
  SendMessageW(v.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, Pt(500, 136));
  SendMessageW(v.hwnd(), WM_LBUTTONUP, 0, Pt(500, 136));
  // No range was set, so the bar runs from 0 to 100. The y of 136 is clamped to 132, the far end,
  // and the x of 500 plays no part.
  EXPECT_EQ(Posted(), (Phases{{0, 100}, {2, 100}}));
  EXPECT_EQ(PrintedPixel(v.hwnd(), 5, 130), kThumb);
  EXPECT_EQ(PrintedPixel(v.hwnd(), 5, 10), kBar);
}

// A bar loads its bitmaps at its first paint and keeps them; these bars are made with the
// art in place (which gives their size) and first painted when parts of it are gone.
TEST_F(BarTest, MissingBitmapsPaintWhatTheyCan) {
  PositionBar noThumb, nothing;
  ASSERT_TRUE(noThumb.Create({.barImageName = "Bar", .thumbImageName = "Thumb", .parent = parent.hwnd(), .id = 2}));
  ASSERT_TRUE(nothing.Create({.barImageName = "Bar", .thumbImageName = "Thumb", .parent = parent.hwnd(), .id = 3}));
  {
    FakeArt barOnly{{{"Bar", {137, 10, kBar}}}};
    EXPECT_EQ(PrintedPixel(noThumb.hwnd(), 7, 5), kBar);  // no thumb: the bar alone
  }
  FakeArt none{{}};
  // PrintedPixel() fills its bitmap with black before the control paints, so black means the
  // control left the pixel alone.
  EXPECT_EQ(PrintedPixel(nothing.hwnd(), 7, 5), RGB(0, 0, 0));  // nothing drawn
}

int paints = 0;
WNDPROC barProc = nullptr;
LRESULT CALLBACK CountingPaints(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) ++paints;
  return CallWindowProcW(barProc, w, m, wp, lp);
}

// The poll sets the position five times a second: only a move of the thumb's pixel paints.
TEST_F(BarTest, ThePositionRepaintsOnlyWhenTheThumbMoves) {
  // A child of a hidden window gets no WM_PAINT, so this test shows the parent. UpdateWindow()
  // then flushes the first paint before the counting begins.
  ShowWindow(parent.hwnd(), SW_SHOWNOACTIVATE);
  bar.SetRange(0, 12700, true);  // 100 values a pixel
  UpdateWindow(h());
  barProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingPaints)));
  // The thumb moves by whole pixels: 100 to 199 give pixel 6, 200 gives 7 and 0 goes back to 5.
  // The loop pumps no messages, so a paint must happen inside SetPos() to be counted.
  struct Step {
    int value, paintsAfter;
  } steps[] = {{100, 1}, {150, 1}, {199, 1}, {200, 2}, {200, 2}, {0, 3}};
  paints = 0;
  for (const Step& st : steps) {
    SCOPED_TRACE(st.value);
    bar.SetPos(st.value, true);
    EXPECT_EQ(paints, st.paintsAfter);
  }
  bar.SetPos(250, false);
  EXPECT_EQ(paints, 3);
  EXPECT_EQ(PrintedPixel(h(), 5 + 2, 5), kThumb);  // a position set without painting still shows next time
  SetWindowLongPtrW(h(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(barProc));
}

}  // namespace
