// Binary CD-TEXT files (CDTEXTFILE), with or without their header, read as the cue
// loader reads them and then decoded as a drive would return the packs.
#include <string>
#include <vector>

#include "cdrom/CdText.h"
#include "imagedrive/CdTextEncoder.h"
#include "imagedrive/CueSheet.h"
#include "testmachine/EmulatedSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace deck::emu;
  const std::vector<std::uint8_t> bytes(data, data + size);
  std::vector<CdTextPack> packs;
  std::string error;
  if (ParseCdTextFile(bytes, packs, error)) {
    std::vector<std::uint8_t> flat;
    for (const CdTextPack& p : packs) flat.insert(flat.end(), p.begin(), p.end());
    deck::CdTextResult text;
    deck::DecodeCdTextPacks(flat, text);
  } else if (error.empty()) {
    __builtin_trap();
  }
  static ManualClock clock;
  static EmulatedSystem* sys = [] {
    auto* s = new EmulatedSystem(clock);
    s->PutFile("C:\\d\\a.bin", std::vector<std::uint8_t>(300 * kSectorBytes, 0));
    return s;
  }();
  sys->PutFile("C:\\d\\t.cdt", bytes);
  const std::string sheet =
      "CDTEXTFILE \"t.cdt\"\r\nFILE \"a.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
      "  TRACK 02 AUDIO\r\n    INDEX 01 00:02:00\r\n";
  CueLoad r = ParseCueSheet(*sys, sheet, "C:\\d\\x.cue");
  if (!r.ok() && r.error.empty()) __builtin_trap();
  return 0;
}
