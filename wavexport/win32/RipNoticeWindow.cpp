#include "wavexport/win32/RipNoticeWindow.h"

namespace deck {

// The A form on purpose: the message carries no text, and the 95/98 family has it.
void RipNoticeWindow::Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  if (window_) ::PostMessageA(window_, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
}

}  // namespace deck
