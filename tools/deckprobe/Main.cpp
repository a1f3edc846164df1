// Drives a player started on its own from outside, as a user would: waits for its window,
// checks that it has the disc (its buttons follow the drive's state), plays, pauses and
// stops through the command ids and closes it. Used by the family checks on the real exe.
#ifdef _WIN32
#include <windows.h>

#include <cstdio>

#include "player/CommandIds.h"

namespace {
HWND player = nullptr;
int failed = 0;

struct FindButton {
  int id;
  HWND found;
};

BOOL CALLBACK MatchButton(HWND w, LPARAM p) {
  auto& f = *reinterpret_cast<FindButton*>(p);
  if (::GetDlgCtrlID(w) != f.id || !::IsWindowVisible(w)) return TRUE;
  f.found = w;
  return FALSE;
}

// The button of that command in the shown layout (both layouts carry the same ids).
HWND Button(int id) {
  FindButton find{id, nullptr};
  ::EnumChildWindows(player, &MatchButton, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

bool Enabled(int id) {
  HWND b = Button(id);
  return b && ::IsWindowEnabled(b);
}

// The player shows a state at its next poll (a fifth of a second); waits up to 10 s.
bool Await(const char* what, bool play, bool stop) {
  for (int i = 0; i < 200; ++i) {
    if (Enabled(deck::cmd::Play) == play && Enabled(deck::cmd::Stop) == stop) {
      std::printf("ok   %s\n", what);
      return true;
    }
    ::Sleep(50);
  }
  std::printf("FAIL %s: play %s, stop %s\n", what, Enabled(deck::cmd::Play) ? "enabled" : "disabled",
              Enabled(deck::cmd::Stop) ? "enabled" : "disabled");
  ++failed;
  return false;
}

void Command(int id) { ::PostMessageW(player, WM_COMMAND, id, 0); }
}  // namespace

int main() {
  // The player is started beside this probe; give it up to 30 s to come up.
  for (int i = 0; i < 300 && !player; ++i) {
    player = ::FindWindowW(L"CorvaneDeckPlayerWnd", nullptr);
    if (!player) ::Sleep(100);
  }
  if (!player) {
    std::puts("FAIL no player window");
    return 1;
  }
  wchar_t caption[64] = {};
  ::GetWindowTextW(player, caption, 64);
  if (lstrcmpW(caption, L"Corvane CD PLAYER") == 0) {
    std::puts("ok   window up");
  } else {
    std::puts("FAIL window caption");
    ++failed;
  }
  // Play is offered only for a stopped disc with audio tracks.
  if (Await("disc with audio, stopped", true, false)) {
    Command(deck::cmd::Play);
    if (Await("playing", false, true)) {
      Command(deck::cmd::Pause);
      // Pausing keeps Stop; Play stays off until the disc is stopped.
      if (Await("paused", false, true)) {
        Command(deck::cmd::Stop);
        Await("stopped", true, false);
      }
    }
  }
  ::PostMessageW(player, WM_CLOSE, 0, 0);
  return failed ? 1 : 0;
}
#else
#include <cstdio>
int main() {
  std::fputs("deckprobe: a Windows program\n", stderr);
  return 1;
}
#endif
