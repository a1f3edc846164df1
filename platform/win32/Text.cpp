#include "platform/win32/Text.h"

#include "platform/TextCodec.h"

namespace deck {

// The portable codec rather than the system's conversion: a Western NT system without the
// East Asian files installed has no code page 932 of its own.
std::wstring WideFrom932(const std::string& s) {
  const std::u16string u = Utf16FromCodePoints(DecodeCp932(s));
  return std::wstring(u.begin(), u.end());
}

std::string To932(const std::wstring& w) {
  std::u32string text;
  DecodeUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(w.data()), w.size()), text);
  return Cp932FromCodePoints(text);
}

std::wstring WideFromUtf8(const std::string& s) {
  const std::u16string u = Utf16FromCodePoints(DecodeUtf8(s));
  return std::wstring(u.begin(), u.end());
}

std::string ShownIn932(const std::wstring& w) {
  std::u32string text;
  DecodeUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(w.data()), w.size()), text);
  return Cp932PlainFromCodePoints(text);
}

}  // namespace deck
