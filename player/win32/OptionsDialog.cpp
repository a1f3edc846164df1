#include "player/win32/OptionsDialog.h"

#include <commctrl.h>

#include "platform/win32/Text.h"
#include "resources/resource.h"
#include "ui/TextFormat.h"
#include "ui/win32/Calls.h"
#include "ui/win32/Controls.h"
#include "ui/win32/MessageBox.h"
#include "wavexport/CorrectedRead.h"

namespace deck {

namespace {
constexpr int kIntroMin = 5, kIntroMax = 30;
constexpr OptionValues kDefaults{};  // what reset brings back (the first run's options)
}  // namespace

bool OptionsDialog::Run(HWND owner) { return RunModal(owner, IDD_OPTIONS) == IDOK; }

bool OptionsDialog::OnInitDialog() {
  ShowChecks(values_);
  // Not part of what reset brings back: its default depends on the system.
  ::CheckDlgButton(hwnd(), IDC_OPT_DIGITAL, values_.digitalPlayback ? BST_CHECKED : BST_UNCHECKED);
  HWND slider = Item(IDC_OPT_INTRO_SLIDER);
  ui::Send(slider, TBM_SETRANGE, FALSE, MAKELPARAM(kIntroMin, kIntroMax));
  ui::Send(slider, TBM_SETTICFREQ, 5, 0);
  ui::Send(slider, TBM_SETPAGESIZE, 0, 5);
  ui::Send(slider, TBM_SETPOS, TRUE, values_.introTime);
  TakeSliderPosition();
  // Room for "-58800" and a space or two; the number itself is checked on OK.
  ui::Send(Item(IDC_OPT_READ_OFFSET), EM_LIMITTEXT, 12, 0);
  return true;
}

void OptionsDialog::ShowChecks(const OptionValues& v) {
  const struct {
    int id;
    bool on;
  } boxes[] = {{IDC_OPT_TOPMOST, v.alwaysOnTop},
               {IDC_OPT_RESTORE_POSITION, v.restorePosition},
               {IDC_OPT_AUTO_PLAY, v.autoPlay},
               {IDC_OPT_STOP_ON_EXIT, v.stopOnExit},
               {IDC_OPT_SECURE, v.secureRip}};
  for (const auto& b : boxes) ::CheckDlgButton(hwnd(), b.id, b.on ? BST_CHECKED : BST_UNCHECKED);
  ui::SetText(Item(IDC_OPT_READ_OFFSET), !v.haveReadOffset ? std::string()
                                         : v.readOffset > 0 ? "+" + std::to_string(v.readOffset)
                                                            : std::to_string(v.readOffset));
}

bool OptionsDialog::TakeReadOffset() {
  std::int32_t offset = 0;
  switch (ParseOffsetText(ui::GetText(Item(IDC_OPT_READ_OFFSET)), offset)) {
    case OffsetText::Empty: values_.haveReadOffset = false, values_.readOffset = 0; return true;
    case OffsetText::Number: values_.haveReadOffset = true, values_.readOffset = offset; return true;
    case OffsetText::Invalid: break;
  }
  ui::ShowMessage(hwnd(), ui::LoadText(IDS_OPT_BAD_OFFSET), WideFrom932(ui::GetText(hwnd())), MB_OK | MB_ICONEXCLAMATION);
  ::SetFocus(Item(IDC_OPT_READ_OFFSET));
  ui::Send(Item(IDC_OPT_READ_OFFSET), EM_SETSEL, 0, -1);
  return false;
}

void OptionsDialog::TakeSliderPosition() {
  intro_ = static_cast<std::int32_t>(ui::Send(Item(IDC_OPT_INTRO_SLIDER), TBM_GETPOS, 0, 0));
  ui::SetText(Item(IDC_OPT_INTRO_VALUE), Format(ui::LoadString932(IDS_INTRO_SECONDS).c_str(), intro_));
}

bool OptionsDialog::OnCommand(int id, int code, HWND control) {
  switch (id) {
    case IDC_OPT_RESET:
      ui::Send(Item(IDC_OPT_INTRO_SLIDER), TBM_SETPOS, TRUE, kDefaults.introTime);
      TakeSliderPosition();
      ShowChecks(kDefaults);
      return true;
    case IDOK:
      // A correction that is no number keeps the dialog open with the box to mend.
      if (!TakeReadOffset()) return true;
      values_.secureRip = ::IsDlgButtonChecked(hwnd(), IDC_OPT_SECURE) == BST_CHECKED;
      values_.alwaysOnTop = ::IsDlgButtonChecked(hwnd(), IDC_OPT_TOPMOST) == BST_CHECKED;
      values_.restorePosition = ::IsDlgButtonChecked(hwnd(), IDC_OPT_RESTORE_POSITION) == BST_CHECKED;
      values_.autoPlay = ::IsDlgButtonChecked(hwnd(), IDC_OPT_AUTO_PLAY) == BST_CHECKED;
      values_.stopOnExit = ::IsDlgButtonChecked(hwnd(), IDC_OPT_STOP_ON_EXIT) == BST_CHECKED;
      values_.digitalPlayback = ::IsDlgButtonChecked(hwnd(), IDC_OPT_DIGITAL) == BST_CHECKED;
      values_.introTime = intro_;
      End(IDOK);
      return true;
    default:
      return Dialog::OnCommand(id, code, control);
  }
}

bool OptionsDialog::OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) {
  if (msg == WM_HSCROLL && reinterpret_cast<HWND>(lp) == Item(IDC_OPT_INTRO_SLIDER)) {
    TakeSliderPosition();
    result = 0;
    return true;
  }
  return false;
}

}  // namespace deck
