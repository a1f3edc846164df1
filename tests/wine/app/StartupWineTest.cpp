// Start-up, hand-over and the play command, in process over the real registry.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "player/AutoPlayHandler.h"
#include "app/win32/DeckPlayApp.h"
#include "platform/win32/Text.h"
#include "platform/win32/Win32System.h"
#include "resources/resource.h"
#include "ui/win32/MessageBox.h"
#include "wine/app/RegistryGuard.h"

namespace deck {
namespace {

const wchar_t* kPlayKey = L"AudioCD\\shell\\play\\command";

std::wstring PlayCommand() {
  wchar_t buf[1024] = {};
  DWORD size = sizeof buf, type = 0;
  if (::RegGetValueW(HKEY_CLASSES_ROOT, kPlayKey, nullptr, RRF_RT_REG_SZ | RRF_NOEXPAND, &type, buf, &size) !=
      ERROR_SUCCESS)
    return L"<none>";
  return buf;
}
void SetPlayCommand(const std::wstring& s) {
  HKEY k = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CLASSES_ROOT, kPlayKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  ::RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(s.c_str()),
                   static_cast<DWORD>((s.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(k);
}

// A top-level window that counts the hand-over messages it receives.
struct Listener {
  static inline int received = 0;
  HWND hwnd = nullptr;
  Listener() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"HandOverListener";
    ::RegisterClassW(&wc);
    hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    received = 0;
  }
  ~Listener() { ::DestroyWindow(hwnd); }
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == kMsgDeckPlayer) {
      ++received;
      return 0;
    }
    return ::DefWindowProcW(w, m, wp, lp);
  }
};

TEST(Startup, SecondStartHandsOverAndShowsNothing) {
  test::RegistryGuard keep;
  SetPlayCommand(L"previous.exe /play");
  HANDLE running = ::CreateMutexA(nullptr, FALSE, kInstanceMutexName);  // a player runs
  Listener listener;
  Win32System sys;
  {
    DeckPlayApp second(sys);
    EXPECT_FALSE(second.InitInstance(SW_SHOWNORMAL));
    EXPECT_EQ(second.window(), nullptr);
  }
  ::CloseHandle(running);
  EXPECT_EQ(Listener::received, 1);
  EXPECT_EQ(::FindWindowW(kPlayerClassName, nullptr), nullptr);
  EXPECT_EQ(PlayCommand(), L"previous.exe /play");  // never touched
}

TEST(Startup, WithoutADriveTellsTheUserAndPutsThePlayCommandBack) {
  test::RegistryGuard keep;
  SetPlayCommand(L"previous.exe /play");
  Win32System sys;
  const std::wstring ours = WideFrom932(AutoPlayHandler::CommandFor(sys.ModulePath()));
  std::vector<ui::MessageRecord> shown;
  std::wstring commandWhileShown;
  bool windowVisible = true;
  ui::SetMessageHook([&](const ui::MessageRecord& r) {
    shown.push_back(r);
    commandWhileShown = PlayCommand();
    windowVisible = ::IsWindowVisible(r.owner) != FALSE;
    return IDOK;
  });
  {
    DeckPlayApp app(sys);
    EXPECT_FALSE(app.InitInstance(SW_SHOWNORMAL));
    EXPECT_EQ(app.window(), nullptr);
  }
  ui::SetMessageHook(nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, ui::LoadText(IDS_NO_DRIVE));
  EXPECT_EQ(shown[0].caption, L"Corvane CD PLAYER");
  EXPECT_EQ(shown[0].type, UINT(MB_OK | MB_ICONEXCLAMATION));
  EXPECT_FALSE(windowVisible);
  EXPECT_EQ(commandWhileShown, ours);  // registered while the player was starting
  EXPECT_EQ(PlayCommand(), L"previous.exe /play");
  // The single-instance marker went with the process's application object.
  HANDLE m = ::OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kInstanceMutexName);
  EXPECT_EQ(m, nullptr);
  if (m) ::CloseHandle(m);
}

}  // namespace
}  // namespace deck
