// A WAVE file named by a cue sheet, with any header: the chunk walk must end quickly with
// an image or an error, and an image must read every sector it claims.
#include <string>
#include <vector>

#include "imagedrive/CueSheet.h"
#include "testmachine/EmulatedSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace deck::emu;
  ManualClock clock;
  EmulatedSystem sys(clock);
  sys.PutFile("C:\\d\\a.wav", std::vector<std::uint8_t>(data, data + size));
  const std::string sheet = "FILE \"a.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n";
  CueLoad r = ParseCueSheet(sys, sheet, "C:\\d\\x.cue");
  if (!r.ok()) {
    if (r.error.empty()) __builtin_trap();
    return 0;
  }
  std::vector<std::uint8_t> s(kSectorBytes);
  for (std::uint32_t lba = 0; lba < r.disc->leadOut && lba < 64; ++lba) {
    if (!r.disc->ReadSectors(lba, 1, s.data())) __builtin_trap();
  }
  return 0;
}
