#include "platform/CpuFeatures.h"

#include <windows.h>

#include "platform/win32/TextApi.h"

namespace deck {

// Windows 95 lacks IsProcessorFeaturePresent and never saves the SSE registers; NT 4.0
// has the call but answers no for SSE2, as do 98 and Me on the processors they knew.
bool SystemKeepsSseState() {
  using IsFeature = BOOL(WINAPI*)(DWORD);
  const auto isFeature = SystemEntry<IsFeature>("kernel32.dll", "IsProcessorFeaturePresent");
  constexpr DWORD kSse2 = 10;  // PF_XMMI64_INSTRUCTIONS_AVAILABLE
  return isFeature && isFeature(kSse2);
}

}  // namespace deck
