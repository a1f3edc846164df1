#include "wavexport/win32/RipNoticeWindow.h"

namespace deck {

// The A form on purpose: the message carries no text, and the 95/98 family has it.
void RipNoticeWindow::Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  if (!window_) return;
  const auto wp = static_cast<WPARAM>(wParam);
  const auto lp = static_cast<LPARAM>(lParam);
  if (wParam == kRipNoticeProgress) {
    if (progressPending_.exchange(1) != 0) return;
    if (!post_(window_, message, wp, lp)) progressPending_ = 0;
    return;
  }
  // A full queue drains as the dialog works; a window that is gone takes nothing more.
  while (!post_(window_, message, wp, lp) && ::IsWindow(window_)) ::Sleep(10);
}

}  // namespace deck
