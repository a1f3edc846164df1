#pragma once
// The application object: the single-instance marker, the hand-over to a running
// player, and the player window as the main window of the process.

#include <windows.h>

#include <memory>

#include "platform/System.h"
#include "player/win32/CCDPlayWnd.h"

namespace deck {

inline constexpr const char* kInstanceMutexName = "CorvaneDeckPlayer";

class DeckPlayApp {
 public:
  explicit DeckPlayApp(System& sys) : sys_(sys) {}
  ~DeckPlayApp();
  DeckPlayApp(const DeckPlayApp&) = delete;
  DeckPlayApp& operator=(const DeckPlayApp&) = delete;

  // The whole start. False: end the process at once (a second start, or no drive; the
  // window, if any, has been torn down by then).
  bool InitInstance(int showCommand);
  // The message loop; returns the exit code.
  int Run();

  CCDPlayWnd* window() { return window_.get(); }

 private:
  System& sys_;
  HANDLE mutex_ = nullptr;
  std::unique_ptr<CCDPlayWnd> window_;
};

// A second start: the running player is told by a message sent to every top-level
// window, and this process shows nothing.
void HandOverToRunningPlayer();

}  // namespace deck
