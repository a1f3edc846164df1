#include "ui/win32/Calls.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/win32/SystemTextForm.h"
#include "platform/win32/Text.h"

namespace deck::ui {

namespace {
bool Wide() { return SystemIsWide(); }
}  // namespace

HINSTANCE Module() { return ::GetModuleHandleA(nullptr); }

LRESULT Send(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  return Wide() ? ::SendMessageW(w, msg, wp, lp) : ::SendMessageA(w, msg, wp, lp);
}
BOOL Post(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  return Wide() ? ::PostMessageW(w, msg, wp, lp) : ::PostMessageA(w, msg, wp, lp);
}
LRESULT DefProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  return Wide() ? ::DefWindowProcW(w, msg, wp, lp) : ::DefWindowProcA(w, msg, wp, lp);
}
LRESULT CallProc(WNDPROC proc, HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  return Wide() ? ::CallWindowProcW(proc, w, msg, wp, lp) : ::CallWindowProcA(proc, w, msg, wp, lp);
}
LONG_PTR GetLong(HWND w, int index) { return Wide() ? ::GetWindowLongPtrW(w, index) : ::GetWindowLongPtrA(w, index); }
LONG_PTR SetLong(HWND w, int index, LONG_PTR value) {
  return Wide() ? ::SetWindowLongPtrW(w, index, value) : ::SetWindowLongPtrA(w, index, value);
}

HANDLE GetProperty(HWND w, const char* name) { return ::GetPropA(w, name); }
void SetProperty(HWND w, const char* name, HANDLE value) { ::SetPropA(w, name, value); }
void RemoveProperty(HWND w, const char* name) { ::RemovePropA(w, name); }
UINT RegisterMessage(const char* name) { return ::RegisterWindowMessageA(name); }

HMENU LoadMenuResource(UINT id) { return ::LoadMenuA(Module(), MAKEINTRESOURCEA(id)); }
HCURSOR LoadSystemCursor(LPCWSTR id) { return ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(id)); }
HCURSOR LoadCursorResource(UINT id) { return ::LoadCursorA(Module(), MAKEINTRESOURCEA(id)); }
HICON LoadIconResource(UINT id) { return ::LoadIconA(Module(), MAKEINTRESOURCEA(id)); }
HANDLE LoadImageResource(UINT id, UINT type, int cx, int cy, UINT flags) {
  return ::LoadImageA(Module(), MAKEINTRESOURCEA(id), type, cx, cy, flags);
}

HANDLE LoadNamedImage(const char* name, UINT type, int cx, int cy, UINT flags) {
  return ::LoadImageA(Module(), name, type, cx, cy, flags);
}

HWND CreateSystemWindow(DWORD exStyle, const wchar_t* className, DWORD style, HWND parent) {
  if (Wide())
    return ::CreateWindowExW(exStyle, className, nullptr, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, parent, nullptr, Module(), nullptr);
  return ::CreateWindowExA(exStyle, To932(className).c_str(), nullptr, style, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr, Module(), nullptr);
}

void SetTitle(HWND w, const std::wstring& text) {
  if (Wide()) {
    ::SetWindowTextW(w, text.c_str());
  } else {
    ::SetWindowTextA(w, To932(text).c_str());
  }
}

bool AddTool(HWND tip, const TTTOOLINFOW& tool) {
  if (Wide()) return ::SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != 0;
  // The two structures differ only in the text pointer's type.
  static_assert(sizeof(TTTOOLINFOA) == sizeof(TTTOOLINFOW));
  TTTOOLINFOA a;
  std::memcpy(&a, &tool, sizeof a);
  std::string text;
  if (tool.lpszText == LPSTR_TEXTCALLBACKW) {
    a.lpszText = LPSTR_TEXTCALLBACKA;
  } else if (tool.lpszText && !IS_INTRESOURCE(tool.lpszText)) {
    text = To932(tool.lpszText);
    a.lpszText = text.data();
  }
  return ::SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&a)) != 0;
}

BOOL AppendMenuText(HMENU menu, UINT flags, UINT_PTR id, const std::wstring& text) {
  if (Wide()) return ::AppendMenuW(menu, flags, id, text.c_str());
  return ::AppendMenuA(menu, flags, id, To932(text).c_str());
}
BOOL AppendMenuItem(HMENU menu, UINT flags, UINT_PTR id) { return ::AppendMenuA(menu, flags, id, nullptr); }

void ShowHelp(HWND owner, const std::wstring& path, UINT command, ULONG_PTR data) {
  if (Wide()) {
    ::WinHelpW(owner, path.c_str(), command, data);
  } else {
    ::WinHelpA(owner, To932(path).c_str(), command, data);
  }
}

HFONT CreateFontFrom(const LOGFONTW& font) {
  if (Wide()) return ::CreateFontIndirectW(&font);
  LOGFONTA a{};
  std::memcpy(&a, &font, offsetof(LOGFONTA, lfFaceName));  // the same fields up to the name
  std::string face = To932(font.lfFaceName);
  face.resize(std::min<std::size_t>(face.size(), LF_FACESIZE - 1));
  std::memcpy(a.lfFaceName, face.c_str(), face.size() + 1);
  return ::CreateFontIndirectA(&a);
}

bool NextMessage(MSG& msg) { return (Wide() ? ::GetMessageW(&msg, nullptr, 0, 0) : ::GetMessageA(&msg, nullptr, 0, 0)) > 0; }
void DispatchOne(const MSG& msg) {
  if (Wide()) {
    ::DispatchMessageW(&msg);
  } else {
    ::DispatchMessageA(&msg);
  }
}

}  // namespace deck::ui
