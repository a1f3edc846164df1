#include "platform/ErrorText.h"

#include <windows.h>

#include "platform/win32/TextApi.h"

namespace deck {

std::string SystemErrorText(std::uint32_t error) {
  // Both forms exist from Windows 95 and NT 3.1 on; ByForm takes the wide one only where
  // it is more than a stub.
  constexpr DWORD kFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  std::string text = ByForm([&](auto api) {
    typename decltype(api)::Char buf[1024] = {};
    const DWORD n = api.formatMessage(kFlags, nullptr, error, 0, buf, 1024, nullptr);
    return n ? api.Cp932(buf) : std::string();
  });
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text.empty() ? "error " + std::to_string(error) : text;
}

}  // namespace deck
