#include <windows.h>

#include "app/win32/DeckPlayApp.h"
#include "imagedrive/win32/ProductSystem.h"

// The ANSI entry point: Windows 95/98 start no other.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
  // The real machine, plus an image drive for each cue sheet in DECKPLAY_IMAGES.
  std::unique_ptr<deck::System> system = deck::emu::MakeProductSystem();
  deck::DeckPlayApp app(*system);
  if (!app.InitInstance(show)) return 1;
  return app.Run();
}
