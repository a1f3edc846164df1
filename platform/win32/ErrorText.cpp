#include "platform/ErrorText.h"

#include <windows.h>

#include "platform/win32/SystemTextForm.h"
#include "platform/win32/Text.h"

namespace deck {

namespace {

// Both forms exist from Windows 95 and NT 3.1 on (the wide one only as a stub on 95/98).
constexpr DWORD kFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;

std::string Trimmed(std::string s) {
  for (char& c : s) {
    if (c == '\r' || c == '\n') c = ' ';  // long messages come broken into lines
  }
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '.')) s.pop_back();
  // The Japanese tables end with an ideographic full stop (81 42 in code page 932).
  if (s.size() >= 2 && static_cast<unsigned char>(s[s.size() - 2]) == 0x81 && static_cast<unsigned char>(s.back()) == 0x42) {
    s.resize(s.size() - 2);
  }
  return s;
}

}  // namespace

std::string SystemErrorText(std::uint32_t error) {
  std::string text;
  if (SystemIsWide()) {
    wchar_t buffer[512];
    const DWORD n = ::FormatMessageW(kFlags, nullptr, error, 0, buffer, 512, nullptr);
    if (n > 0) text = To932(std::wstring(buffer, n));
  } else {
    char buffer[512];
    const DWORD n = ::FormatMessageA(kFlags, nullptr, error, 0, buffer, 512, nullptr);
    if (n > 0) text.assign(buffer, n);
  }
  text = Trimmed(std::move(text));
  return text.empty() ? "error " + std::to_string(error) : text;
}

}  // namespace deck
