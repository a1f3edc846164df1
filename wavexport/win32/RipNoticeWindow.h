#pragma once
// The worker's notices as window messages: posted, never sent, so the worker never
// waits for the dialog's thread.

#include <windows.h>

#include "wavexport/RipWorker.h"

namespace deck {

class RipNoticeWindow : public RipNoticeTarget {
 public:
  explicit RipNoticeWindow(HWND window) : window_(window) {}
  void Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

 private:
  HWND window_;
};

}  // namespace deck
