#include "wavexport/win32/DialogText.h"

#include "platform/win32/Text.h"
#include "ui/win32/MessageBox.h"

namespace deck::wav {

std::wstring FormatText(const std::wstring& format, const std::wstring& a, const std::wstring& b) {
  std::wstring out;
  int arg = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == L'%' && i + 1 < format.size() && format[i + 1] == L's') {
      out += arg++ == 0 ? a : b;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

int ShowOwnedMessage(HWND owner, const std::string& text, UINT type) {
  return ShowOwnedMessage(owner, WideFrom932(text), type);
}

int ShowOwnedMessage(HWND owner, const std::wstring& text, UINT type) {
  return ui::ShowMessage(owner, text, ui::GetWideText(owner), type);
}

}  // namespace deck::wav
