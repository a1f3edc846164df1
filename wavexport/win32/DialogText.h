#pragma once
// Code page 932 texts in and out of the export dialogs' controls, the string table and
// message boxes, in one place.

#include <windows.h>

#include <string>

namespace deck::wav {

std::string LoadString932(UINT id);
void SetItemText(HWND dialog, int id, const std::string& text);
std::string ItemText(HWND dialog, int id);
std::string WindowText(HWND hwnd);
// "%s" in format (a string of the table) replaced by the arguments in turn.
std::string FormatText(const std::string& format, const std::string& a, const std::string& b = {});
// A message box with the owner's title as caption.
int ShowOwnedMessage(HWND owner, const std::string& text, UINT type);

}  // namespace deck::wav
