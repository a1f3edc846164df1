// Every resource is tagged Japanese, the language of its texts. The program's lookups
// name no language: the system picks the thread's or its own first and falls back to
// the one there is. This program also runs on a code page 1252 system (English locale),
// where those first choices are all wrong.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "DeckVersion.h"
#include "resources/resource.h"
#include "ui/win32/MessageBox.h"

namespace deck {
namespace {

constexpr LANGID kJapanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);

struct Tag {
  std::wstring where;
  LANGID language;
};

std::wstring Name(LPCWSTR n) { return IS_INTRESOURCE(n) ? std::to_wstring(LOWORD(n)) : std::wstring(n); }

BOOL CALLBACK OnLanguage(HMODULE, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR p) {
  reinterpret_cast<std::vector<Tag>*>(p)->push_back({Name(type) + L"/" + Name(name), language});
  return TRUE;
}
BOOL CALLBACK OnName(HMODULE m, LPCWSTR type, LPWSTR name, LONG_PTR p) {
  ::EnumResourceLanguagesW(m, type, name, &OnLanguage, p);
  return TRUE;
}
BOOL CALLBACK OnType(HMODULE m, LPWSTR type, LONG_PTR p) {
  // The linker's manifest is not a text and is looked up by its number alone.
  if (type != RT_MANIFEST) ::EnumResourceNamesW(m, type, &OnName, p);
  return TRUE;
}

TEST(ResourceLanguage, EveryResourceIsJapanese) {
  std::vector<Tag> tags;
  ::EnumResourceTypesW(nullptr, &OnType, reinterpret_cast<LONG_PTR>(&tags));
  ASSERT_GT(tags.size(), 40u);  // strings, menus, dialogs, artwork, version
  for (const Tag& t : tags) EXPECT_EQ(t.language, kJapanese) << std::string(t.where.begin(), t.where.end());
}

INT_PTR CALLBACK NoHandling(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// What the program loads, in the forms it loads them, once with the system's own choice
// of language and once with an English thread locale.
void ExpectLookupsFindTheResources() {
  HMODULE self = ::GetModuleHandleW(nullptr);
  EXPECT_EQ(ui::LoadText(IDS_CAPTION), L"Corvane CD PLAYER");
  char ansi[64] = {};
  EXPECT_GT(::LoadStringA(self, IDS_CAPTION, ansi, sizeof ansi), 0);  // the 95/98 path
  EXPECT_STREQ(ansi, "Corvane CD PLAYER");
  EXPECT_NE(::FindResourceW(self, MAKEINTRESOURCEW(IDD_ABOUTBOX), RT_DIALOG), nullptr);
  HMENU menu = ::LoadMenuW(self, MAKEINTRESOURCEW(IDR_MODE_MENU));
  EXPECT_NE(menu, nullptr);
  if (menu) ::DestroyMenu(menu);
  HBITMAP bmp = static_cast<HBITMAP>(::LoadImageW(self, L"BmpActive1", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  EXPECT_NE(bmp, nullptr);
  if (bmp) ::DeleteObject(bmp);
  EXPECT_NE(::LoadIconW(self, MAKEINTRESOURCEW(IDR_MAINFRAME)), nullptr);
  EXPECT_NE(::LoadCursorW(self, MAKEINTRESOURCEW(IDC_HAND_POINT)), nullptr);
  // A dialog made from its template: the about box, which shows the build's version.
  HWND box = ::CreateDialogParamW(self, MAKEINTRESOURCEW(IDD_ABOUTBOX), nullptr,
                                  &NoHandling, 0);
  ASSERT_NE(box, nullptr);
  wchar_t version[64] = {};
  ::GetDlgItemTextW(box, IDC_ABOUT_VERSION, version, 64);
  EXPECT_STREQ(version, L"Ver " DECK_VERSION_W);
  ::DestroyWindow(box);
}

TEST(ResourceLanguage, LookupsFindThemInTheSystemsLanguage) { ExpectLookupsFindTheResources(); }

TEST(ResourceLanguage, LookupsFindThemWithAnEnglishThreadLocale) {
  const LCID before = ::GetThreadLocale();
  ASSERT_TRUE(::SetThreadLocale(MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT)));
  ExpectLookupsFindTheResources();
  ::SetThreadLocale(before);
}

}  // namespace
}  // namespace deck
