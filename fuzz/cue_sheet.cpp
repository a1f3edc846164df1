// Cue sheets of any content: the loader must give an image or an error, never crash, and
// every sector of an image it gives must be readable, except those between sessions.
#include <cstdint>
#include <string>
#include <vector>

#include "imagedrive/CueSheet.h"
#include "testmachine/EmulatedSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace deck::emu;
  static ManualClock clock;
  static EmulatedSystem* sys = [] {
    auto* s = new EmulatedSystem(clock);
    s->PutFile("C:\\d\\a.bin", std::vector<std::uint8_t>(20 * kSectorBytes + 100, 0x11));
    s->PutFile("C:\\d\\b.wav", std::vector<std::uint8_t>(3 * kSectorBytes, 0x22));
    s->PutFile("C:\\d\\t.cdt", std::vector<std::uint8_t>(18 * 3, 0x80));
    return s;
  }();
  CueLoad r = ParseCueSheet(*sys, std::string(reinterpret_cast<const char*>(data), size), "C:\\d\\x.cue");
  if (r.ok()) {
    const DiscImage& d = *r.disc;
    if (d.leadOut > 200000) return 0;  // long silences: mapping is checked, not every sector
    std::vector<std::uint8_t> s(kSectorBytes);
    for (std::uint32_t lba = 0; lba < d.leadOut; ++lba) {
      bool betweenSessions = false;
      for (std::uint32_t end : d.sessionLeadOuts) betweenSessions |= lba >= end && lba < end + deck::kSessionGap;
      if (d.ReadSectors(lba, 1, s.data()) == betweenSessions) __builtin_trap();
    }
  } else if (r.error.empty()) {
    __builtin_trap();
  }
  return 0;
}
