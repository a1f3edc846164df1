// The texts and templates the shell shows, checked through the real resources.
#include <gtest/gtest.h>
#include <windows.h>

#include "DeckVersion.h"
#include "player/win32/AboutBox.h"
#include "resources/resource.h"
#include "ui/win32/Dialog.h"
#include "ui/win32/MessageBox.h"

namespace deck {
namespace {

std::wstring WindowText(HWND w) {
  wchar_t buf[256] = {};
  ::GetWindowTextW(w, buf, 256);
  return buf;
}

TEST(Resources, StringsComeOutWhole) {
  struct Case {
    UINT id;
    const wchar_t* text;
  };
  const Case cases[] = {
      {IDS_CAPTION, L"Corvane CD PLAYER"},
      {IDS_NO_DRIVE, L"有効なCD-ROMドライブが認識できません。\nプログラムを終了します。"},
      {IDS_SYSMENU_ABOUT, L"DECKPLAY のﾊﾞｰｼﾞｮﾝ情報(&A)..."},
      {IDS_DRIVE_LETTER_LINE, L"DRIVE %c："},
      {IDS_ORDER_LINE, L"ﾄﾗｯｸ%3d\t( %2d : %02d) %s"},
      {IDS_COL_TITLE, L"タイトル　　　　　"},
      {IDS_RIP_JOB_NO_SPACE, L"「%s」\nファイル保存先の空き容量が足りません。\n設定をやり直しますか？"},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::LoadText(c.id), c.text) << c.id;
  EXPECT_EQ(ui::LoadText(9999), L"");
}

TEST(Resources, ModeMenuHasSixPopupsAndProgramEditStartsGrey) {
  HMENU menu = ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MODE_MENU));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(::GetMenuItemCount(menu), 6);
  const int counts[] = {2, 4, 3, 2, 3, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(::GetMenuItemCount(::GetSubMenu(menu, i)), counts[i]) << i;
  EXPECT_EQ(::GetMenuItemID(::GetSubMenu(menu, 1), 1), 32777u);  // remaining time sits second
  EXPECT_TRUE(::GetMenuState(menu, 32789, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_FALSE(::GetMenuState(menu, 32788, MF_BYCOMMAND) & MF_GRAYED);
  ::DestroyMenu(menu);
}

TEST(MessageBoxHook, RecordsTheTextAndPressesTheButton) {
  std::vector<ui::MessageRecord> shown;
  ui::SetMessageHook([&](const ui::MessageRecord& r) {
    shown.push_back(r);
    return IDNO;
  });
  EXPECT_EQ(ui::ShowMessage(nullptr, IDS_DEST_NO_SPACE, IDS_CAPTION, MB_YESNO | MB_ICONQUESTION), IDNO);
  ui::SetMessageHook(nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, ui::LoadText(IDS_DEST_NO_SPACE));
  EXPECT_EQ(shown[0].caption, L"Corvane CD PLAYER");
  EXPECT_EQ(shown[0].type, UINT(MB_YESNO | MB_ICONQUESTION));
}

TEST(AboutBox, ShowsNameVersionAndClosesWithOk) {
  std::wstring title, name, version;
  RECT client{}, expected{0, 0, 147, 97};
  bool hasIcon = false;
  ui::SetDialogHook([&](HWND dlg, int id) {
    EXPECT_EQ(id, IDD_ABOUTBOX);
    title = WindowText(dlg);
    name = WindowText(::GetDlgItem(dlg, IDC_ABOUT_NAME));
    version = WindowText(::GetDlgItem(dlg, IDC_ABOUT_VERSION));
    hasIcon = ::SendDlgItemMessageW(dlg, IDC_ABOUT_ICON, STM_GETICON, 0, 0) != 0;
    ::GetClientRect(dlg, &client);
    ::MapDialogRect(dlg, &expected);
    ::PostMessageW(dlg, WM_COMMAND, IDOK, 0);
  });
  ShowAboutBox(nullptr);
  ui::SetDialogHook(nullptr);
  EXPECT_EQ(title, L"ﾊﾞｰｼﾞｮﾝ情報");
  EXPECT_EQ(name, L"Corvane CD PLAYER");
  EXPECT_EQ(version, L"Ver " DECK_VERSION_W);  // the build's one version
  // The icon is part of the artwork; where the program carries it, the box shows it.
  if (::FindResourceW(nullptr, MAKEINTRESOURCEW(IDR_MAINFRAME), RT_GROUP_ICON)) EXPECT_TRUE(hasIcon);
  EXPECT_EQ(client.right, expected.right);
  EXPECT_EQ(client.bottom, expected.bottom);
}

}  // namespace
}  // namespace deck
