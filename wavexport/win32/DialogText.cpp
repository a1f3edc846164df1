#include "wavexport/win32/DialogText.h"

#include "platform/win32/Text.h"
#include "ui/win32/MessageBox.h"

namespace deck::wav {

std::string FormatText(const std::string& format, const std::string& a, const std::string& b) {
  // Bytes of a double-byte character are never '%' (its trail byte is 40h or above).
  std::string out;
  int arg = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      out += arg++ == 0 ? a : b;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

int ShowOwnedMessage(HWND owner, const std::string& text, UINT type) {
  return ui::ShowMessage(owner, WideFrom932(text), WideFrom932(ui::GetText(owner)), type);
}

}  // namespace deck::wav
