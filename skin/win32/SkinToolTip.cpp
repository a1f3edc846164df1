#include "skin/win32/SkinToolTip.h"

#include "ui/win32/Calls.h"
#include "ui/win32/JapaneseFont.h"

#include <commctrl.h>

namespace deck::skin {

namespace {

TTTOOLINFOW ToolInfo() {
  TTTOOLINFOW ti{};
  // The size every common-controls version accepts; the newer fields are not used.
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  return ti;
}

}  // namespace

SkinToolTip::~SkinToolTip() {
  if (hwnd_) DestroyWindow(hwnd_);
}

bool SkinToolTip::Create(HWND owner) {
  if (hwnd_) return true;
  static const bool init = [] {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    return InitCommonControlsEx(&icc) != FALSE;
  }();
  (void)init;
  hwnd_ = ui::CreateSystemWindow(WS_EX_TOPMOST, TOOLTIPS_CLASSW, WS_POPUP | TTS_ALWAYSTIP, owner);
  if (hwnd_) ui::UseJapaneseFont(hwnd_);
  return hwnd_ != nullptr;
}

bool SkinToolTip::AddWindowTool(HWND control, const std::wstring& text) {
  if (!hwnd_) return false;
  TTTOOLINFOW ti = ToolInfo();
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = GetParent(control);
  ti.uId = reinterpret_cast<UINT_PTR>(control);
  ti.lpszText = const_cast<wchar_t*>(text.c_str());
  return ui::AddTool(hwnd_, ti);
}

bool SkinToolTip::AddRectTool(HWND window, const std::wstring& text, const RECT& rect, UINT_PTR toolId) {
  if (!hwnd_) return false;
  TTTOOLINFOW ti = ToolInfo();
  ti.uFlags = TTF_SUBCLASS;
  ti.hwnd = window;
  ti.uId = toolId;
  ti.rect = rect;
  ti.lpszText = const_cast<wchar_t*>(text.c_str());
  return ui::AddTool(hwnd_, ti);
}

}  // namespace deck::skin
