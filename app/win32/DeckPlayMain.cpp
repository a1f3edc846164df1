#include <windows.h>

#include "app/win32/DeckPlayApp.h"
#include "platform/win32/Win32System.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
  deck::Win32System system;
  deck::DeckPlayApp app(system);
  if (!app.InitInstance(show)) return 1;
  return app.Run();
}
