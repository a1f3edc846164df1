#pragma once
// The options dialog: four of the option bits, digital playback, the intro time and how
// tracks are read for saving.

#include <windows.h>

#include "player/PlayerShell.h"
#include "ui/win32/Dialog.h"

namespace deck {

class OptionsDialog : public ui::Dialog {
 public:
  // Shows the values; after OK they hold what the user chose.
  explicit OptionsDialog(OptionValues& values) : values_(values) {}
  bool Run(HWND owner);

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) override;

 private:
  void ShowChecks(const OptionValues& v);
  // The intro value and its label follow the slider, which keeps it within 5 to 30.
  void TakeSliderPosition();
  // The typed read offset into the values; false (after saying why) when it is no number.
  bool TakeReadOffset();

  OptionValues& values_;
  std::int32_t intro_ = 10;
};

}  // namespace deck
