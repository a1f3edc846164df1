#include "ui/win32/Controls.h"

#include <commctrl.h>

#include "platform/win32/Text.h"
#include "ui/win32/MessageBox.h"

namespace deck::ui {

void SetText(HWND w, const std::string& text) { ::SetWindowTextW(w, WideFrom932(text).c_str()); }

std::string GetText(HWND w) {
  std::wstring s(static_cast<std::size_t>(::GetWindowTextLengthW(w)) + 1, L'\0');
  s.resize(static_cast<std::size_t>(::GetWindowTextW(w, s.data(), static_cast<int>(s.size()))));
  return To932(s);
}

std::string LoadString932(UINT id) { return To932(LoadText(id)); }

int AddListLine(HWND listBox, const std::string& text, LPARAM data) {
  const int i = static_cast<int>(
      ::SendMessageW(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFrom932(text).c_str())));
  if (i >= 0) ::SendMessageW(listBox, LB_SETITEMDATA, i, data);
  return i;
}

int AddComboLine(HWND combo, const std::string& text, LPARAM data) {
  const int i =
      static_cast<int>(::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFrom932(text).c_str())));
  if (i >= 0) ::SendMessageW(combo, CB_SETITEMDATA, i, data);
  return i;
}

void AddColumn(HWND listView, int column, const std::string& title) {
  std::wstring w = WideFrom932(title);
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT | LVCF_SUBITEM | LVCF_FMT;
  col.fmt = LVCFMT_LEFT;
  col.pszText = w.data();
  col.iSubItem = column;
  ::SendMessageW(listView, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&col));
}

int InsertRow(HWND listView, int row, const std::string& text, int image, LPARAM data) {
  std::wstring w = WideFrom932(text);
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  item.iItem = row;
  item.pszText = w.data();
  item.iImage = image;
  item.lParam = data;
  return static_cast<int>(::SendMessageW(listView, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

void SetCell(HWND listView, int row, int column, const std::string& text) {
  std::wstring w = WideFrom932(text);
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = w.data();
  ::SendMessageW(listView, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

int TextWidth(HWND listView, const std::string& text) {
  return static_cast<int>(
      ::SendMessageW(listView, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(WideFrom932(text).c_str())));
}

}  // namespace deck::ui
