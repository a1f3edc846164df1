#include "skin/win32/SkinToolTip.h"

#include <windowsx.h>

#include <algorithm>

#include "ui/win32/Calls.h"
#include "ui/win32/JapaneseFont.h"

namespace deck::skin {

namespace {

TTTOOLINFOW ToolInfo() {
  TTTOOLINFOW ti{};
  // The size every common-controls version accepts; the newer fields are not used.
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  return ti;
}

ToolTipDeferral* openDeferral = nullptr;

}  // namespace

SkinToolTip::~SkinToolTip() {
  if (deferredBy_) std::erase(deferredBy_->pending_, this);
}

bool SkinToolTip::Create(HWND owner) {
  if (hwnd() || deferredBy_) return true;
  if (openDeferral) {
    deferredBy_ = openDeferral;
    owner_ = owner;
    openDeferral->pending_.push_back(this);
    return true;
  }
  return MakeWindow(owner);
}

bool SkinToolTip::MakeWindow(HWND owner) {
  ui::InitCommonControlsOnce();
  if (!ui::Window::Create({.exStyle = WS_EX_TOPMOST,
                           .className = TOOLTIPS_CLASSW,
                           .style = WS_POPUP | TTS_ALWAYSTIP,
                           .x = CW_USEDEFAULT,
                           .y = CW_USEDEFAULT,
                           .width = CW_USEDEFAULT,
                           .height = CW_USEDEFAULT,
                           .parent = owner}))
    return false;
  ui::UseJapaneseFont(hwnd());
  if (quiet_) SetQuiet(true);  // made while a menu is open
  return true;
}

bool SkinToolTip::Add(Tool tool) {
  if (deferredBy_) {
    tools_.push_back(std::move(tool));
    return true;
  }
  if (!hwnd()) return false;
  tool.info.lpszText = const_cast<wchar_t*>(tool.text.c_str());
  return ui::AddTool(hwnd(), tool.info);
}

bool SkinToolTip::AddWindowTool(HWND control, const std::wstring& text, bool relayed) {
  TTTOOLINFOW ti = ToolInfo();
  ti.uFlags = TTF_IDISHWND | (relayed ? 0 : TTF_SUBCLASS);
  ti.hwnd = GetParent(control);
  ti.uId = reinterpret_cast<UINT_PTR>(control);
  return Add({ti, text});
}

bool SkinToolTip::AddRectTool(HWND window, const std::wstring& text, const RECT& rect, UINT_PTR toolId) {
  TTTOOLINFOW ti = ToolInfo();
  ti.uFlags = 0;
  ti.hwnd = window;
  ti.uId = toolId;
  ti.rect = rect;
  return Add({ti, text});
}

void SkinToolTip::RelayMouse(HWND window, UINT msg, WPARAM wp, LPARAM lp) const {
  switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      break;
    default:
      return;
  }
  if (!hwnd()) return;
  MSG m{window, msg, wp, lp, static_cast<DWORD>(GetMessageTime()), {}};
  const DWORD at = GetMessagePos();
  m.pt = {GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  ui::Send(hwnd(), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
}

void SkinToolTip::SetQuiet(bool quiet) {
  quiet_ = quiet;
  if (!hwnd()) return;
  if (quiet) ui::Send(hwnd(), TTM_POP, 0, 0);
  ui::Send(hwnd(), TTM_ACTIVATE, quiet ? FALSE : TRUE, 0);
}

LRESULT SkinToolTip::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (quiet_) {
    switch (msg) {
      case WM_TIMER:
        // The tooltip's own delays (show, reshow, pop): they run again once quiet ends.
        return 0;
      case WM_WINDOWPOSCHANGING:
        // Whatever else asks it to show (a relayed event, a tracking request) is refused.
        reinterpret_cast<WINDOWPOS*>(lp)->flags &= ~SWP_SHOWWINDOW;
        break;
      default:
        break;
    }
  }
  return Default(msg, wp, lp);
}

ToolTipDeferral::~ToolTipDeferral() {
  for (SkinToolTip* tip : pending_) {
    tip->deferredBy_ = nullptr;
    tip->tools_.clear();
  }
  if (openDeferral == this) openDeferral = nullptr;
}

bool ToolTipDeferral::Open() {
  if (openDeferral) return false;
  openDeferral = this;
  return true;
}

void ToolTipDeferral::Close() {
  if (openDeferral == this) openDeferral = nullptr;
}

void ToolTipDeferral::Release() {
  std::vector<SkinToolTip*> tips;
  tips.swap(pending_);
  for (SkinToolTip* tip : tips) {
    tip->deferredBy_ = nullptr;
    std::vector<SkinToolTip::Tool> tools;
    tools.swap(tip->tools_);
    if (!tip->MakeWindow(tip->owner_)) continue;
    for (SkinToolTip::Tool& t : tools) tip->Add(std::move(t));
  }
}

}  // namespace deck::skin
