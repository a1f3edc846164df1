#include "platform/CpuFeatures.h"

#include <atomic>

namespace deck {

namespace {
std::atomic<bool> vectorPathsAllowed{true};
}

void AllowCpuVectorPaths(bool allowed) { vectorPathsAllowed = allowed; }

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))

bool CpuHasClmul() {
  if (!vectorPathsAllowed) return false;
  static const bool have = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2") && SystemKeepsSseState();
  }();
  return have;
}

bool CpuHasAvx2() {
  if (!vectorPathsAllowed) return false;
  // The runtime's answer already includes the system's consent (XGETBV's YMM state).
  static const bool have = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && SystemKeepsSseState();
  }();
  return have;
}

#else

bool CpuHasClmul() { return false; }
bool CpuHasAvx2() { return false; }

#endif

}  // namespace deck
