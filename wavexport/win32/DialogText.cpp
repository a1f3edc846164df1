#include "wavexport/win32/DialogText.h"

#include <vector>

#include "platform/win32/Text.h"
#include "ui/win32/MessageBox.h"

namespace deck::wav {

std::string LoadString932(UINT id) { return To932(ui::LoadText(id)); }

void SetItemText(HWND dialog, int id, const std::string& text) {
  ::SetDlgItemTextW(dialog, id, WideFrom932(text).c_str());
}

std::string WindowText(HWND hwnd) {
  int n = ::GetWindowTextLengthW(hwnd);
  std::vector<wchar_t> buf(static_cast<std::size_t>(n) + 1);
  ::GetWindowTextW(hwnd, buf.data(), n + 1);
  return To932(buf.data());
}

std::string ItemText(HWND dialog, int id) { return WindowText(::GetDlgItem(dialog, id)); }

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
  return ui::ShowMessage(owner, WideFrom932(text), WideFrom932(WindowText(owner)), type);
}

}  // namespace deck::wav
