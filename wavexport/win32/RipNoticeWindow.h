#pragma once
// The worker's notices as window messages: posted, never sent, so the worker never
// waits for the dialog's thread.
//
// A drive can finish a block far faster than the dialog can show it, and posted messages
// are handed out before mouse and key input: one progress message per block would bury
// the Stop button's click and could fill the thread's queue (10,000 messages on Windows),
// losing the end notice. So at most one progress message is in the queue at a time (the
// progress words carry the figures, the message only says "look"), and the end notice is
// posted again until the queue takes it.

#include <windows.h>

#include <atomic>

#include "wavexport/RipWorker.h"

namespace deck {

class RipNoticeWindow : public RipNoticeTarget {
 public:
  using PostFunction = BOOL(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
  explicit RipNoticeWindow(HWND window, PostFunction post = &::PostMessageA) : window_(window), post_(post) {}
  void Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

  // The dialog has read the progress words after the last progress message: the worker
  // may post the next one.
  void ProgressSeen() { progressPending_ = 0; }

 private:
  HWND window_;
  PostFunction post_;
  std::atomic<std::int32_t> progressPending_{0};
};

}  // namespace deck
