#pragma once
// Message boxes whose texts come from the string table, and a hook through which tests
// read what would be shown and choose the button.

#include <windows.h>

#include <functional>
#include <string>

namespace deck::ui {

// A string of the program's string table; empty when there is none.
std::wstring LoadText(UINT id);

// Shows text (and caption) with MessageBoxW; returns the button pressed (IDOK, IDYES ...).
int ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type);
// The same with both texts taken from the string table.
int ShowMessage(HWND owner, UINT textId, UINT captionId, UINT type);

struct MessageRecord {
  HWND owner = nullptr;
  std::wstring text;
  std::wstring caption;
  UINT type = 0;
};
// While a hook is set no box is shown: the hook gets what would be shown and returns the
// button to press. An empty function removes it.
using MessageHook = std::function<int(const MessageRecord&)>;
void SetMessageHook(MessageHook hook);

}  // namespace deck::ui
