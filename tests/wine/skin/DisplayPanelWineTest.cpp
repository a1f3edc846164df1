#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "platform/win32/SystemTextForm.h"
#include "skin/win32/DisplayPanel.h"
#include "skin/win32/SpriteLabel.h"
#include "tests/wine/skin/SkinFixture.h"

using namespace deck::skin;
using namespace skintest;

namespace {

constexpr COLORREF kBack = RGB(0, 0, 96);
constexpr COLORREF kStatus = RGB(255, 0, 0);
constexpr COLORREF kStatus2 = RGB(0, 255, 0);

// Pixels of r in the panel's composed picture that differ from the background.
int InkIn(const DisplayPanel& p, const Rect& r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += GetPixel(p.composed(), x, y) != kBack;
  return n;
}

struct PanelTest : testing::Test {
  FakeArt art{{{"Frame", {216, 98, kBack}}, {"Status", {25, 25, kStatus}}, {"Status2", {25, 25, kStatus2}}}};
  Parent parent;
  DisplayPanel panel;
  GdiHandle<HFONT> font{CreateRuleFont(DisplayFontFace(), 14, true)};

  void SetUp() override {
    ASSERT_TRUE(panel.Create(22, 29, LoadSkinBitmap("Frame"), parent.hwnd(), 0));
    ShowWindow(panel.hwnd(), SW_SHOW);
  }
  int AddLine(const std::string& text) {
    return panel.AddItem({.kind = ItemKind::Text, .text = text, .wrap = true, .color = RGB(255, 255, 255),
                          .font = reinterpret_cast<uintptr_t>(font.get()), .originX = 3, .originY = 20});
  }
};

TEST_F(PanelTest, IsDisabledSoTheMouseReachesTheWindowBeneath) {
  EXPECT_FALSE(IsWindowEnabled(panel.hwnd()));
  RECT r;
  GetClientRect(panel.hwnd(), &r);
  EXPECT_EQ(r.right, 216);
  EXPECT_EQ(r.bottom, 98);
  EXPECT_EQ(PrintedPixel(panel.hwnd(), 100, 50), kBack);
}

TEST_F(PanelTest, JapaneseTextIsMeasuredDrawnHiddenAndShown) {
  int i = AddLine("日本語のタイトル");
  ASSERT_EQ(i, 0);
  Rect r = panel.item(i)->rect;
  EXPECT_GT(r.width(), 8 * 8);  // eight double-byte characters, not sixteen
  EXPECT_LT(r.width(), 8 * 16);
  EXPECT_EQ(InkIn(panel, r), 0);  // added, not drawn
  panel.MoveItem(i, 0, 0);
  EXPECT_GT(InkIn(panel, r), 50);
  EXPECT_EQ(PrintedPixel(panel.hwnd(), 100, 90), kBack);

  EXPECT_TRUE(panel.ShowItem(i, false));
  EXPECT_EQ(InkIn(panel, r), 0);
  EXPECT_FALSE(panel.ShowItem(i, true));
  EXPECT_GT(InkIn(panel, r), 50);
}

TEST_F(PanelTest, AnAccentedLetterIsOneCharacterWithItsAccent) {
  // UTF-8 bytes read as code page 932 would be two half-width kana, twice as wide.
  const int i = AddLine("e");
  const Rect plain = panel.item(i)->rect;
  panel.MoveItem(i, 0, 0);
  const int plainInk = InkIn(panel, plain);
  ASSERT_TRUE(panel.SetItemText(i, "\u00E9"));
  panel.MoveItem(i, 0, 0);
  const Rect accented = panel.item(i)->rect;
  EXPECT_EQ(accented.width(), plain.width());
  EXPECT_GT(InkIn(panel, accented), plainInk);
}

// On 95/98 the Japanese font's code page has no "é": a Latin-1 line is drawn through a font
// of the Western character set made like the line's, and measured in it. The reference is
// drawn here with such a font directly; Wine's Japanese font has an "é" of its own, so a
// line drawn in it would differ.
TEST_F(PanelTest, OnTheAnsiFormALatinLineIsDrawnInAWesternFont) {
  deck::ScopedTextForm ansi(deck::TextForm::Ansi);
  const std::wstring text = L"Caf\u00E9 del Mar";
  const int i = AddLine("Caf\u00E9 del Mar");
  panel.MoveItem(i, 0, 0);
  const Rect r = panel.item(i)->rect;

  LOGFONTW western{};
  ASSERT_EQ(GetObjectW(font.get(), sizeof western, &western), static_cast<int>(sizeof western));
  ASSERT_EQ(western.lfCharSet, SHIFTJIS_CHARSET);
  western.lfCharSet = ANSI_CHARSET;
  GdiHandle<HFONT> reference{CreateFontIndirectW(&western)};
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, r.width(), r.height());
  ReleaseDC(nullptr, screen);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldFont = SelectObject(dc, reference.get());
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  EXPECT_EQ(r.width(), size.cx);
  RECT all{0, 0, r.width(), r.height()};
  SetBkColor(dc, kBack);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  TextOutW(dc, 0, 0, text.c_str(), static_cast<int>(text.size()));
  int differ = 0, ink = 0;
  for (int y = 0; y < r.height(); ++y)
    for (int x = 0; x < r.width(); ++x) {
      const COLORREF want = GetPixel(dc, x, y);
      ink += want != kBack;
      differ += GetPixel(panel.composed(), r.left + x, r.top + y) != want;
    }
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  EXPECT_GT(ink, 50);
  EXPECT_EQ(differ, 0);

  // A Japanese line stays in the line's own font, as on the NT family.
  ASSERT_TRUE(panel.SetItemText(i, "日本語"));
  const int japaneseWidth = panel.item(i)->rect.width();
  deck::ScopedTextForm wide(deck::TextForm::Wide);
  ASSERT_TRUE(panel.SetItemText(i, "日本語"));
  EXPECT_EQ(panel.item(i)->rect.width(), japaneseWidth);
}

TEST_F(PanelTest, ImagesAreExchangedInPlace) {
  int i = panel.AddItem({.kind = ItemKind::Image, .text = "Status", .originX = 35, .originY = 71});
  ASSERT_EQ(i, 0);
  panel.MoveItem(i, 0, 0);
  EXPECT_EQ(GetPixel(panel.composed(), 35, 71), kStatus);
  EXPECT_EQ(GetPixel(panel.composed(), 59, 95), kStatus);
  EXPECT_EQ(GetPixel(panel.composed(), 60, 95), kBack);
  ASSERT_TRUE(panel.SetItemImage(i, "Status2"));
  EXPECT_EQ(GetPixel(panel.composed(), 35, 71), kStatus);  // nothing drawn until moved
  panel.MoveItem(i, 0, 0);
  EXPECT_EQ(GetPixel(panel.composed(), 35, 71), kStatus2);
  EXPECT_EQ(PrintedPixel(panel.hwnd(), 40, 80), kStatus2);
  EXPECT_EQ(panel.AddItem({.kind = ItemKind::Image, .text = "NoSuchImage"}), -1);
}

TEST_F(PanelTest, LongLineRunsOutAndFollowsItselfWithoutAJump) {
  std::string text = "Long line that runs well past the edge of the display panel ";
  int i = AddLine(text);
  bool tooWide = false;
  ASSERT_TRUE(panel.SetItemText(i, text, &tooWide));
  ASSERT_TRUE(tooWide);
  int w = panel.item(i)->rect.width();
  ASSERT_GT(w, 216);
  panel.MoveItem(i, 0, 0);
  // the second copy starts once the right end is under half the panel from the left edge
  while (panel.item(i)->rect.right >= 108) panel.MoveItem(i, -2, 0);
  EXPECT_EQ(panel.item(i)->drawnRect.width(), 2 * w + 108);
  while (panel.item(i)->rect.right >= 60) panel.MoveItem(i, -2, 0);
  Rect r = panel.item(i)->rect;
  Rect second{r.right + 108, r.top, 216, r.bottom};
  EXPECT_GT(InkIn(panel, second), 10);
  Rect gap{r.right + 2, r.top, r.right + 106, r.bottom};
  EXPECT_EQ(InkIn(panel, gap), 0);
  // once the first copy is gone the second is the item: same place, no jump
  while (panel.item(i)->rect.right > 0 && panel.item(i)->rect.left < 0) panel.MoveItem(i, -2, 0);
  EXPECT_GE(panel.item(i)->rect.left, 106);
  EXPECT_LE(panel.item(i)->rect.left, 108);
  EXPECT_EQ(InkIn(panel, {0, r.top, panel.item(i)->rect.left - 1, r.bottom}), 0);
}

TEST(RuleFont, HeightsBecomePointsAtTheScreenResolution) {
  HDC dc = GetDC(nullptr);
  int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  ASSERT_EQ(dpi, 96) << "the prefix runs at 96 dots per inch";
  struct Case {
    int height;
    bool bold;
    LONG lfHeight;
  } cases[] = {{14, true, -13}, {22, false, -21}, {16, false, -16}, {15, false, -15}, {12, false, -12}, {0, false, -7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    GdiHandle<HFONT> f{CreateRuleFont(DisplayFontFace(), c.height, c.bold)};
    LOGFONTW lf{};
    ASSERT_TRUE(GetObjectW(f.get(), sizeof lf, &lf));
    EXPECT_EQ(lf.lfHeight, c.lfHeight);
    EXPECT_EQ(lf.lfWeight, c.bold ? 700 : 400);
  }
}

struct LabelTest : testing::Test {
  FakeArt art{{{"Ind1", {16, 16, RGB(1, 2, 3)}}, {"Ind2", {16, 16, RGB(200, 100, 50)}}}};
  Parent parent;
};

TEST_F(LabelTest, SpriteShowsItsBitmapAndRegistersARectangleTool) {
  SpriteLabel s;
  ASSERT_TRUE(s.Create({.parent = parent.hwnd(), .x = 256, .y = 50, .bitmapName = "Ind1", .id = 1094, .toolTipId = 126, .show = true}));
  EXPECT_TRUE(HasVisibleStyle(s.hwnd()));
  EXPECT_EQ(PrintedPixel(s.hwnd(), 8, 8), RGB(1, 2, 3));
  s.SetImage("Ind2");
  EXPECT_EQ(PrintedPixel(s.hwnd(), 15, 15), RGB(200, 100, 50));
  EXPECT_EQ(s.imageName(), "Ind2");

  TTTOOLINFOW ti{};
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  ASSERT_TRUE(SendMessageW(s.tip().hwnd(), TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_EQ(ti.hwnd, parent.hwnd());
  EXPECT_EQ(ti.uId, 1094u);
  EXPECT_EQ(ti.rect.left, 256);
  EXPECT_EQ(ti.rect.top, 50);
  EXPECT_EQ(ti.rect.right, 272);
  EXPECT_EQ(ti.rect.bottom, 66);

  SpriteLabel plain;  // no tooltip, hidden, and a missing bitmap draws nothing
  ASSERT_TRUE(plain.Create({.parent = parent.hwnd(), .bitmapName = "Nothing", .id = 5}));
  EXPECT_EQ(plain.tip().hwnd(), nullptr);
  EXPECT_FALSE(HasVisibleStyle(plain.hwnd()));
}

TEST_F(LabelTest, TextLabelFillsItsBackgroundAndDrawsInItsColour) {
  TextLabel l;
  ASSERT_TRUE(l.Create(parent.hwnd(), WS_VISIBLE, {256, 30, 274, 48}, 1034, 106));
  l.SetFont(DisplayFontFace(), true);
  l.textColor = RGB(0, 255, 0);
  l.backColor = RGB(0, 0, 0);
  EXPECT_EQ(PrintedPixel(l.hwnd(), 9, 9), RGB(0, 0, 0));
  l.SetText("D");
  int green = 0;
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 18; ++x) green += PrintedPixel(l.hwnd(), x, y) == RGB(0, 255, 0);
  EXPECT_GT(green, 10);
  EXPECT_EQ(PrintedPixel(l.hwnd(), 17, 17), RGB(0, 0, 0));
  EXPECT_NE(l.tip().hwnd(), nullptr);
}

}  // namespace
