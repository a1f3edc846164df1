// Ends a running player the way a user would: answers its message box with OK, or asks
// its window to close. Used by ./run to end the player it started on a virtual display.
#ifdef _WIN32
#include <windows.h>

#include <cstdio>

namespace {
// The player's boxes carry its caption; OK (or the Enter key's default button) ends them.
BOOL CALLBACK AnswerBox(HWND w, LPARAM found) {
  wchar_t cls[16] = {}, title[64] = {};
  ::GetClassNameW(w, cls, 16);
  ::GetWindowTextW(w, title, 64);
  if (lstrcmpW(cls, L"#32770") == 0 && lstrcmpW(title, L"Corvane CD PLAYER") == 0) {
    ::PostMessageW(w, WM_COMMAND, IDOK, 0);
    *reinterpret_cast<int*>(found) += 1;
  }
  return TRUE;
}
}  // namespace

int wmain() {
  int found = 0;
  ::EnumWindows(&AnswerBox, reinterpret_cast<LPARAM>(&found));
  if (HWND player = ::FindWindowW(L"CorvaneDeckPlayerWnd", nullptr)) {
    ::PostMessageW(player, WM_CLOSE, 0, 0);
    ++found;
  }
  std::printf(found ? "closed\n" : "no player running\n");
  return found ? 0 : 1;
}

int main() { return wmain(); }
#else
#include <cstdio>
int main() {
  std::fputs("deckclose: a Windows program\n", stderr);
  return 1;
}
#endif
