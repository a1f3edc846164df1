#pragma once
// A stand-in for the player window: a borderless popup that hands its messages to the
// face first, as the real window does.

#include <windows.h>

#include "player/win32/PlayerFace.h"
#include "ui/win32/Window.h"

namespace skintest {

class FaceHost : public deck::ui::Window {
 public:
  deck::player::PlayerFace face;

  bool Open(bool mini, int x = 40, int y = 30, bool visible = false) {
    deck::ui::Window::Register({.name = L"DeckTestPlayerWindow", .style = CS_DBLCLKS});
    if (!Create({.className = L"DeckTestPlayerWindow", .style = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, .x = x,
                 .y = y, .width = 10, .height = 10}))
      return false;
    bool ok = face.Create(hwnd(), mini);
    if (visible) ShowWindow(hwnd(), SW_SHOWNA);
    return ok;
  }

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override {
    LRESULT r = 0;
    if (face.HandleMessage(msg, wp, lp, r)) return r;
    return Default(msg, wp, lp);
  }
};

}  // namespace skintest
