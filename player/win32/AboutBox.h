#pragma once
#include <windows.h>

namespace deck {

// The version box (dialog 100): the icon, the name, the version and the notice.
void ShowAboutBox(HWND owner);

}  // namespace deck
