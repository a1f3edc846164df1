#pragma once
// Texts of the export dialogs: controls and strings through the window layer, and the
// message boxes with the dialog's title as caption.

#include <windows.h>

#include <string>

#include "ui/win32/Controls.h"

namespace deck::wav {

using ui::LoadString932;
inline void SetItemText(HWND dialog, int id, const std::string& text) { ui::SetText(::GetDlgItem(dialog, id), text); }
inline std::string ItemText(HWND dialog, int id) { return ui::GetText(::GetDlgItem(dialog, id)); }
// "%s" in format (a string of the table) replaced by the arguments in turn.
std::string FormatText(const std::string& format, const std::string& a, const std::string& b = {});
// A message box with the owner's title as caption.
int ShowOwnedMessage(HWND owner, const std::string& text, UINT type);

}  // namespace deck::wav
