#include "ui/win32/Controls.h"

#include "ui/win32/Calls.h"
#include "ui/win32/ControlApi.h"
#include "ui/win32/MessageBox.h"

namespace deck::ui {

// On Windows 95/98 the controls are ANSI and take the bytes as they are; on the NT family
// the texts go in as UTF-16.

void SetText(HWND w, const std::string& text) {
  ByForm([&](auto api) { api.setWindowText(w, api.Text(text).c_str()); });
}

namespace {
template <typename Api>
typename Api::String WindowText(Api api, HWND w) {
  typename Api::String s(static_cast<std::size_t>(api.getWindowTextLength(w)) + 1, {});
  s.resize(static_cast<std::size_t>(api.getWindowText(w, s.data(), static_cast<int>(s.size()))));
  return s;
}
}  // namespace

std::string GetText(HWND w) {
  return ByForm([&](auto api) { return api.Typed(WindowText(api, w).c_str()); });
}

std::wstring GetWideText(HWND w) {
  return ByForm([&](auto api) { return api.Wide(WindowText(api, w).c_str()); });
}

void SetUnicodeText(HWND w, const std::u16string& text) {
  // What the ANSI controls can show of it.
  ByForm([&](auto api) { api.setWindowText(w, api.Shown(std::wstring(text.begin(), text.end())).c_str()); });
}

std::string LoadString932(UINT id) { return To932(LoadText(id)); }

BOOL AppendMenuLine(HMENU menu, UINT flags, UINT_PTR id, const std::string& text) {
  return ByForm([&](auto api) { return api.appendMenu(menu, flags, id, api.Text(text).c_str()); });
}

namespace {
// A control's text in its form: code page 932 bytes, or characters shown as well as the
// form allows.
template <typename Api>
typename Api::String FormText(Api api, const std::string& cp932) {
  return api.Text(cp932);
}
template <typename Api>
typename Api::String FormText(Api api, const std::u16string& text) {
  return api.Shown(std::wstring(text.begin(), text.end()));
}
template <typename Api>
typename Api::String FormText(Api api, const FileName& name) {
  return NameInForm(api, name.code, name.text);
}

template <typename Text>
int AddLine(HWND control, UINT add, UINT setData, const Text& text, LPARAM data) {
  const int i = ByForm([&](auto api) {
    return static_cast<int>(api.sendMessage(control, add, 0, reinterpret_cast<LPARAM>(FormText(api, text).c_str())));
  });
  if (i >= 0) Send(control, setData, i, data);
  return i;
}
}  // namespace

int AddListLine(HWND listBox, const std::string& text, LPARAM data) {
  return AddLine(listBox, LB_ADDSTRING, LB_SETITEMDATA, text, data);
}

int AddListLine(HWND listBox, const std::u16string& text, LPARAM data) {
  return AddLine(listBox, LB_ADDSTRING, LB_SETITEMDATA, text, data);
}

int AddComboLine(HWND combo, const std::string& text, LPARAM data) {
  return AddLine(combo, CB_ADDSTRING, CB_SETITEMDATA, text, data);
}

int AddComboExLine(HWND comboEx, const std::string& text, int image, LPARAM data) {
  return ByFormOfControls([&](auto api) {
    auto label = api.Text(text);
    typename decltype(api)::ComboExItem item{};
    item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM;
    item.iItem = -1;  // at the end
    item.iImage = item.iSelectedImage = image;
    item.lParam = data;
    item.pszText = label.data();
    return static_cast<int>(api.sendMessage(comboEx, api.kComboExInsert, 0, reinterpret_cast<LPARAM>(&item)));
  });
}

void SetTreeItemImage(HWND tree, HTREEITEM item, int image) {
  TVITEMA it{};  // no text: the ANSI message serves both forms
  it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  it.hItem = item;
  it.iImage = it.iSelectedImage = image;
  Send(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
}

void SetFileDialogText(HWND fileDialog, int id, const std::string& text) {
  ByForm([&](auto api) {
    api.sendMessage(fileDialog, CDM_SETCONTROLTEXT, id, reinterpret_cast<LPARAM>(api.Text(text).c_str()));
  });
}

void AddColumn(HWND listView, int column, const std::string& title) {
  ByFormOfControls([&](auto api) {
    auto label = api.Text(title);
    typename decltype(api)::ListColumn col{};
    col.mask = LVCF_TEXT | LVCF_SUBITEM | LVCF_FMT;
    col.fmt = LVCFMT_LEFT;
    col.iSubItem = column;
    col.pszText = label.data();
    api.sendMessage(listView, api.kListInsertColumn, column, reinterpret_cast<LPARAM>(&col));
  });
}

namespace {
template <typename Text>
int InsertRowOf(HWND listView, int row, const Text& text, int image, LPARAM data) {
  return ByFormOfControls([&](auto api) {
    auto label = FormText(api, text);
    typename decltype(api)::ListItem item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = row;
    item.iImage = image;
    item.lParam = data;
    item.pszText = label.data();
    return static_cast<int>(api.sendMessage(listView, api.kListInsert, 0, reinterpret_cast<LPARAM>(&item)));
  });
}
}  // namespace

int InsertRow(HWND listView, int row, const std::string& text, int image, LPARAM data) {
  return InsertRowOf(listView, row, text, image, data);
}
int InsertRow(HWND listView, int row, const std::u16string& text, int image, LPARAM data) {
  return InsertRowOf(listView, row, text, image, data);
}

int TextWidth(HWND listView, const std::string& text) {
  return ByFormOfControls([&](auto api) {
    return static_cast<int>(
        api.sendMessage(listView, api.kListStringWidth, 0, reinterpret_cast<LPARAM>(api.Text(text).c_str())));
  });
}

void SetText(HWND w, const FileName& name) {
  ByForm([&](auto api) { api.setWindowText(w, FormText(api, name).c_str()); });
}

bool GetNameText(HWND w, NameCode code, std::string& name) {
  return ByForm([&](auto api) { return NameFromForm(api, WindowText(api, w).c_str(), code, name); });
}

namespace {
template <typename Text>
HTREEITEM InsertTreeItemOf(HWND tree, HTREEITEM parent, const Text& text, int image) {
  return ByFormOfControls([&](auto api) {
    auto label = FormText(api, text);
    typename decltype(api)::TreeInsert ins{};
    ins.hParent = parent ? parent : TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    ins.item.iImage = ins.item.iSelectedImage = image;
    ins.item.pszText = label.data();
    return reinterpret_cast<HTREEITEM>(api.sendMessage(tree, api.kTreeInsert, 0, reinterpret_cast<LPARAM>(&ins)));
  });
}

template <typename Api>
typename Api::String TreeLabel(Api api, HWND tree, HTREEITEM item) {
  typename Api::Char buf[MAX_PATH + 1] = {};
  typename Api::TreeItem it{};
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = buf;
  it.cchTextMax = MAX_PATH;
  api.sendMessage(tree, api.kTreeGet, 0, reinterpret_cast<LPARAM>(&it));
  return buf;
}

template <typename Text>
void SetCellOf(HWND listView, int row, int column, const Text& text) {
  ByFormOfControls([&](auto api) {
    auto label = FormText(api, text);
    typename decltype(api)::ListItem item{};
    item.iSubItem = column;
    item.pszText = label.data();
    api.sendMessage(listView, api.kListSetText, row, reinterpret_cast<LPARAM>(&item));
  });
}
}  // namespace

HTREEITEM InsertTreeItem(HWND tree, HTREEITEM parent, const std::string& text, int image) {
  return InsertTreeItemOf(tree, parent, text, image);
}
HTREEITEM InsertTreeItem(HWND tree, HTREEITEM parent, const FileName& name, int image) {
  return InsertTreeItemOf(tree, parent, name, image);
}

std::string TreeItemText(HWND tree, HTREEITEM item) {
  return ByFormOfControls([&](auto api) { return api.Cp932(TreeLabel(api, tree, item).c_str()); });
}

// A label that the code cannot hold names no folder of its files.
std::string TreeItemName(HWND tree, HTREEITEM item, NameCode code) {
  return ByFormOfControls([&](auto api) {
    std::string name;
    return NameFromForm(api, TreeLabel(api, tree, item).c_str(), code, name) ? name : std::string();
  });
}

void SetCell(HWND listView, int row, int column, const std::string& text) { SetCellOf(listView, row, column, text); }
void SetCell(HWND listView, int row, int column, const FileName& name) { SetCellOf(listView, row, column, name); }

}  // namespace deck::ui
