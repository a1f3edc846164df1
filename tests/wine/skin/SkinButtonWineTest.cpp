/*
 * Exercises an image button by sending it mouse and state messages, then reading the names in its
 * image slots, the pixels it prints and the messages its parent records. The states posted to the
 * notify target are 1 for a press, 4 for leaving while held, 3 for coming back, 2 for a release,
 * and 0 when a hover ends or a press is cut short. Clicks travel separately as WM_COMMAND.
 * PointerOver() comes before a press because the arriving pointer is what starts tracking and
 * takes the capture.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "skin/win32/SkinButton.h"
#include "tests/wine/skin/SkinFixture.h"

using deck::skin::SkinButton;
using namespace skintest;

namespace {

constexpr UINT kNotify = 0x57C;
constexpr int kId = 1264;
// Indexed by image number, so kImage[3] is the colour of the artwork whose name ends in 3; entry 0
// is a filler.
constexpr COLORREF kImage[5] = {0, RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(200, 200, 0)};

struct ButtonTest : testing::Test {
  FakeArt art{{{"Ff1", {31, 13, kImage[1]}},
               {"Ff2", {31, 13, kImage[2]}},
               {"Ff3", {31, 13, kImage[3]}},
               {"Ff4", {31, 13, kImage[4]}},
               {"Bare1", {20, 10, kImage[1]}},
               {"Bare3", {20, 10, kImage[3]}}}};
  Parent parent;
  SkinButton button;

  void SetUp() override {
    parent.watched = {kNotify, WM_COMMAND};
    ASSERT_TRUE(button.Create({.x = 10, .y = 20, .images = SkinButton::ImagesOf("Ff"), .parent = parent.hwnd(), .id = kId, .show = true}));
    button.SetNotifyTarget(parent.hwnd(), kNotify);
    button.SetHoverCursor(129);
    parent.Take();
  }
  HWND b() const { return button.hwnd(); }

  // Mouse states posted since the last call, and whether a click reached the parent.
  std::vector<WPARAM> States(bool* clicked = nullptr) {
    std::vector<WPARAM> s;
    // Reset first, so a caller can start with clicked = true and prove that no click came. Each
    // call empties the record, so a click that arrives before a call without the pointer is lost.
    if (clicked) *clicked = false;
    for (const Received& r : parent.Take()) {
      if (r.msg == kNotify) s.push_back(r.wp);
      if (r.msg == WM_COMMAND && clicked)
        *clicked |= LOWORD(r.wp) == kId && HIWORD(r.wp) == BN_CLICKED && reinterpret_cast<HWND>(r.lp) == b();
    }
    return s;
  }
};

TEST_F(ButtonTest, TakesTheSizeOfImageOne) {
  RECT r;
  GetWindowRect(b(), &r);
  // GetWindowRect() answers in screen coordinates; both corners are mapped into the parent's
  // client area, where x = 10 and y = 20 were given.
  MapWindowPoints(nullptr, parent.hwnd(), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right - r.left, 31);
  EXPECT_EQ(r.bottom - r.top, 13);
  EXPECT_EQ(GetDlgCtrlID(b()), kId);
  EXPECT_FALSE(button.hasToolTip());
}

TEST_F(ButtonTest, PressAndReleaseOutsidePostsPressedLeftReleasedAndNoClick) {
  PointerOver(b(), 5, 5);
  SendMessageW(b(), WM_LBUTTONDOWN, MK_LBUTTON, Pt(5, 5));
  SendMessageW(b(), WM_MOUSEMOVE, MK_LBUTTON, Pt(60, 5));
  SendMessageW(b(), WM_LBUTTONUP, 0, Pt(60, 5));
  bool clicked = true;
  // The image is 31 pixels wide, so x = 60 is outside. With a real mouse it is the capture that
  // still brings such a move and release to the button.
  EXPECT_EQ(States(&clicked), (std::vector<WPARAM>{1, 4, 2}));
  EXPECT_FALSE(clicked);
  EXPECT_FALSE(button.isTracking());
  EXPECT_NE(GetCapture(), b());
}

TEST_F(ButtonTest, LeavingAndComingBackWhileHeldStillClicks) {
  PointerOver(b(), 5, 5);
  SendMessageW(b(), WM_LBUTTONDOWN, MK_LBUTTON, Pt(5, 5));
  SendMessageW(b(), WM_MOUSEMOVE, MK_LBUTTON, Pt(-3, 5));
  SendMessageW(b(), WM_MOUSEMOVE, MK_LBUTTON, Pt(-4, 5));  // still outside: nothing new
  SendMessageW(b(), WM_MOUSEMOVE, MK_LBUTTON, Pt(30, 12));  // the last pixel inside
  bool clicked = true;
  EXPECT_EQ(States(&clicked), (std::vector<WPARAM>{1, 4, 3}));
  EXPECT_FALSE(clicked);
  SendMessageW(b(), WM_LBUTTONUP, 0, Pt(30, 12));
  EXPECT_EQ(States(&clicked), (std::vector<WPARAM>{2}));
  EXPECT_TRUE(clicked);
}

// While tracking, the normal slot holds image 3, so hovering is a swap of names and not a slot of
// its own. Leaving puts image 1 in both the normal and the focused slot, so a focused button no
// longer looks hovered after the first visit. Arriving posts nothing; y = 40 lies below the 13
// pixel height and ends the hover with 0.
TEST_F(ButtonTest, PassingOverPostsOnlyTheEndAndSwapsTheHoverImage) {
  EXPECT_EQ(button.slotName(SkinButton::kNormal), "Ff1");
  EXPECT_EQ(button.slotName(SkinButton::kFocused), "Ff3");  // before the pointer was ever over it
  PointerOver(b(), 1, 1);
  SendMessageW(b(), WM_MOUSEMOVE, 0, Pt(20, 6));
  EXPECT_TRUE(button.isTracking());
  EXPECT_EQ(GetCapture(), b());
  EXPECT_EQ(button.slotName(SkinButton::kNormal), "Ff3");
  EXPECT_EQ(PrintedPixel(b(), 3, 3), kImage[3]);
  SendMessageW(b(), WM_MOUSEMOVE, 0, Pt(20, 40));
  EXPECT_EQ(States(), (std::vector<WPARAM>{0}));
  EXPECT_FALSE(button.isTracking());
  EXPECT_NE(GetCapture(), b());
  EXPECT_EQ(button.slotName(SkinButton::kNormal), "Ff1");
  EXPECT_EQ(button.slotName(SkinButton::kFocused), "Ff1");
  EXPECT_EQ(button.slotName(SkinButton::kDisabled), "Ff4");
  EXPECT_EQ(PrintedPixel(b(), 3, 3), kImage[1]);
}

TEST_F(ButtonTest, ClickWithoutTargetStillReachesTheParentAndTrackingResumesAfterIt) {
  // Clearing the target silences the mouse states, but the click is a separate WM_COMMAND to the
  // parent and has to survive.
  button.SetNotifyTarget(nullptr, kNotify);
  PointerOver(b(), 5, 5);
  SendMessageW(b(), WM_LBUTTONDOWN, MK_LBUTTON, Pt(5, 5));
  SendMessageW(b(), WM_LBUTTONUP, 0, Pt(5, 5));
  bool clicked = false;
  EXPECT_TRUE(States(&clicked).empty());
  EXPECT_TRUE(clicked);
  // the button's own capture has ended: image 1 until the pointer moves again
  EXPECT_NE(GetCapture(), b());
  EXPECT_EQ(button.slotName(SkinButton::kNormal), "Ff1");
  PointerOver(b(), 6, 5);
  EXPECT_EQ(GetCapture(), b());
  EXPECT_EQ(button.slotName(SkinButton::kNormal), "Ff3");
}

TEST_F(ButtonTest, DoubleClickCountsAsASecondClick) {
  PointerOver(b(), 5, 5);
  SendMessageW(b(), WM_LBUTTONDOWN, MK_LBUTTON, Pt(5, 5));
  SendMessageW(b(), WM_LBUTTONUP, 0, Pt(5, 5));
  // The platform sends WM_LBUTTONDBLCLK in place of the second button-down, so a handler for the
  // plain press alone would miss it. The parent must hear BN_CLICKED again, not BN_DOUBLECLICKED.
  SendMessageW(b(), WM_LBUTTONDBLCLK, MK_LBUTTON, Pt(5, 5));
  SendMessageW(b(), WM_LBUTTONUP, 0, Pt(5, 5));
  int clicks = 0;
  std::vector<WPARAM> states;
  for (const Received& r : parent.Take()) {
    if (r.msg == kNotify) states.push_back(r.wp);
    if (r.msg == WM_COMMAND && LOWORD(r.wp) == kId) {
      EXPECT_EQ(HIWORD(r.wp), BN_CLICKED);
      ++clicks;
    }
  }
  EXPECT_EQ(states, (std::vector<WPARAM>{1, 2, 1, 2}));
  EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, DisablingUnderThePointerEndsTrackingAndShowsImageFour) {
  PointerOver(b(), 5, 5);
  ASSERT_TRUE(button.isTracking());
  EnableWindow(b(), FALSE);
  EXPECT_FALSE(button.isTracking());
  EXPECT_NE(GetCapture(), b());
  EXPECT_EQ(PrintedPixel(b(), 3, 3), kImage[4]);

  SkinButton bare;  // no image 4: the disabled button shows image 1
  // Create() answers false because Bare2 and Bare4 are not in the artwork, but the window exists
  // and works with the images that did load.
  ASSERT_FALSE(bare.Create({.images = SkinButton::ImagesOf("Bare"), .parent = parent.hwnd(), .id = 5, .show = true}));
  ASSERT_NE(bare.hwnd(), nullptr);
  PointerOver(bare.hwnd(), 2, 2);
  EXPECT_EQ(PrintedPixel(bare.hwnd(), 3, 3), kImage[3]);
  EnableWindow(bare.hwnd(), FALSE);
  EXPECT_EQ(PrintedPixel(bare.hwnd(), 3, 3), kImage[1]);
}

// A held button that is greyed or loses the capture never gets its button-up; the target
// hears the end of the press instead, or a scan would run on.
TEST_F(ButtonTest, APressThatLosesTheMouseEnds) {
  struct Case {
    const char* label;
    void (*interrupt)(HWND button, HWND other);
  } cases[] = {
      {"disabled while held", [](HWND button, HWND) { EnableWindow(button, FALSE); }},
      {"capture taken by another window", [](HWND, HWND other) { SetCapture(other); }},
  };
  for (const Case& c : cases) {
    // Undoes the first case, which leaves the button disabled.
    EnableWindow(b(), TRUE);
    PointerOver(b(), 5, 5);
    SendMessageW(b(), WM_LBUTTONDOWN, MK_LBUTTON, Pt(5, 5));
    c.interrupt(b(), parent.hwnd());
    EXPECT_EQ(States(), (std::vector<WPARAM>{1, 0})) << c.label;
    ReleaseCapture();
    // A later release (a real one cannot reach a greyed button) reports only itself.
    SendMessageW(b(), WM_LBUTTONUP, 0, Pt(5, 5));
    EXPECT_EQ(States(), (std::vector<WPARAM>{2})) << c.label;
  }
}

// A WM_DRAWITEM sent to the parent ends up drawn with the button's images. Pressed wins over
// focus. No pointer has been over this button yet, so focus still shows image 3; after a hover it
// would show image 1.
TEST_F(ButtonTest, DrawingChoosesTheSlotByState) {
  struct Case {
    const char* name;
    UINT state;
    COLORREF expected;
  } cases[] = {
      {"normal", 0, kImage[1]},
      {"pressed", ODS_SELECTED, kImage[2]},
      {"pressed wins over focus", ODS_SELECTED | ODS_FOCUS, kImage[2]},
      {"focus right after creation", ODS_FOCUS, kImage[3]},
      {"disabled", ODS_DISABLED, kImage[4]},
  };
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  // Made from the screen DC because a new memory DC holds a monochrome bitmap, and a bitmap
  // compatible with that would lose the colours.
  HBITMAP target = CreateCompatibleBitmap(screen, 31, 13);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(mem, target);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DRAWITEMSTRUCT dis{ODT_BUTTON, kId, 0, ODA_DRAWENTIRE, c.state, b(), mem, {0, 0, 31, 13}, 0};
    EXPECT_EQ(SendMessageW(parent.hwnd(), WM_DRAWITEM, kId, reinterpret_cast<LPARAM>(&dis)), TRUE);
    EXPECT_EQ(GetPixel(mem, 30, 12), c.expected);
  }
  // A bitmap can't be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(mem, old);
  DeleteObject(target);
  DeleteDC(mem);
}

TEST_F(ButtonTest, CursorRequestStartsTrackingAndSetsTheHoverCursor) {
  // No move is sent here: the cursor request alone has to start the tracking.
  LRESULT r = SendMessageW(b(), WM_SETCURSOR, reinterpret_cast<WPARAM>(b()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_TRUE(button.isTracking());
  // with cursor 129 in the resources the request is handled here; without it the platform's
  // cursor stays
  EXPECT_EQ(r != 0, deck::skin::LoadResCursor(129) != nullptr);
}

TEST_F(ButtonTest, ImagesThatDoNotLoadLeaveTheirSlotsEmpty) {
  // One name without artwork makes the whole call return false, yet the images that do load are
  // kept: Nope fails and Ff1 is in its slot.
  EXPECT_FALSE(button.LoadImages("Ff1", "Nope", "", "Ff4"));
  EXPECT_EQ(button.slotName(SkinButton::kNormal), "Ff1");
  EXPECT_EQ(button.slotName(SkinButton::kPressed), "");
  EXPECT_EQ(button.slotName(SkinButton::kFocused), "");
  EXPECT_TRUE(button.LoadImages("Ff2", "", "", ""));
  EXPECT_EQ(button.slotName(SkinButton::kDisabled), "");

  SkinButton none;
  EXPECT_FALSE(none.Create({.images = SkinButton::ImagesOf("Missing"), .parent = parent.hwnd(), .id = 6, .show = true}));
  EXPECT_FALSE(HasVisibleStyle(none.hwnd()));  // not shown when its images failed
}

TEST_F(ButtonTest, ToolTipOnlyWithAStringId) {
  SkinButton tipped;
  tipped.Create({.images = SkinButton::ImagesOf("Ff"), .parent = parent.hwnd(), .id = 7, .toolTipId = 117, .show = true});
  ASSERT_TRUE(tipped.hasToolTip());
  EXPECT_EQ(SendMessageW(tipped.tip().hwnd(), TTM_GETTOOLCOUNT, 0, 0), 1);
  TTTOOLINFOW ti{};
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  ti.hwnd = parent.hwnd();
  // The tool is looked up by the pair of parent window and id, and the id is the button's own
  // handle.
  ti.uId = reinterpret_cast<UINT_PTR>(tipped.hwnd());
  wchar_t text[80]{};
  ti.lpszText = text;
  SendMessageW(tipped.tip().hwnd(), TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(std::wstring(text), deck::skin::LoadResString(117));
  EXPECT_FALSE(button.hasToolTip());
}

}  // namespace
