// Helpers of bench/player_poll_wine.sh, the player's idle and playing cost under Wine:
//   pollbench bare SECONDS   a bare window with the player's 200 ms timer, the yardstick
//   pollbench play           presses the running player's Play button
#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "player/CommandIds.h"

namespace {

LRESULT CALLBACK BareProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_TIMER && wp == 2) {
    PostQuitMessage(0);
    return 0;
  }
  if (m == WM_TIMER) return 0;
  return DefWindowProcW(w, m, wp, lp);
}

int Bare(int seconds) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = BareProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"PollBenchBare";
  RegisterClassW(&wc);
  HWND w = CreateWindowExW(0, wc.lpszClassName, L"bare", WS_POPUP | WS_VISIBLE, 100, 100, 328, 175, nullptr,
                           nullptr, wc.hInstance, nullptr);
  SetTimer(w, deck::cmd::PollTimerId, deck::cmd::PollIntervalMs, nullptr);
  SetTimer(w, 2, static_cast<UINT>(seconds) * 1000, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "bare") == 0) return Bare(std::atoi(argv[2]));
  if (argc == 2 && std::strcmp(argv[1], "play") == 0) {
    HWND player = FindWindowW(L"CorvaneDeckPlayerWnd", nullptr);
    if (!player) return 1;
    PostMessageW(player, WM_COMMAND, deck::cmd::Play, 0);
    return 0;
  }
  std::fputs("usage: pollbench bare SECONDS | pollbench play\n", stderr);
  return 2;
}
#else
#include <cstdio>
int main() {
  std::fputs("pollbench: a Windows program\n", stderr);
  return 1;
}
#endif
