#pragma once
// The play-order dialog: the disc's audio tracks on the left, the programmed order being
// built on the right.

#include <windows.h>

#include <vector>

#include "discinfo/DiscInfo.h"
#include "ui/win32/Dialog.h"
#include "ui/win32/ShownListBox.h"

namespace deck {

class CdEngine;

class PlayOrderDialog : public ui::Dialog {
 public:
  // Takes a copy of the disc's programmed order. The engine is the caller's, kept for
  // what may need the drive; editing the order does not.
  PlayOrderDialog(CdEngine* engine, const DiscInfo& disc);
  bool Run(HWND owner);

  PlayList program;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;

 private:
  // Refills the right list and its totals; selects the line showing that program position.
  void RefreshProgram(int selectPosition = -1);
  void AppendProgramLines(std::int32_t from);  // the lines of the entries from there on
  void UpdateProgramButtons();
  void Add();
  void Delete();
  void Move(int direction);
  std::vector<std::int32_t> SelectedData(int listId) const;

  CdEngine* engine_;
  const DiscInfo& disc_;
  ui::ShownListBox discLines_, programLines_;
};

}  // namespace deck
