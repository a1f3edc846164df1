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
// Boxes that hold a file or folder name, in the code of its files.
inline void SetItemName(HWND dialog, int id, NameCode code, const std::string& name) {
  ui::SetText(::GetDlgItem(dialog, id), ui::FileName{code, name});
}
inline bool ItemName(HWND dialog, int id, NameCode code, std::string& name) {
  return ui::GetNameText(::GetDlgItem(dialog, id), code, name);
}
// "%s" in format (a string of the table) replaced by the arguments in turn.
std::wstring FormatText(const std::wstring& format, const std::wstring& a, const std::wstring& b = {});
// A message box with the owner's title as caption.
int ShowOwnedMessage(HWND owner, const std::string& text, UINT type);
int ShowOwnedMessage(HWND owner, const std::wstring& text, UINT type);

}  // namespace deck::wav
