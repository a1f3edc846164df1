#include "player/win32/AboutBox.h"

#include "resources/resource.h"
#include "ui/win32/Dialog.h"

namespace deck {

void ShowAboutBox(HWND owner) {
  ui::Dialog box;  // nothing beyond closing
  box.RunModal(owner, IDD_ABOUTBOX);
}

}  // namespace deck
