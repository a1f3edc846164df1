#include "app/win32/DeckPlayApp.h"

#include "ui/win32/Calls.h"

#include <commctrl.h>

namespace deck {

namespace {
BOOL CALLBACK SendHandOver(HWND w, LPARAM) {
  // Synchronous: a window that does not answer holds the second start until it does.
  ui::Send(w, kMsgDeckPlayer, 0, 0);
  return TRUE;
}
}  // namespace

void HandOverToRunningPlayer() { ::EnumWindows(&SendHandOver, 0); }

DeckPlayApp::~DeckPlayApp() {
  window_.reset();
  if (mutex_) ::CloseHandle(mutex_);
}

bool DeckPlayApp::InitInstance(int showCommand) {
  if (HANDLE running = ::OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kInstanceMutexName)) {
    ::CloseHandle(running);
    HandOverToRunningPlayer();
    return false;
  }
  // Not owned and never waited on: its existence alone marks a running player.
  mutex_ = ::CreateMutexA(nullptr, FALSE, kInstanceMutexName);

  window_ = std::make_unique<CCDPlayWnd>(sys_);
  if (!window_->created() || !window_->InitPlayer()) {
    window_.reset();
    return false;
  }
  window_->onDestroyed = [] { ::PostQuitMessage(0); };
  window_->ShowAtStart(showCommand);
  // The common controls the dialogs use, once the window is on the screen (its tooltips,
  // made just after it is shown, are the first to need them).
  ui::InitCommonControlsOnce();
  return true;
}

int DeckPlayApp::Run() {
  MSG msg;
  while (ui::NextMessage(msg)) {
    ::TranslateMessage(&msg);
    ui::DispatchOne(msg);
  }
  window_.reset();
  return static_cast<int>(msg.wParam);
}

}  // namespace deck
