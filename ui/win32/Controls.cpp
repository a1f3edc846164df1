#include "ui/win32/Controls.h"

#include <commctrl.h>
#include <commdlg.h>

#include "platform/win32/SystemTextForm.h"
#include "platform/win32/Text.h"
#include "ui/win32/Calls.h"
#include "ui/win32/MessageBox.h"

namespace deck::ui {

// On Windows 95/98 the controls are ANSI and take the bytes as they are; on the NT family
// the texts go in as UTF-16.
namespace {
bool Wide() { return SystemIsWide(); }
LPARAM Bytes(const std::string& s) { return reinterpret_cast<LPARAM>(s.c_str()); }
}  // namespace

void SetText(HWND w, const std::string& text) {
  if (Wide()) {
    ::SetWindowTextW(w, WideFrom932(text).c_str());
  } else {
    ::SetWindowTextA(w, text.c_str());
  }
}

std::string GetText(HWND w) {
  if (!Wide()) {
    std::string s(static_cast<std::size_t>(::GetWindowTextLengthA(w)) + 1, '\0');
    s.resize(static_cast<std::size_t>(::GetWindowTextA(w, s.data(), static_cast<int>(s.size()))));
    return s;
  }
  return To932(GetWideText(w));
}

std::wstring GetWideText(HWND w) {
  if (!Wide()) return WideFrom932(GetText(w));
  std::wstring s(static_cast<std::size_t>(::GetWindowTextLengthW(w)) + 1, L'\0');
  s.resize(static_cast<std::size_t>(::GetWindowTextW(w, s.data(), static_cast<int>(s.size()))));
  return s;
}

void SetUnicodeText(HWND w, const std::u16string& text) {
  const std::wstring wide(text.begin(), text.end());
  if (Wide()) {
    ::SetWindowTextW(w, wide.c_str());
  } else {
    ::SetWindowTextA(w, To932(wide).c_str());  // what the ANSI controls can show
  }
}

std::string LoadString932(UINT id) { return To932(LoadText(id)); }

BOOL AppendMenuLine(HMENU menu, UINT flags, UINT_PTR id, const std::string& text) {
  if (Wide()) return ::AppendMenuW(menu, flags, id, WideFrom932(text).c_str());
  return ::AppendMenuA(menu, flags, id, text.c_str());
}

namespace {
int AddLine(HWND control, UINT add, UINT setData, const std::string& text, LPARAM data) {
  const int i = static_cast<int>(Wide() ? ::SendMessageW(control, add, 0, reinterpret_cast<LPARAM>(WideFrom932(text).c_str()))
                                        : ::SendMessageA(control, add, 0, Bytes(text)));
  if (i >= 0) Send(control, setData, i, data);
  return i;
}
}  // namespace

int AddListLine(HWND listBox, const std::string& text, LPARAM data) {
  return AddLine(listBox, LB_ADDSTRING, LB_SETITEMDATA, text, data);
}

int AddComboLine(HWND combo, const std::string& text, LPARAM data) {
  return AddLine(combo, CB_ADDSTRING, CB_SETITEMDATA, text, data);
}

int AddComboExLine(HWND comboEx, const std::string& text, int image, LPARAM data) {
  auto fill = [&](auto& item) {
    item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM;
    item.iItem = -1;  // at the end
    item.iImage = item.iSelectedImage = image;
    item.lParam = data;
  };
  if (!Wide()) {
    std::string a = text;
    COMBOBOXEXITEMA item{};
    fill(item);
    item.pszText = a.data();
    return static_cast<int>(::SendMessageA(comboEx, CBEM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  }
  std::wstring w = WideFrom932(text);
  COMBOBOXEXITEMW item{};
  fill(item);
  item.pszText = w.data();
  return static_cast<int>(::SendMessageW(comboEx, CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

HTREEITEM InsertTreeItem(HWND tree, HTREEITEM parent, const std::string& text, int image) {
  auto fill = [&](auto& ins) {
    ins.hParent = parent ? parent : TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    ins.item.iImage = ins.item.iSelectedImage = image;
  };
  LRESULT r;
  if (!Wide()) {
    std::string a = text;
    TVINSERTSTRUCTA ins{};
    fill(ins);
    ins.item.pszText = a.data();
    r = ::SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins));
  } else {
    std::wstring w = WideFrom932(text);
    TVINSERTSTRUCTW ins{};
    fill(ins);
    ins.item.pszText = w.data();
    r = ::SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins));
  }
  return reinterpret_cast<HTREEITEM>(r);
}

std::string TreeItemText(HWND tree, HTREEITEM item) {
  if (!Wide()) {
    char buf[MAX_PATH + 1] = {};
    TVITEMA it{};
    it.mask = TVIF_TEXT;
    it.hItem = item;
    it.pszText = buf;
    it.cchTextMax = MAX_PATH;
    ::SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
    return buf;
  }
  wchar_t buf[MAX_PATH + 1] = {};
  TVITEMW it{};
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = buf;
  it.cchTextMax = MAX_PATH;
  ::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  return To932(buf);
}

void SetTreeItemImage(HWND tree, HTREEITEM item, int image) {
  TVITEMA it{};  // no text: the ANSI message serves both forms
  it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  it.hItem = item;
  it.iImage = it.iSelectedImage = image;
  Send(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
}

void SetFileDialogText(HWND fileDialog, int id, const std::string& text) {
  if (Wide()) {
    ::SendMessageW(fileDialog, CDM_SETCONTROLTEXT, id, reinterpret_cast<LPARAM>(WideFrom932(text).c_str()));
  } else {
    ::SendMessageA(fileDialog, CDM_SETCONTROLTEXT, id, Bytes(text));
  }
}

// The list-view structures differ only in the text pointer's type; Fill sets the rest.
template <typename Column>
void FillColumn(Column& col, int column) {
  col.mask = LVCF_TEXT | LVCF_SUBITEM | LVCF_FMT;
  col.fmt = LVCFMT_LEFT;
  col.iSubItem = column;
}

void AddColumn(HWND listView, int column, const std::string& title) {
  if (!Wide()) {
    std::string a = title;
    LVCOLUMNA col{};
    FillColumn(col, column);
    col.pszText = a.data();
    ::SendMessageA(listView, LVM_INSERTCOLUMNA, column, reinterpret_cast<LPARAM>(&col));
    return;
  }
  std::wstring w = WideFrom932(title);
  LVCOLUMNW col{};
  FillColumn(col, column);
  col.pszText = w.data();
  ::SendMessageW(listView, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&col));
}

template <typename Item>
void FillRow(Item& item, int row, int image, LPARAM data) {
  item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  item.iItem = row;
  item.iImage = image;
  item.lParam = data;
}

int InsertRow(HWND listView, int row, const std::string& text, int image, LPARAM data) {
  if (!Wide()) {
    std::string a = text;
    LVITEMA item{};
    FillRow(item, row, image, data);
    item.pszText = a.data();
    return static_cast<int>(::SendMessageA(listView, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  }
  std::wstring w = WideFrom932(text);
  LVITEMW item{};
  FillRow(item, row, image, data);
  item.pszText = w.data();
  return static_cast<int>(::SendMessageW(listView, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

void SetCell(HWND listView, int row, int column, const std::string& text) {
  if (!Wide()) {
    std::string a = text;
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = a.data();
    ::SendMessageA(listView, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return;
  }
  std::wstring w = WideFrom932(text);
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = w.data();
  ::SendMessageW(listView, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

int TextWidth(HWND listView, const std::string& text) {
  if (!Wide()) return static_cast<int>(::SendMessageA(listView, LVM_GETSTRINGWIDTHA, 0, Bytes(text)));
  return static_cast<int>(
      ::SendMessageW(listView, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(WideFrom932(text).c_str())));
}

}  // namespace deck::ui
