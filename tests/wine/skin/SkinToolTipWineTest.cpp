/*
 * Checks that tooltips created inside ToolTipDeferral::Collect() are held back as notes and become
 * real windows, with their tools, at Release(). NoteBoth() notes one tooltip for a whole control
 * and one for a rectangle; the tests then compare pending(), the tooltips' handles and the tool
 * that ToolOf() reads back. Either side may be destroyed first, the tooltip or the deferral, and
 * both orders are tried.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>

#include "skin/win32/SkinToolTip.h"
#include "tests/wine/skin/SkinFixture.h"

using deck::skin::SkinToolTip;
using deck::skin::ToolTipDeferral;
using namespace skintest;

namespace {

// The text and rectangle of a tooltip's only tool.
struct OnlyTool {
  int count = 0;
  std::wstring text;
  RECT rect{};
  UINT_PTR id = 0;
};
OnlyTool ToolOf(const SkinToolTip& tip) {
  OnlyTool t;
  t.count = static_cast<int>(SendMessageW(tip.hwnd(), TTM_GETTOOLCOUNT, 0, 0));
  wchar_t text[80] = {};
  TTTOOLINFOW ti{};
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  ti.lpszText = text;
  // Index 0 is the first tool; the control copies its text into the buffer lent through lpszText.
  if (SendMessageW(tip.hwnd(), TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&ti))) {
    t.text = text;
    t.rect = ti.rect;
    t.id = ti.uId;
  }
  return t;
}

struct DeferralTest : testing::Test {
  Parent parent;
  // Members are initialised in the order they are declared, so parent has to stay above this one.
  HWND control = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 10, 10, 30, 20, parent.hwnd(), nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
  const RECT area{50, 5, 70, 25};
  ToolTipDeferral later;
  SkinToolTip whole, rect;

  void NoteBoth() {
    later.Collect([&] {
      // While collecting, these calls answer true although no tooltip window exists yet.
      ASSERT_TRUE(whole.Create(parent.hwnd()));
      EXPECT_TRUE(whole.AddWindowTool(control, L"whole control"));
      ASSERT_TRUE(rect.Create(parent.hwnd()));
      EXPECT_TRUE(rect.AddRectTool(parent.hwnd(), L"a rectangle", area, 1094));
    });
  }
};

TEST_F(DeferralTest, NotedToolTipsAreMadeWithTheirToolsOnRelease) {
  NoteBoth();
  EXPECT_FALSE(whole);
  EXPECT_FALSE(rect);
  // Notes are counted by tooltip, not by call: two tooltips with one tool each give 2.
  EXPECT_EQ(later.pending(), 2u);

  later.Release();
  ASSERT_TRUE(whole);
  ASSERT_TRUE(rect);
  EXPECT_EQ(later.pending(), 0u);
  EXPECT_EQ(GetWindow(whole.hwnd(), GW_OWNER), parent.hwnd());
  const OnlyTool w = ToolOf(whole), r = ToolOf(rect);
  EXPECT_EQ(w.count, 1);
  EXPECT_EQ(w.text, L"whole control");
  EXPECT_EQ(w.id, reinterpret_cast<UINT_PTR>(control));
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.text, L"a rectangle");
  EXPECT_EQ(r.id, 1094u);
  EXPECT_TRUE(EqualRect(&r.rect, &area));

  // After the collecting, a tooltip is made at once.
  SkinToolTip now;
  ASSERT_TRUE(now.Create(parent.hwnd()));
  EXPECT_TRUE(now);
  EXPECT_TRUE(now.AddWindowTool(control, L"now"));
  EXPECT_EQ(ToolOf(now).count, 1);
}

// A control destroyed before the window is shown takes its note along; a deferral that is
// never released makes nothing, and the tooltips it noted can still go safely after it.
TEST_F(DeferralTest, GoneBeforeReleaseAndNeverReleased) {
  auto early = std::make_unique<SkinToolTip>();
  later.Collect([&] { early->Create(parent.hwnd()); });
  NoteBoth();
  EXPECT_EQ(later.pending(), 3u);
  // Takes its note out of the deferral, so Release() does not reach a deleted object.
  early.reset();
  EXPECT_EQ(later.pending(), 2u);
  later.Release();
  EXPECT_TRUE(whole);
  EXPECT_TRUE(rect);

  auto unshown = std::make_unique<ToolTipDeferral>();
  auto orphan = std::make_unique<SkinToolTip>();
  unshown->Collect([&] { orphan->Create(parent.hwnd()); });
  unshown.reset();
  EXPECT_FALSE(*orphan);
  orphan.reset();
}

}  // namespace
