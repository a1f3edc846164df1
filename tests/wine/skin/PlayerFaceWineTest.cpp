#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <set>

#include "player/CommandIds.h"
#include "player/PlayerView.h"
#include "player/Layout.h"
#include "player/win32/PlayerFaceControls.h"
#include "platform/TextCodec.h"
#include "tests/wine/skin/FaceHost.h"
#include "tests/wine/skin/SkinFixture.h"

using namespace skintest;
using namespace deck::player;
namespace L = deck::player::layout;

namespace {

RECT InParent(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

struct FaceTest : testing::Test {
  FaceHost host;
  std::vector<bool> layouts;
  int minimised = 0;

  void Open(bool mini) {
    host.face.onLayoutChanged = [this](bool m) { layouts.push_back(m); };
    host.face.onMinimised = [this] { ++minimised; };
    ASSERT_TRUE(host.Open(mini)) << "every control and bitmap of the layout";
  }
  const PlayerFace::Controls& c() const { return host.face.controls(); }
  SIZE WindowSize() const {
    RECT r;
    GetWindowRect(host.hwnd(), &r);
    return {r.right - r.left, r.bottom - r.top};
  }
  POINT Corner() const {
    RECT r;
    GetWindowRect(host.hwnd(), &r);
    return {r.left, r.top};
  }
  // Which of the controls outside the buttons are shown.
  std::vector<bool> NormalOnlyShown() const {
    std::vector<bool> v = {HasVisibleStyle(c().bar.hwnd()), HasVisibleStyle(c().driveLabel.hwnd()),
                           HasVisibleStyle(c().title.hwnd()), HasVisibleStyle(c().normal.panel.hwnd())};
    for (const auto& i : c().indicators) v.push_back(HasVisibleStyle(i.hwnd()));
    return v;
  }
};

TEST_F(FaceTest, EveryButtonSitsAtItsPlaceWithItsIdAndOnlyItsLayoutShows) {
  Open(false);
  EXPECT_TRUE(c().miniButtons.empty()) << "the mini buttons are made when their layout is first shown";
  EXPECT_EQ(NormalOnlyShown(), std::vector<bool>(8, true));
  RECT bar = InParent(c().bar.hwnd());
  EXPECT_EQ(bar.left, 65);
  EXPECT_EQ(bar.top, 138);
  EXPECT_EQ(bar.right - bar.left, 137);
  EXPECT_EQ(c().bar.barGeometry().halfThumb, 5);
  EXPECT_EQ(c().bar.barGeometry().span, 127);
  RECT title = InParent(c().title.hwnd());
  EXPECT_EQ(title.left, 49);
  EXPECT_EQ(title.right - title.left, 186);
  EXPECT_EQ(GetDlgCtrlID(c().driveLabel.hwnd()), 1034);

  auto check = [&](const char* name, std::span<const L::ButtonLayout> specs,
                   const std::vector<std::unique_ptr<deck::skin::SkinButton>>& buttons, bool shown) {
    SCOPED_TRACE(name);
    ASSERT_EQ(buttons.size(), specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
      const L::ButtonLayout& s = specs[i];
      SCOPED_TRACE(s.stem);
      HWND b = buttons[i]->hwnd();
      RECT r = InParent(b);
      EXPECT_EQ(GetDlgCtrlID(b), s.id);
      EXPECT_EQ(r.left, s.x);
      EXPECT_EQ(r.top, s.y);
      EXPECT_EQ(r.right - r.left, s.width);
      EXPECT_EQ(r.bottom - r.top, s.height);
      EXPECT_EQ(HasVisibleStyle(b), shown);
      EXPECT_TRUE(buttons[i]->hasToolTip());
    }
  };
  check("normal", L::NormalButtons(), c().normalButtons, true);
  EXPECT_FALSE(HasVisibleStyle(c().miniPanel.panel.hwnd()));
  host.face.SwitchLayout(true);
  check("normal, mini shown", L::NormalButtons(), c().normalButtons, false);
  check("mini", L::MiniButtons(), c().miniButtons, true);
  EXPECT_TRUE(HasVisibleStyle(c().miniPanel.panel.hwnd()));
  EXPECT_EQ(layouts, (std::vector<bool>{false, true}));
}

TEST_F(FaceTest, DoubleClickOnTheFaceSwitchesLayoutsKeepingTheCorner) {
  Open(false);
  EXPECT_EQ(SendMessageW(host.hwnd(), WM_NCHITTEST, 0, MAKELPARAM(45, 35)), HTCAPTION);
  POINT corner = Corner();
  EXPECT_EQ(WindowSize().cx, 328);
  EXPECT_EQ(WindowSize().cy, 175);

  SendMessageW(host.hwnd(), WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(45, 35));
  EXPECT_TRUE(host.face.mini());
  EXPECT_EQ(WindowSize().cx, 138);
  EXPECT_EQ(WindowSize().cy, 50);
  EXPECT_EQ(Corner().x, corner.x);
  EXPECT_EQ(Corner().y, corner.y);
  EXPECT_EQ(NormalOnlyShown(), std::vector<bool>(8, false));
  for (const auto& b : c().miniButtons) EXPECT_TRUE(HasVisibleStyle(b->hwnd()));
  for (const auto& b : c().normalButtons) EXPECT_FALSE(HasVisibleStyle(b->hwnd()));
  EXPECT_TRUE(HasVisibleStyle(c().miniPanel.panel.hwnd()));

  SendMessageW(host.hwnd(), WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(5, 5));
  EXPECT_FALSE(host.face.mini());
  EXPECT_EQ(WindowSize().cx, 328);
  EXPECT_EQ(Corner().x, corner.x);
  EXPECT_EQ(Corner().y, corner.y);
  EXPECT_EQ(layouts, (std::vector<bool>{false, true, false}));
}

TEST_F(FaceTest, PassiveControlsLeaveTheMouseToTheFaceSoItDrags) {
  Open(false);
  for (HWND h : {c().title.hwnd(), c().driveLabel.hwnd(), c().indicators[0].hwnd()})
    EXPECT_EQ(SendMessageW(h, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  EXPECT_FALSE(IsWindowEnabled(c().normal.panel.hwnd()));
  EXPECT_FALSE(IsWindowEnabled(c().miniPanel.panel.hwnd()));
  EXPECT_EQ(SendMessageW(c().button(false, deck::cmd::Play)->hwnd(), WM_NCHITTEST, 0, MAKELPARAM(60, 190)),
            HTCLIENT);
}

// The labels lie under the caption hit test; their tooltips show only through the relay of
// the window's non-client mouse moves. The bar relays its own client mouse moves.
TEST_F(FaceTest, LabelsAndTheBarShowTheirToolTipsThroughTheRelays) {
  host.face.onLayoutChanged = nullptr;
  ASSERT_TRUE(host.Open(false, 40, 30, true));
  struct Case {
    const char* label;
    HWND control;
    const deck::skin::SkinToolTip& tip;
    bool ownMoves = false;  // the control gets its client mouse moves itself
  };
  const Case cases[] = {
      {"title image", c().title.hwnd(), c().title.tip()},
      {"drive label", c().driveLabel.hwnd(), c().driveLabel.tip()},
      {"display-mode indicator", c().indicators[0].hwnd(), c().indicators[0].tip()},
      {"repeat indicator", c().indicators[1].hwnd(), c().indicators[1].tip()},
      {"intro indicator", c().indicators[2].hwnd(), c().indicators[2].tip()},
      {"play-order indicator", c().indicators[3].hwnd(), c().indicators[3].tip()},
      {"position bar", c().bar.hwnd(), c().bar.tip(), true},
  };
  for (const Case& k : cases) {
    ASSERT_TRUE(k.tip) << k.label;
    SendMessageW(k.tip.hwnd(), TTM_SETDELAYTIME, TTDT_INITIAL, 1);
    RECT r;
    GetWindowRect(k.control, &r);
    POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    SetCursorPos(at.x, at.y);
    if (k.ownMoves) {
      POINT client = at;
      ScreenToClient(k.control, &client);
      PointerOver(k.control, client.x, client.y);
    } else {
      ASSERT_EQ(SendMessageW(host.hwnd(), WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)), HTCAPTION) << k.label;
      SendMessageW(host.hwnd(), WM_NCMOUSEMOVE, HTCAPTION, MAKELPARAM(at.x, at.y));
    }
    // The tooltip's own show delay runs on a timer: wait for it, bounded.
    const DWORD start = GetTickCount();
    MSG m;
    while (!IsWindowVisible(k.tip.hwnd()) && GetTickCount() - start < 3000) {
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      Sleep(5);
    }
    EXPECT_TRUE(IsWindowVisible(k.tip.hwnd())) << k.label;
    TTTOOLINFOW ti{};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    EXPECT_TRUE(SendMessageW(k.tip.hwnd(), TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&ti))) << k.label;
    const UINT_PTR id = k.ownMoves ? reinterpret_cast<UINT_PTR>(k.control) : GetDlgCtrlID(k.control);
    EXPECT_EQ(ti.uId, id) << k.label;
    SendMessageW(k.tip.hwnd(), TTM_POP, 0, 0);
  }
}

// A popup menu opens beside its button: no tooltip may stay over it or come up on it.
TEST_F(FaceTest, ToolTipsKeepQuietWhileAMenuIsOpen) {
  host.face.onLayoutChanged = nullptr;
  ASSERT_TRUE(host.Open(false, 40, 30, true));
  const deck::skin::SkinToolTip& tip = c().title.tip();
  ASSERT_TRUE(tip);
  SendMessageW(tip.hwnd(), TTM_SETDELAYTIME, TTDT_INITIAL, 1);
  RECT r;
  GetWindowRect(c().title.hwnd(), &r);
  const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  SetCursorPos(at.x, at.y);
  // Hovers over the title and pumps until the tooltip shows, for at most the given time.
  auto hover = [&](DWORD ms) {
    SendMessageW(host.hwnd(), WM_NCMOUSEMOVE, HTCAPTION, MAKELPARAM(at.x, at.y));
    const DWORD start = GetTickCount();
    MSG m;
    while (!IsWindowVisible(tip.hwnd()) && GetTickCount() - start < ms) {
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      Sleep(5);
    }
    return IsWindowVisible(tip.hwnd()) != FALSE;
  };
  ASSERT_TRUE(hover(3000));
  host.face.QuietToolTips(true);
  EXPECT_FALSE(IsWindowVisible(tip.hwnd())) << "the shown tooltip is taken down";
  EXPECT_FALSE(hover(300)) << "and does not come back while the menu is open";
  host.face.QuietToolTips(false);
  EXPECT_TRUE(hover(3000)) << "tooltips show again once the menu is closed";
  SendMessageW(tip.hwnd(), TTM_POP, 0, 0);
}

TEST_F(FaceTest, LayoutButtonsSwitchAndTheRegionFollowsTheFrame) {
  Open(false);
  const deck::skin::SkinButton* toMini = c().button(false, deck::cmd::MiniLayout);
  ASSERT_NE(toMini, nullptr);
  SendMessageW(toMini->hwnd(), BM_CLICK, 0, 0);
  EXPECT_TRUE(host.face.mini());
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(host.hwnd(), rgn), ERROR);
  RECT box;
  GetRgnBox(rgn, &box);
  EXPECT_EQ(box.right, 138);
  EXPECT_EQ(box.bottom, 50);
  EXPECT_TRUE(PtInRegion(rgn, 0, 0));  // square corners in the mini layout

  SendMessageW(c().button(true, deck::cmd::NormalLayout)->hwnd(), BM_CLICK, 0, 0);
  EXPECT_FALSE(host.face.mini());
  GetWindowRgn(host.hwnd(), rgn);
  GetRgnBox(rgn, &box);
  EXPECT_EQ(box.right, 328);
  EXPECT_EQ(box.bottom, 175);
  EXPECT_FALSE(PtInRegion(rgn, 0, 0));  // rounded corners
  EXPECT_TRUE(PtInRegion(rgn, 7, 0));
  EXPECT_TRUE(PtInRegion(rgn, 327, 100));
  EXPECT_TRUE(PtInRegion(rgn, 164, 174));
  DeleteObject(rgn);
}

TEST_F(FaceTest, StartsInTheStoredMiniLayoutWhereOnlyHelpAndTrackMenusExist) {
  Open(true);
  EXPECT_TRUE(host.face.mini());
  EXPECT_EQ(WindowSize().cx, 138);
  RECT track = host.face.ButtonScreenRect(1394);
  RECT mine;
  GetWindowRect(c().button(true, 1394)->hwnd(), &mine);
  EXPECT_TRUE(EqualRect(&track, &mine));
  EXPECT_FALSE(IsRectEmpty(&track));
  RECT drive = host.face.ButtonScreenRect(1334);  // drive select exists only in the normal layout
  EXPECT_TRUE(IsRectEmpty(&drive));
}

TEST_F(FaceTest, ActivationCursorsAndCaption) {
  Open(false);
  SendMessageW(host.hwnd(), WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(c().title.imageName(), "BmpActive2");
  SendMessageW(host.hwnd(), WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(c().title.imageName(), "BmpActive1");

  struct Case {
    bool menuOpen;
    int cursor;
  } cases[] = {{true, 129}, {false, 130}};
  for (const auto& k : cases) {
    host.face.menuOpen = k.menuOpen;
    EXPECT_EQ(SendMessageW(host.hwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(host.hwnd()),
                           MAKELPARAM(HTCAPTION, WM_MOUSEMOVE)),
              TRUE);
    EXPECT_EQ(GetCursor(), deck::skin::LoadResCursor(k.cursor)) << k.cursor;
  }

  SetWindowTextW(host.hwnd(), L"[ 1]  0:01 - x");
  SendMessageW(host.hwnd(), WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_EQ(minimised, 1);
  SendMessageW(host.hwnd(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(328, 175));
  wchar_t caption[64]{};
  GetWindowTextW(host.hwnd(), caption, 64);
  EXPECT_STREQ(caption, L"Corvane CD PLAYER");
  EXPECT_EQ(minimised, 1);
}

TEST_F(FaceTest, LongLinesScrollOneStepPerPollAndShortOnesStay) {
  Open(false);
  const int line1 = c().normal.of(L::Item::Line1), line2 = c().normal.of(L::Item::Line2),
            line3 = c().normal.of(L::Item::Line3);
  std::u16string longText(60, u'W');
  host.face.SetTextLine(1, longText, L::kWhite);
  host.face.SetTextLine(2, longText, L::kWhite);
  host.face.SetTextLine(3, u"short", L::kWhite);
  for (int poll = 0; poll < 5; ++poll) host.face.ScrollLines();
  EXPECT_EQ(c().normal.panel.item(line1)->rect.left, 3 - 5);
  EXPECT_EQ(c().normal.panel.item(line2)->rect.left, 3 - 10);
  EXPECT_EQ(c().normal.panel.item(line3)->rect.left, 3);

  host.face.SetTextLine(2, longText, deck::kKeepColour);  // same text: keeps scrolling
  EXPECT_EQ(c().normal.panel.item(line2)->rect.left, 3 - 10);
  host.face.SetTextLine(2, longText, L::kYellow);  // a new colour draws it afresh
  EXPECT_EQ(c().normal.panel.item(line2)->rect.left, 3);
  EXPECT_EQ(c().normal.panel.item(line2)->color, L::kYellow);
  host.face.SetTextLine(1, u"short now", deck::kKeepColour);
  host.face.ScrollLines();
  EXPECT_EQ(c().normal.panel.item(line1)->rect.left, 3);
  EXPECT_EQ(c().normal.panel.item(line1)->color, L::kWhite);
}

TEST_F(FaceTest, TrackTimeAndStatusReachBothDisplays) {
  Open(false);
  host.face.SetTrackNumber(3);
  host.face.SetTime(4, 5, L::kCyan);
  host.face.SetStatus("StatusPlay");
  struct Case {
    const PanelItems& p;
    const char* status;
  } cases[] = {{c().normal, "StatusPlay"}, {c().miniPanel, "StatusPlayMini"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.status);
    EXPECT_EQ(k.p.panel.item(k.p.of(L::Item::TrackNumber))->text, " 3");
    // The panel draws its texts as UTF-8: the colon is the full-width one, not bytes of
    // another code that would show as a box and an "F".
    EXPECT_EQ(deck::DecodeUtf8(k.p.panel.item(k.p.of(L::Item::Time))->text), U" 4\uFF1A05");
    EXPECT_EQ(k.p.panel.item(k.p.of(L::Item::Time))->color, L::kCyan);
    EXPECT_EQ(k.p.panel.item(k.p.of(L::Item::Status))->text, k.status);
  }
  EXPECT_EQ(c().normal.panel.item(c().normal.of(L::Item::TrackLabel))->text, "TitleTrackAct");
  EXPECT_EQ(c().normal.panel.item(c().normal.of(L::Item::TimeLabel))->text, "TitleTimeAct");

  host.face.SetStatus("StatusNotReady");
  host.face.SetTrackNumber(0);
  host.face.SetTime(100, 100, L::kCyan);
  EXPECT_EQ(c().normal.panel.item(c().normal.of(L::Item::TrackLabel))->text, "TitleTrackUnAct");
  EXPECT_EQ(c().normal.panel.item(c().normal.of(L::Item::TrackNumber))->text, "");
  EXPECT_EQ(c().miniPanel.panel.item(c().miniPanel.of(L::Item::Time))->text, "");

  host.face.SetTime(12, 34, L::kYellow);  // a drag shows the time in yellow
  EXPECT_EQ(c().miniPanel.panel.item(c().miniPanel.of(L::Item::Time))->color, L::kYellow);
}

TEST_F(FaceTest, TrackAndTimeItemsHideAndTheMiniOnesFollowTheLayout) {
  Open(false);
  auto visible = [&](const PanelItems& p, L::Item i) { return p.panel.item(p.of(i))->visible; };
  EXPECT_TRUE(visible(c().normal, L::Item::Time));
  EXPECT_FALSE(visible(c().miniPanel, L::Item::Time));
  host.face.ShowTrackAndTime(false);
  EXPECT_FALSE(visible(c().normal, L::Item::TrackNumber));
  EXPECT_FALSE(visible(c().normal, L::Item::Time));
  // A disc without audio: the mini layout keeps them hidden too (no stale number beside DATA).
  host.face.SwitchLayout(true);
  EXPECT_FALSE(visible(c().miniPanel, L::Item::TrackNumber));
  EXPECT_FALSE(visible(c().miniPanel, L::Item::Time));
  host.face.ShowTrackAndTime(true);
  EXPECT_TRUE(visible(c().miniPanel, L::Item::TrackNumber));
  host.face.SwitchLayout(false);
  EXPECT_FALSE(visible(c().miniPanel, L::Item::Time));
  host.face.SwitchLayout(true);
  EXPECT_TRUE(visible(c().miniPanel, L::Item::TrackNumber));
  EXPECT_TRUE(visible(c().miniPanel, L::Item::Time));
}

TEST_F(FaceTest, ButtonStatesIndicatorsLabelAndBarReachTheirControls) {
  Open(true);
  host.face.EnableButton(deck::cmd::Play, false);
  EXPECT_FALSE(IsWindowEnabled(c().button(false, deck::cmd::Play)->hwnd()));
  EXPECT_FALSE(IsWindowEnabled(c().button(true, deck::cmd::Play)->hwnd()));
  EXPECT_TRUE(IsWindowEnabled(c().button(false, deck::cmd::Stop)->hwnd()));
  host.face.EnablePositionBar(false);
  EXPECT_FALSE(IsWindowEnabled(c().bar.hwnd()));

  host.face.SetIndicator(Indicator::Repeat, "BmpRpmAll");
  EXPECT_EQ(c().indicators[static_cast<size_t>(Indicator::Repeat)].imageName(), "BmpRpmAll");
  host.face.SetDriveLabel("Q");
  EXPECT_EQ(c().driveLabel.text(), "Q");

  host.face.SetBarRange(7500);
  host.face.SetBarPos(3750);
  EXPECT_EQ(c().bar.thumbPixel(), 5 + 63);
  EXPECT_FALSE(host.face.BarDragging());
}

// Mini buttons made at the layout's first showing take what was told to every button
// before: the same ones enabled as in a face that had them from the start, and their
// tooltips quiet while a menu is open.
TEST_F(FaceTest, MiniButtonsMadeLateTakeWhatWasSetBefore) {
  auto tell = [](PlayerFace& f) {
    f.EnableButton(deck::cmd::Play, false);
    f.EnableButton(deck::cmd::Eject, false);
    f.EnableButton(deck::cmd::Eject, true);
    f.EnableButton(deck::cmd::Pause, false);
  };
  Open(false);
  tell(host.face);
  host.face.QuietToolTips(true);
  ASSERT_TRUE(c().miniButtons.empty());
  host.face.SwitchLayout(true);

  FaceHost early;
  ASSERT_TRUE(early.Open(true));
  tell(early.face);
  const auto& made = early.face.controls().miniButtons;
  ASSERT_EQ(c().miniButtons.size(), made.size());
  for (size_t i = 0; i < made.size(); ++i) {
    HWND late = c().miniButtons[i]->hwnd();
    SCOPED_TRACE(GetDlgCtrlID(late));
    EXPECT_EQ(GetDlgCtrlID(late), GetDlgCtrlID(made[i]->hwnd()));
    EXPECT_EQ(IsWindowEnabled(late), IsWindowEnabled(made[i]->hwnd()));
    EXPECT_TRUE(c().miniButtons[i]->tip().quiet()) << "a menu was open when it was made";
  }
  EXPECT_FALSE(IsWindowEnabled(c().button(true, deck::cmd::Play)->hwnd()));
  EXPECT_TRUE(IsWindowEnabled(c().button(true, deck::cmd::Eject)->hwnd()));
  host.face.QuietToolTips(false);
  EXPECT_FALSE(c().miniButtons[0]->tip().quiet());
}

TEST_F(FaceTest, TheFacePaintsItsFrameUnderTheControls) {
  Open(false);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP pic = CreateCompatibleBitmap(screen, 328, 175);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, pic);
  host.face.Render(dc);

  HBITMAP frame = deck::skin::LoadSkinBitmap("MAINFRAMEBMP");
  HDC fdc = CreateCompatibleDC(dc);
  HGDIOBJ fold = SelectObject(fdc, frame);
  EXPECT_EQ(GetPixel(dc, 260, 140), GetPixel(fdc, 260, 140));  // between the controls
  HBITMAP play = deck::skin::LoadSkinBitmap("PlayBtnBmp1");
  HDC pdc = CreateCompatibleDC(dc);
  HGDIOBJ pold = SelectObject(pdc, play);
  int same = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 37; ++x) same += GetPixel(dc, 15 + x, 156 + y) == GetPixel(pdc, x, y);
  EXPECT_EQ(same, 37 * 16) << "the play button shows image 1";

  SelectObject(pdc, pold);
  DeleteDC(pdc);
  DeleteObject(play);
  SelectObject(fdc, fold);
  DeleteDC(fdc);
  DeleteObject(frame);
  SelectObject(dc, old);
  DeleteObject(pic);
  DeleteDC(dc);
}

}  // namespace
