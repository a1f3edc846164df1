// The dialogs' and tooltips' fonts have the Japanese characters even where the face the
// templates name is missing. ./test runs this a second time in a Wine prefix without the
// project's font substitutes (DECK_EXPECT_NO_FONT_SUBSTITUTES set), where it is missing.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "player/win32/OptionsDialog.h"
#include "resources/resource.h"
#include "skin/win32/SkinToolTip.h"
#include "ui/win32/JapaneseFont.h"
#include "wine/DialogHarness.h"

namespace deck {
namespace {

// Whether the font has a glyph for every character of the text (else it draws boxes).
bool HasGlyphs(HFONT font, const std::wstring& text) {
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, font ? font : ::GetStockObject(SYSTEM_FONT));
  std::wstring glyphs(text.size(), L'\0');
  ::GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), reinterpret_cast<WORD*>(glyphs.data()),
                     GGI_MARK_NONEXISTING_GLYPHS);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  return glyphs.find(static_cast<wchar_t>(0xFFFF)) == std::wstring::npos;
}

HFONT FontOf(HWND w) { return reinterpret_cast<HFONT>(::SendMessageW(w, WM_GETFONT, 0, 0)); }

TEST(JapaneseFont, DialogsAndTooltipsDrawTheJapaneseCharacters) {
  // Where the prefix has no substitutes the face is missing, as the dialog manager asks.
  LOGFONTW named{};
  named.lfHeight = -12;
  named.lfCharSet = DEFAULT_CHARSET;
  ::lstrcpyW(named.lfFaceName, L"ＭＳ Ｐゴシック");
  const bool plainPrefix = std::getenv("DECK_EXPECT_NO_FONT_SUBSTITUTES") != nullptr;
  if (plainPrefix) EXPECT_FALSE(ui::JapaneseFaceInstead(named).empty()) << "the face is there: nothing is tested";

  const std::wstring text = L"常に手前に表示する";
  test::DialogHarness harness;
  harness.On(IDD_OPTIONS, [&](test::DialogDriver& d) {
    for (int id : {IDC_OPT_TOPMOST, IDC_OPT_INTRO_LABEL, IDOK}) EXPECT_TRUE(HasGlyphs(FontOf(d.Item(id)), text)) << id;
    // The dialog keeps its size in dialog units of the font it got.
    RECT client{}, size{0, 0, 246, 165};
    ::GetClientRect(d.hwnd(), &client);
    ::MapDialogRect(d.hwnd(), &size);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(d.Text(IDC_OPT_TOPMOST), L"常に手前に表示する(&T)");
    d.Escape();
  });
  OptionValues values;
  EXPECT_FALSE(OptionsDialog(values).Run(nullptr));

  HWND owner = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  {
    skin::SkinToolTip tip;
    ASSERT_TRUE(tip.Create(owner));
    EXPECT_TRUE(HasGlyphs(FontOf(tip.hwnd()), L"ｵﾌﾟｼｮﾝ機能"));
  }
  ::DestroyWindow(owner);
}

// The face put in for the missing one is proportional like it, where the system has such a
// face: with a fixed-pitch one the labels' kana no longer fit their boxes.
TEST(JapaneseFont, LabelsFitOnOneLine) {
  LOGFONTW named{};
  named.lfHeight = -12;
  named.lfCharSet = DEFAULT_CHARSET;
  ::lstrcpyW(named.lfFaceName, L"ＭＳ Ｐゴシック");
  const std::wstring instead = ui::JapaneseFaceInstead(named);
  if (!instead.empty()) {
    LOGFONTW put = named;
    put.lfCharSet = SHIFTJIS_CHARSET;
    ::lstrcpynW(put.lfFaceName, instead.c_str(), LF_FACESIZE);
    HFONT font = ::CreateFontIndirectW(&put);
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    EXPECT_TRUE(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) << "a fixed-pitch face instead";
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    ::DeleteObject(font);
  }
  test::DialogHarness harness;
  harness.On(IDD_OPTIONS, [&](test::DialogDriver& d) {
    for (int id : {IDC_OPT_TOPMOST, IDC_OPT_DIGITAL, IDC_OPT_INTRO_LABEL, IDC_OPT_READ_OFFSET_LABEL,
                   IDC_OPT_READ_OFFSET_NOTE, IDC_OPT_SECURE}) {
      HWND item = d.Item(id);
      std::wstring text = d.Text(id);
      std::erase(text, L'&');
      HDC dc = ::GetDC(item);
      HGDIOBJ old = ::SelectObject(dc, FontOf(item));
      SIZE extent{};
      ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
      ::SelectObject(dc, old);
      ::ReleaseDC(item, dc);
      RECT box{};
      ::GetClientRect(item, &box);
      // A check box's text starts after its box (about 16 pixels).
      wchar_t kind[16] = {};
      ::GetClassNameW(item, kind, 16);
      const bool check = ::lstrcmpiW(kind, L"Button") == 0;
      EXPECT_LE(extent.cx + (check ? 16 : 0), box.right) << id;
    }
    d.Escape();
  });
  OptionValues values;
  EXPECT_FALSE(OptionsDialog(values).Run(nullptr));
}

}  // namespace
}  // namespace deck
