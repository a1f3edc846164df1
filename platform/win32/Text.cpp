#include "platform/win32/Text.h"

#include "platform/TextCodec.h"

namespace deck {

// The portable codec rather than the system's conversion: a Western NT system without the
// East Asian files installed has no code page 932 of its own.
namespace {
std::wstring Wide(std::u32string_view text) {
  const std::u16string u = Utf16FromCodePoints(text);
  return std::wstring(u.begin(), u.end());
}
std::u32string CodePoints(const std::wstring& w) {
  std::u32string text;
  DecodeUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(w.data()), w.size()), text);
  return text;
}
}  // namespace

std::wstring WideFrom932(const std::string& s) { return Wide(DecodeCp932(s)); }
std::string To932(const std::wstring& w) { return Cp932FromCodePoints(CodePoints(w)); }
std::wstring WideFromUtf8(const std::string& s) { return Wide(DecodeUtf8(s)); }
std::string Utf8FromWide(const std::wstring& w) { return Utf8FromCodePoints(CodePoints(w)); }
std::wstring WideFromName(NameCode code, const std::string& name) { return Wide(DecodeName(code, name)); }
bool NameFromWide(NameCode code, const std::wstring& w, std::string& name) {
  return EncodeName(code, CodePoints(w), name);
}
std::string ShownIn932(const std::wstring& w) { return Cp932PlainFromCodePoints(CodePoints(w)); }

}  // namespace deck
