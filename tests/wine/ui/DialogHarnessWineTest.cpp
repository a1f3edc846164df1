// The dialog harness itself: mouse clicks on list boxes and list views made at run time
// inside a real dialog, and dialogs that a script does not close.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>
#include <windows.h>
#include <commctrl.h>

#include "resources/resource.h"
#include "ui/win32/Dialog.h"
#include "wine/DialogHarness.h"

namespace deck {
namespace {

constexpr int kList = 500, kView = 501;

void AddControls(HWND dialog) {
  // LBS_EXTENDEDSEL allows several selected lines, which the selection of 0 and 3 needs, while a
  // plain click still drops the others.
  HWND list = ::CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | LBS_EXTENDEDSEL | LBS_NOTIFY, 0, 0, 120,
                                90, dialog, reinterpret_cast<HMENU>(kList), nullptr, nullptr);
  for (const wchar_t* line : {L"one", L"two", L"three", L"four"})
    ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
  HWND view = ::CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 130, 0, 150, 90, dialog,
                                reinterpret_cast<HMENU>(kView), nullptr, nullptr);
  // These list view styles can't be passed to CreateWindowExW(); they are set by a message once
  // the window exists.
  ListView_SetExtendedListViewStyle(view, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT | LVCF_WIDTH;
  col.cx = 120;
  col.pszText = const_cast<wchar_t*>(L"name");
  ::SendMessageW(view, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
  for (int i = 0; i < 3; ++i) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = const_cast<wchar_t*>(i == 0 ? L"a" : i == 1 ? L"b" : L"c");
    ::SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
}

TEST(DialogHarness, ClicksSelectLinesAndRowsAndToggleCheckBoxes) {
  test::DialogHarness harness;
  // The script is stored under the dialog's id and runs while RunModal() has that dialog open, so
  // its expectations are checked before the call returns. Enter() closes the dialog with IDOK; a
  // script that ends without closing it is reported as a failure.
  harness.On(IDD_ABOUTBOX, [](test::DialogDriver& d) {
    AddControls(d.hwnd());
    d.ClickLine(kList, 1);
    EXPECT_EQ(d.SelectedLines(kList), std::vector<int>{1});
    d.SelectLines(kList, {0, 3});
    EXPECT_EQ(d.SelectedLines(kList), (std::vector<int>{0, 3}));
    d.ClickLine(kList, 2);  // a plain click selects only that line
    EXPECT_EQ(d.SelectedLines(kList), std::vector<int>{2});
    EXPECT_EQ(d.Lines(kList), (std::vector<std::wstring>{L"one", L"two", L"three", L"four"}));

    d.ClickRow(kView, 2);
    EXPECT_EQ(d.SelectedRow(kView), 2);
    EXPECT_EQ(d.Cell(kView, 2, 0), L"c");
    EXPECT_FALSE(d.RowChecked(kView, 1));
    // Aims at the check box and not the row: row 1 goes from unchecked to checked and back.
    d.ClickRowCheckBox(kView, 1);
    EXPECT_TRUE(d.RowChecked(kView, 1));
    d.ClickRowCheckBox(kView, 1);
    EXPECT_FALSE(d.RowChecked(kView, 1));
    d.Enter();
  });
  EXPECT_EQ(ui::Dialog().RunModal(nullptr, IDD_ABOUTBOX), IDOK);
  EXPECT_EQ(harness.opened, std::vector<int>{IDD_ABOUTBOX});
}

TEST(DialogHarness, ADialogLeftOpenOrOpenedWithoutAScriptFailsAndIsCancelled) {
  INT_PTR result = 0;
  // The macro passes when the block raises exactly one nonfatal failure containing this text. The
  // harness lives inside the block, so what it reports up to its destruction is caught too. It
  // cancels the dialog, which lets RunModal() return instead of waiting for a user.
  EXPECT_NONFATAL_FAILURE(
      {
        test::DialogHarness harness;
        harness.On(IDD_ABOUTBOX, [](test::DialogDriver&) {});
        result = ui::Dialog().RunModal(nullptr, IDD_ABOUTBOX);
      },
      "left dialog 100 open");
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_NONFATAL_FAILURE(
      {
        test::DialogHarness harness;
        result = ui::Dialog().RunModal(nullptr, IDD_ABOUTBOX);
      },
      "opened without a script");
  EXPECT_EQ(result, IDCANCEL);
}

}  // namespace
}  // namespace deck
