#pragma once
// Pieces the export dialogs' Wine tests share: names for emulated drives, texts in code
// page 932, and message boxes answered in turn.

#include <deque>
#include <string>

#include "wine/DialogHarness.h"
#include "platform/win32/Text.h"
#include "wavexport/win32/DestinationDialog.h"

namespace ripwine {

// Names and icons for the emulated drives, whose letters the host's shell does not know.
class FakeShell : public deck::wav::ShellServices {
 public:
  bool DriveInfo(char letter, std::string& name, int& icon) override {
    name = std::string("Disk (") + letter + ":)";
    icon = FolderIcon(false);
    return true;
  }
  std::string DocumentsFolder() override { return "C:\\My Documents"; }
  std::string SystemFolder() override { return "C:\\WINDOWS"; }
};

inline std::string S(const wchar_t* text) { return deck::To932(text); }

// The harness answers every box alike; one action that shows several boxes gets these
// answers in turn (then the harness's own), and the boxes are still recorded there.
inline void AnswerInTurn(deck::test::DialogHarness& harness, std::deque<int> answers) {
  deck::ui::SetMessageHook([&harness, answers](const deck::ui::MessageRecord& r) mutable {
    harness.boxes.push_back(r);
    if (answers.empty()) return harness.answer;
    const int a = answers.front();
    answers.pop_front();
    return a;
  });
}

}  // namespace ripwine

namespace ripwine {

// Runs the dialog's queue until pred holds: the worker's notices arrive meanwhile. Waits
// for messages rather than for time; gives up (failing the test) after many quiet waits.
template <typename Pred>
bool PumpUntil(HWND dialog, Pred pred) {
  for (int quiet = 0; quiet < 600;) {
    if (pred()) return true;
    MSG m;
    if (!::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT) == WAIT_TIMEOUT) ++quiet;
      continue;
    }
    if (!::IsDialogMessageW(dialog, &m)) {
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
    }
  }
  ADD_FAILURE() << "the dialog never reached the awaited state";
  return false;
}

}  // namespace ripwine
