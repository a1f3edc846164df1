#include "platform/WireAddress.h"

#include <array>
#include <atomic>

namespace deck {

#if UINTPTR_MAX == 0xFFFFFFFFu
std::uint32_t ToWireAddress(void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }
void* FromWireAddress(std::uint32_t wire) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(wire)); }
#else
namespace {
// A ring of slots: a block's address only needs to live for one command.
constexpr std::uint32_t kTag = 0xD0000000u;
constexpr std::uint32_t kSlots = 4096;
std::array<std::atomic<void*>, kSlots> g_slots{};
std::atomic<std::uint32_t> g_next{0};
}  // namespace

std::uint32_t ToWireAddress(void* p) {
  if (p == nullptr) return 0;
  std::uint32_t i = g_next.fetch_add(1) % kSlots;
  g_slots[i].store(p);
  return kTag | i;
}

void* FromWireAddress(std::uint32_t wire) {
  if (wire == 0 || (wire & 0xF0000000u) != kTag) return nullptr;
  return g_slots[(wire & 0x0FFFFFFFu) % kSlots].load();
}
#endif

}  // namespace deck
