#pragma once
// The CD-TEXT viewer: pick a block and the album or a track, read its six fields. It
// works on the player's own disc information: the block it shows is applied to it.

#include <windows.h>

#include "discinfo/DiscInfo.h"
#include "ui/win32/Dialog.h"

namespace deck {

class CdTextDialog : public ui::Dialog {
 public:
  explicit CdTextDialog(DiscInfo& disc) : disc_(disc) {}
  void Run(HWND owner);

  int appliedBlock = -1;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;

 private:
  void Show();

  DiscInfo& disc_;
};

}  // namespace deck
