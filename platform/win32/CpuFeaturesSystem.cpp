#include "platform/CpuFeatures.h"

#include <windows.h>

namespace deck {

// Windows 95 lacks IsProcessorFeaturePresent and never saves the SSE registers; NT 4.0
// has the call but answers no for SSE2, as do 98 and Me on the processors they knew.
bool SystemKeepsSseState() {
  using IsFeature = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  auto isFeature = kernel ? reinterpret_cast<IsFeature>(GetProcAddress(kernel, "IsProcessorFeaturePresent")) : nullptr;
  constexpr DWORD kSse2 = 10;  // PF_XMMI64_INSTRUCTIONS_AVAILABLE
  return isFeature && isFeature(kSse2);
}

}  // namespace deck
