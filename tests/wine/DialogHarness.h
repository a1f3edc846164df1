#pragma once
// Drives the program's modal dialogs from their real templates, the way a user would.
//
//   test::DialogHarness harness;
//   harness.On(IDD_PLAY_ORDER, [&](test::DialogDriver& d) {
//     d.SelectLines(1007, {0, 2});       // click, then Ctrl+click in the list box
//     d.Click(1009);                     // the add button
//     EXPECT_EQ(d.Text(1015), L"...");
//     d.Enter();                         // the default button, through the dialog manager
//   });
//   dialog.RunModal(nullptr, IDD_PLAY_ORDER);   // or a command that opens it
//
// The script runs inside the dialog's own modal loop (posted to it once it is made), so
// nested dialogs and message boxes open as they do for a user: a dialog opened from a
// script runs the next script waiting for its template. The dialog is not shown. Keys go
// through IsDialogMessage as the modal loop hands them over (Tab order, Enter, Escape,
// Alt+letter); mouse clicks are button messages at the item's place. A dialog that opens
// without a script, or that a script leaves open, fails the test and is cancelled, so a
// test never hangs.
// Message boxes are not shown: they are recorded in `boxes` and answered with `answer`.

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/win32/Dialog.h"
#include "ui/win32/MessageBox.h"

namespace deck::test {

// A dialog template as the resource holds it (DIALOGEX), in dialog units, to check the
// layout against the design without the rounding of a made window.
struct TemplateItem {
  int id = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD style = 0;
  std::wstring windowClass;  // a name, or "#0x0080"-style for the predefined classes
  std::wstring text;
};
struct DialogTemplate {
  DWORD style = 0;
  short cx = 0, cy = 0;
  std::wstring caption, font;
  int pointSize = 0;
  std::vector<TemplateItem> items;
  const TemplateItem* Find(int id) const {
    for (const TemplateItem& i : items)
      if (i.id == id) return &i;
    return nullptr;
  }
};

inline DialogTemplate ReadTemplate(int templateId) {
  DialogTemplate t;
  HRSRC res = ::FindResourceW(nullptr, MAKEINTRESOURCEW(templateId), MAKEINTRESOURCEW(5));  // RT_DIALOG
  if (!res) return t;
  const auto* p = static_cast<const WORD*>(::LockResource(::LoadResource(nullptr, res)));
  if (!p || p[0] != 1 || p[1] != 0xFFFF) return t;  // DIALOGEX only
  auto dword = [](const WORD* w) { return static_cast<DWORD>(w[0] | (w[1] << 16)); };
  auto text = [](const WORD*& w) {
    std::wstring s;
    if (*w == 0xFFFF) {
      s = L"#" + std::to_wstring(w[1]);
      w += 2;
      return s;
    }
    while (*w) s += static_cast<wchar_t>(*w++);
    ++w;
    return s;
  };
  t.style = dword(p + 6);
  const int count = p[8];
  t.cx = static_cast<short>(p[11]);
  t.cy = static_cast<short>(p[12]);
  const WORD* w = p + 13;
  text(w);  // menu
  text(w);  // class
  t.caption = text(w);
  if (t.style & DS_SETFONT) {
    t.pointSize = w[0];
    w += 3;  // size, weight, italic and charset
    t.font = text(w);
  }
  for (int i = 0; i < count; ++i) {
    w = reinterpret_cast<const WORD*>((reinterpret_cast<UINT_PTR>(w) + 3) & ~UINT_PTR(3));
    TemplateItem item;
    item.style = dword(w + 4);
    item.x = static_cast<short>(w[6]);
    item.y = static_cast<short>(w[7]);
    item.cx = static_cast<short>(w[8]);
    item.cy = static_cast<short>(w[9]);
    item.id = static_cast<int>(dword(w + 10));
    w += 12;
    item.windowClass = text(w);
    item.text = text(w);
    const WORD extra = *w++;
    w = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(w) + extra);
    t.items.push_back(item);
  }
  return t;
}

class DialogDriver {
 public:
  explicit DialogDriver(HWND dialog) : dlg_(dialog) {}

  HWND hwnd() const { return dlg_; }
  HWND Item(int id) const { return ::GetDlgItem(dlg_, id); }

  // Texts and states.
  std::wstring Caption() const { return WindowText(dlg_); }
  std::wstring Text(int id) const { return WindowText(Item(id)); }
  bool Enabled(int id) const { return ::IsWindowEnabled(Item(id)) != FALSE; }
  bool Checked(int id) const { return ::SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  int FocusId() const { return ::GetDlgCtrlID(::GetFocus()); }

  // The keyboard. Each key is a key-down, the characters TranslateMessage makes of it,
  // and a key-up, each offered to IsDialogMessage first.
  void Key(UINT vk, bool shift = false, bool control = false) { Press(vk, shift, control, false); }
  void Tab() { Key(VK_TAB); }
  void ShiftTab() { Key(VK_TAB, true); }
  void Enter() { Key(VK_RETURN); }
  void Escape() { Key(VK_ESCAPE); }
  // Alt + the underlined letter.
  void Mnemonic(wchar_t letter) { Press(static_cast<UINT>(::towupper(letter)), false, false, true); }
  // Characters typed into the control with the focus (as an input method delivers them).
  void Type(const std::wstring& text) {
    for (wchar_t c : text) Deliver(WM_CHAR, c, 1);
  }
  void Focus(int id) { ::SetFocus(Item(id)); }
  // The ids the focus visits with Tab from the control that has it, until it comes back.
  std::vector<int> TabOrder() {
    std::vector<int> ids;
    const HWND start = ::GetFocus();
    for (int i = 0; i < 64; ++i) {
      Tab();
      ids.push_back(FocusId());
      if (::GetFocus() == start) break;
    }
    return ids;
  }

  // Buttons: a click with the mouse (press and release over it).
  void Click(int id) { MouseClick(Item(id), Centre(Item(id)), 0); }
  void SetText(int id, const std::wstring& text) { ::SetWindowTextW(Item(id), text.c_str()); }

  // List boxes.
  int LineCount(int id) const { return static_cast<int>(::SendMessageW(Item(id), LB_GETCOUNT, 0, 0)); }
  std::wstring Line(int id, int line) const {
    const LRESULT n = ::SendMessageW(Item(id), LB_GETTEXTLEN, line, 0);
    if (n == LB_ERR) return L"<none>";
    std::wstring s(static_cast<std::size_t>(n) + 1, L'\0');
    ::SendMessageW(Item(id), LB_GETTEXT, line, reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<std::size_t>(n));
    return s;
  }
  std::vector<std::wstring> Lines(int id) const {
    std::vector<std::wstring> out;
    for (int i = 0; i < LineCount(id); ++i) out.push_back(Line(id, i));
    return out;
  }
  std::vector<int> SelectedLines(int id) const {
    std::vector<int> out;
    for (int i = 0; i < LineCount(id); ++i)
      if (::SendMessageW(Item(id), LB_GETSEL, i, 0) > 0) out.push_back(i);
    return out;
  }
  // Clicks the first line, then Ctrl+clicks the others (extended-selection boxes); a
  // single-selection box ends with the last one selected.
  void SelectLines(int id, const std::vector<int>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) ClickLine(id, lines[i], i > 0 ? MK_CONTROL : 0);
  }
  void ClickLine(int id, int line, WPARAM keys = 0) { MouseClick(Item(id), LineCentre(id, line), keys); }
  void DoubleClickLine(int id, int line) { MouseDoubleClick(Item(id), LineCentre(id, line)); }

  // Drop-down list combo boxes: chosen with the keyboard (Home, then Down), which is
  // how the box reports a change of selection to the dialog.
  int ComboCount(int id) const { return static_cast<int>(::SendMessageW(Item(id), CB_GETCOUNT, 0, 0)); }
  int ComboSelection(int id) const { return static_cast<int>(::SendMessageW(Item(id), CB_GETCURSEL, 0, 0)); }
  std::wstring ComboLine(int id, int line) const {
    const LRESULT n = ::SendMessageW(Item(id), CB_GETLBTEXTLEN, line, 0);
    if (n == CB_ERR) return L"<none>";
    std::wstring s(static_cast<std::size_t>(n) + 1, L'\0');
    ::SendMessageW(Item(id), CB_GETLBTEXT, line, reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<std::size_t>(n));
    return s;
  }
  void ComboPick(int id, int line) {
    Focus(id);
    Key(VK_HOME);
    for (int i = 0; i < line; ++i) Key(VK_DOWN);
  }

  // List views (report style).
  int RowCount(int id) const { return static_cast<int>(ListView_GetItemCount(Item(id))); }
  std::wstring Cell(int id, int row, int column) const {
    wchar_t buf[512] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buf;
    item.cchTextMax = 512;
    ::SendMessageW(Item(id), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return buf;
  }
  int RowImage(int id, int row) const {
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    ::SendMessageW(Item(id), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return item.iImage;
  }
  int SelectedRow(int id) const { return ListView_GetNextItem(Item(id), -1, LVNI_SELECTED); }
  bool RowChecked(int id, int row) const { return ListView_GetCheckState(Item(id), row) != 0; }
  std::wstring ColumnTitle(int id, int column) const {
    wchar_t buf[256] = {};
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT;
    col.pszText = buf;
    col.cchTextMax = 256;
    ::SendMessageW(Item(id), LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&col));
    return buf;
  }
  void ClickRow(int id, int row) { MouseClick(Item(id), RowPoint(id, row, LVIR_LABEL), 0); }
  void DoubleClickRow(int id, int row) { MouseDoubleClick(Item(id), RowPoint(id, row, LVIR_LABEL)); }
  // A click on the row's check box (the state image left of its icon).
  void ClickRowCheckBox(int id, int row) {
    const HWND lv = Item(id);
    RECT r{};
    ListView_GetItemRect(lv, row, &r, LVIR_BOUNDS);
    for (int x = r.left; x < r.right; ++x) {
      LVHITTESTINFO hit{};
      hit.pt = POINT{x, (r.top + r.bottom) / 2};
      if (ListView_HitTest(lv, &hit) == row && (hit.flags & LVHT_ONITEMSTATEICON)) {
        MouseClick(lv, hit.pt, 0);
        return;
      }
    }
    ADD_FAILURE() << "row " << row << " of list " << id << " shows no check box";
  }

  // Track bars.
  int SliderPos(int id) const { return static_cast<int>(::SendMessageW(Item(id), TBM_GETPOS, 0, 0)); }

 private:
  static std::wstring WindowText(HWND w) {
    std::wstring s(static_cast<std::size_t>(::GetWindowTextLengthW(w)) + 1, L'\0');
    s.resize(static_cast<std::size_t>(::GetWindowTextW(w, s.data(), static_cast<int>(s.size()))));
    return s;
  }
  static POINT Centre(HWND w) {
    RECT r{};
    ::GetClientRect(w, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  POINT LineCentre(int id, int line) const {
    ::SendMessageW(Item(id), LB_SETTOPINDEX, line, 0);
    RECT r{};
    ::SendMessageW(Item(id), LB_GETITEMRECT, line, reinterpret_cast<LPARAM>(&r));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  POINT RowPoint(int id, int row, int part) const {
    ListView_EnsureVisible(Item(id), row, FALSE);
    RECT r{};
    ListView_GetItemRect(Item(id), row, &r, part);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  // Offers one message to the dialog manager as the modal loop does, then lets the
  // dialog's queue run (TranslateMessage posts the characters of a key there).
  void Deliver(UINT msg, WPARAM wp, LPARAM lp) {
    MSG m{::GetFocus() ? ::GetFocus() : dlg_, msg, wp, lp, 0, {}};
    if (!::IsDialogMessageW(dlg_, &m)) {
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
    }
    Pump();
  }
  void Pump() {
    MSG m;
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(m.wParam));
        return;
      }
      if (!::IsDialogMessageW(dlg_, &m)) {
        ::TranslateMessage(&m);
        ::DispatchMessageW(&m);
      }
    }
  }
  void Press(UINT vk, bool shift, bool control, bool alt) {
    BYTE keys[256] = {}, saved[256] = {};
    ::GetKeyboardState(saved);
    ::memcpy(keys, saved, sizeof keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    keys[VK_CONTROL] = control ? 0x80 : 0;
    keys[VK_MENU] = alt ? 0x80 : 0;
    ::SetKeyboardState(keys);
    const LPARAM scan = static_cast<LPARAM>(::MapVirtualKeyW(vk, 0)) << 16;
    const LPARAM context = alt ? (1 << 29) : 0;
    Deliver(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 1 | scan | context);
    ::SetKeyboardState(keys);
    Deliver(alt ? WM_SYSKEYUP : WM_KEYUP, vk, 1 | scan | context | (1 << 30) | (1u << 31));
    ::SetKeyboardState(saved);
  }
  void MouseClick(HWND w, POINT p, WPARAM keys) {
    // A control that tracks the mouse in a loop of its own (the list view) finds the
    // release already waiting and returns.
    ::PostMessageW(w, WM_LBUTTONUP, keys, MAKELPARAM(p.x, p.y));
    ::SendMessageW(w, WM_LBUTTONDOWN, keys | MK_LBUTTON, MAKELPARAM(p.x, p.y));
    Pump();
  }
  void MouseDoubleClick(HWND w, POINT p) {
    MouseClick(w, p, 0);
    ::PostMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    ::SendMessageW(w, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    Pump();
  }

  HWND dlg_;
};

// Scripts for the dialogs that will open, taken in order by template id, and the record
// of message boxes. One harness at a time; it removes its hooks when it goes.
class DialogHarness {
 public:
  using Script = std::function<void(DialogDriver&)>;

  DialogHarness() {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};  // as the program does at start
    ::InitCommonControlsEx(&icc);
    Self() = this;
    ui::SetDialogHook([](HWND dialog, int templateId) { Self()->Opened(dialog, templateId); });
    ui::SetMessageHook([](const ui::MessageRecord& r) {
      Self()->boxes.push_back(r);
      return Self()->answer;
    });
  }
  ~DialogHarness() {
    ui::SetDialogHook(nullptr);
    ui::SetMessageHook(nullptr);
    Self() = nullptr;
    for (const auto& [id, script] : pending_) ADD_FAILURE() << "dialog " << id << " never opened";
  }
  DialogHarness(const DialogHarness&) = delete;
  DialogHarness& operator=(const DialogHarness&) = delete;

  // The next dialog made from this template runs the script; it must close the dialog.
  void On(int templateId, Script script) { pending_.emplace_back(templateId, std::move(script)); }

  std::vector<ui::MessageRecord> boxes;
  int answer = IDOK;
  std::vector<int> opened;  // template ids, in the order the dialogs opened

 private:
  static DialogHarness*& Self() {
    static DialogHarness* self = nullptr;
    return self;
  }
  static UINT RunMessage() {
    static const UINT msg = ::RegisterWindowMessageW(L"DeckDialogHarnessRun");
    return msg;
  }

  static constexpr WPARAM kRun = 0, kCheckEnded = 1;
  struct Running {
    WNDPROC previous;
    Script script;
    int templateId;
  };

  void Opened(HWND dialog, int templateId) {
    opened.push_back(templateId);
    auto* run = new Running{nullptr, nullptr, templateId};
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      if (it->first != templateId) continue;
      run->script = std::move(it->second);
      pending_.erase(it);
      break;
    }
    if (!run->script) {
      ADD_FAILURE() << "dialog " << templateId << " opened without a script";
      run->script = [](DialogDriver& d) { ::EndDialog(d.hwnd(), IDCANCEL); };
    }
    ::SetPropW(dialog, L"DeckDialogHarness", run);
    run->previous = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DialogHarness::Proc)));
    ::PostMessageW(dialog, RunMessage(), kRun, 0);
  }

  static LRESULT CALLBACK Proc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
    auto* run = static_cast<Running*>(::GetPropW(dialog, L"DeckDialogHarness"));
    const WNDPROC previous = run->previous;
    if (msg == RunMessage() && wp == kRun && run->script) {
      // The dialog stays hidden: the modal loop would show it once its queue is empty,
      // which it never is before the script ends it (and a window that is never mapped
      // costs Wine no wait for a window manager). Controls behave the same.
      Script script = std::move(run->script);
      run->script = nullptr;
      DialogDriver driver(dialog);
      script(driver);
      // Reaches the dialog only while its loop still runs, i.e. when nothing ended it.
      ::PostMessageW(dialog, RunMessage(), kCheckEnded, 0);
      return 0;
    }
    if (msg == RunMessage() && wp == kCheckEnded) {
      ADD_FAILURE() << "the script left dialog " << run->templateId << " open";
      ::EndDialog(dialog, IDCANCEL);
      return 0;
    }
    if (msg == WM_NCDESTROY) {
      ::SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      ::RemovePropW(dialog, L"DeckDialogHarness");
      delete run;
    }
    return ::CallWindowProcW(previous, dialog, msg, wp, lp);
  }

  std::deque<std::pair<int, Script>> pending_;
};

}  // namespace deck::test
