// The window layer makes and drives every window in the machine's text form: ANSI windows
// with code page 932 bytes on Windows 95/98, Unicode windows on the NT family. Each form
// must show the same Japanese texts.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "platform/win32/SystemTextForm.h"
#include "ui/win32/Calls.h"
#include "ui/win32/Controls.h"
#include "ui/win32/Window.h"

namespace deck {
namespace {

const std::string kTitle = "\x89\xb9\x8a\x79 CD";  // "音楽 CD"
const std::wstring kTitleWide = L"\u97f3\u697d CD";

class Plain : public ui::Window {};

class WindowLayerForms : public ::testing::TestWithParam<TextForm> {};

TEST_P(WindowLayerForms, WindowsMenusAndListsTakeTheForm) {
  ScopedTextForm form(GetParam());
  const bool wide = GetParam() == TextForm::Wide;
  ASSERT_TRUE(ui::Window::Register({.name = wide ? L"DeckFormTestW" : L"DeckFormTestA"}));
  Plain w;
  ASSERT_TRUE(w.Create({.className = wide ? L"DeckFormTestW" : L"DeckFormTestA", .title = kTitleWide.c_str(),
                        .style = WS_OVERLAPPEDWINDOW}));
  EXPECT_EQ(::IsWindowUnicode(w.hwnd()) != FALSE, wide) << "the class and window follow the form";
  EXPECT_EQ(ui::GetText(w.hwnd()), kTitle);
  char bytes[32] = {};
  ::GetWindowTextA(w.hwnd(), bytes, sizeof bytes);
  EXPECT_EQ(std::string(bytes), kTitle) << "the system sees the same text";
  ui::SetText(w.hwnd(), "\x83\x65\x83\x58\x83\x67");  // "テスト"
  wchar_t back[32] = {};
  ::GetWindowTextW(w.hwnd(), back, 32);
  EXPECT_EQ(std::wstring(back), L"\u30c6\u30b9\u30c8");
  ui::SetTitle(w.hwnd(), kTitleWide);
  EXPECT_EQ(ui::GetText(w.hwnd()), kTitle);

  HMENU menu = ::CreatePopupMenu();
  ui::AppendMenuLine(menu, MF_STRING, 7, kTitle);
  ui::AppendMenuText(menu, MF_STRING, 8, kTitleWide);
  for (UINT id : {7u, 8u}) {
    wchar_t item[32] = {};
    ::GetMenuStringW(menu, id, item, 32, MF_BYCOMMAND);
    EXPECT_EQ(std::wstring(item), kTitleWide) << id;
  }
  ::DestroyMenu(menu);

  HWND list = ::CreateWindowExA(0, "LISTBOX", "", WS_CHILD, 0, 0, 100, 100, w.hwnd(), nullptr, nullptr, nullptr);
  EXPECT_EQ(ui::AddListLine(list, kTitle, 42), 0);
  wchar_t line[32] = {};
  ::SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(line));
  EXPECT_EQ(std::wstring(line), kTitleWide);
  EXPECT_EQ(ui::Send(list, LB_GETITEMDATA, 0), 42);

  // Tree and list views: what goes in through the layer reads back the same through the
  // layer and as UTF-16 from the control.
  HWND tree = ui::CreateSystemWindow(0, WC_TREEVIEWW, WS_CHILD, w.hwnd());
  HTREEITEM item = ui::InsertTreeItem(tree, nullptr, kTitle, 0);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(ui::TreeItemText(tree, item), kTitle);
  wchar_t label[32] = {};
  TVITEMW it{};
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = label;
  it.cchTextMax = 32;
  ::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  EXPECT_EQ(std::wstring(label), kTitleWide);
  HWND view = ui::CreateSystemWindow(0, WC_LISTVIEWW, WS_CHILD | LVS_REPORT, w.hwnd());
  ui::AddColumn(view, 0, "x");
  EXPECT_EQ(ui::InsertRow(view, 0, kTitle, 0, 5), 0);
  ui::SetCell(view, 0, 0, kTitle + "!");
  LVITEMW cell{};
  cell.pszText = label;
  cell.cchTextMax = 32;
  ::SendMessageW(view, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&cell));
  EXPECT_EQ(std::wstring(label), kTitleWide + L"!");
  w.Destroy();
}

INSTANTIATE_TEST_SUITE_P(Forms, WindowLayerForms, ::testing::Values(TextForm::Ansi, TextForm::Wide),
                         [](const auto& i) { return i.param == TextForm::Ansi ? "Ansi" : "Wide"; });

}  // namespace
}  // namespace deck
