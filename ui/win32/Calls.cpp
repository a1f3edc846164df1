#include "ui/win32/Calls.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/win32/TextApi.h"
#include "ui/win32/ControlApi.h"

namespace deck::ui {

HINSTANCE Module() { return ::GetModuleHandleA(nullptr); }

LRESULT Send(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  return ByForm([&](auto api) { return api.sendMessage(w, msg, wp, lp); });
}
BOOL Post(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  return ByForm([&](auto api) { return api.postMessage(w, msg, wp, lp); });
}
LRESULT DefProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  return ByForm([&](auto api) { return api.defWindowProc(w, msg, wp, lp); });
}
LRESULT CallProc(WNDPROC proc, HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  return ByForm([&](auto api) { return api.callWindowProc(proc, w, msg, wp, lp); });
}
LONG_PTR GetLong(HWND w, int index) {
  return ByForm([&](auto api) { return api.getWindowLongPtr(w, index); });
}
LONG_PTR SetLong(HWND w, int index, LONG_PTR value) {
  return ByForm([&](auto api) { return api.setWindowLongPtr(w, index, value); });
}

HANDLE GetProperty(HWND w, const char* name) { return ::GetPropA(w, name); }
void SetProperty(HWND w, const char* name, HANDLE value) { ::SetPropA(w, name, value); }
void RemoveProperty(HWND w, const char* name) { ::RemovePropA(w, name); }
UINT RegisterMessage(const char* name) { return ::RegisterWindowMessageA(name); }

void RedrawShown(HWND w, const RECT* part) {
  if (w && ::IsWindowVisible(w)) ::RedrawWindow(w, part, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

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
  return ByForm([&](auto api) {
    return api.createWindowEx(exStyle, api.Text(className).c_str(), nullptr, style, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr, Module(), nullptr);
  });
}

void SetTitle(HWND w, const std::wstring& text) {
  ByForm([&](auto api) { api.setWindowText(w, api.Text(text).c_str()); });
}

bool AddTool(HWND tip, const TTTOOLINFOW& tool) {
  return ByFormOfControls([&](auto api) {
    // The two structures differ only in the text pointer's type.
    typename decltype(api)::ToolInfo info;
    static_assert(sizeof info == sizeof tool);
    std::memcpy(&info, &tool, sizeof info);
    typename decltype(api)::String text;
    if (tool.lpszText == LPSTR_TEXTCALLBACKW) {
      info.lpszText = api.kTextCallback;
    } else if (tool.lpszText && !IS_INTRESOURCE(tool.lpszText)) {
      text = api.Text(std::wstring(tool.lpszText));
      info.lpszText = text.data();
    }
    return api.sendMessage(tip, api.kAddTool, 0, reinterpret_cast<LPARAM>(&info)) != 0;
  });
}

BOOL AppendMenuText(HMENU menu, UINT flags, UINT_PTR id, const std::wstring& text) {
  return ByForm([&](auto api) { return api.appendMenu(menu, flags, id, api.Shown(text).c_str()); });
}
BOOL AppendMenuItem(HMENU menu, UINT flags, UINT_PTR id) { return ::AppendMenuA(menu, flags, id, nullptr); }

void ShowHelp(HWND owner, const std::wstring& path, UINT command, ULONG_PTR data) {
  ByForm([&](auto api) { api.winHelp(owner, api.Text(path).c_str(), command, data); });
}

HFONT CreateFontFrom(const LOGFONTW& font) {
  return ByForm([&](auto api) {
    typename decltype(api)::LogFont f{};
    std::memcpy(&f, &font, offsetof(LOGFONTW, lfFaceName));  // the same fields up to the name
    auto face = api.Text(std::wstring(font.lfFaceName));
    face.resize(std::min<std::size_t>(face.size(), LF_FACESIZE - 1));
    std::copy(face.begin(), face.end(), f.lfFaceName);
    return api.createFontIndirect(&f);
  });
}

bool NextMessage(MSG& msg) {
  return ByForm([&](auto api) { return api.getMessage(&msg, nullptr, 0, 0); }) > 0;
}
void DispatchOne(const MSG& msg) {
  ByForm([&](auto api) { api.dispatchMessage(&msg); });
}

namespace {
template <typename Fn>
Fn CommonControls(const char* name) {
  return SystemEntry<Fn>("comctl32.dll", name);
}
}  // namespace

bool InitCommonControlsOnce() {
  static const bool done = [] {
    if (const auto init = CommonControls<decltype(&::InitCommonControlsEx)>("InitCommonControlsEx")) {
      INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
      return init(&icc) != FALSE;
    }
    // The first Windows 95's common controls (4.00) have only the older call, which
    // registers the same classes; found at run time, a missing Ex no longer stops the start.
    const auto old = CommonControls<decltype(&::InitCommonControls)>("InitCommonControls");
    if (old) old();
    return old != nullptr;
  }();
  return done;
}

HIMAGELIST CreateImageList(int cx, int cy, UINT flags, int initial, int grow) {
  static const auto fn = CommonControls<decltype(&::ImageList_Create)>("ImageList_Create");
  return fn ? fn(cx, cy, flags, initial, grow) : nullptr;
}

int AddImageListIcon(HIMAGELIST list, HICON icon) {
  static const auto fn = CommonControls<decltype(&::ImageList_ReplaceIcon)>("ImageList_ReplaceIcon");
  return fn && list ? fn(list, -1, icon) : -1;
}

void DestroyImageList(HIMAGELIST list) {
  static const auto fn = CommonControls<decltype(&::ImageList_Destroy)>("ImageList_Destroy");
  if (fn && list) fn(list);
}

}  // namespace deck::ui
