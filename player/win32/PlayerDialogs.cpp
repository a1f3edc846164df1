// The player window's dialogs: each runs modally over the window on what the model
// handed it.
#include "player/win32/OptionsDialog.h"
#include "player/win32/CCDPlayWnd.h"

namespace deck {

bool CCDPlayWnd::EditOptions(OptionValues& values) { return OptionsDialog(values).Run(hwnd()); }

}  // namespace deck
