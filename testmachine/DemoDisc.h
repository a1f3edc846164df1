#pragma once
// The demo disc: five short pieces of synthesized music with CD-TEXT in an English block 0
// and a Japanese double-byte block 1, as the three files of a cue-sheet image. The build
// writes them into the native build tree (demo/); tests and the emulated machine can make
// them in memory.

#include <cstdint>
#include <string>
#include <vector>

namespace deck::emu {

inline constexpr const char* kDemoCueName = "demo.cue";
inline constexpr const char* kDemoBinName = "demo.bin";
inline constexpr const char* kDemoCdTextName = "demo.cdt";

struct DemoDiscFiles {
  std::string cue;                  // the sheet, code page 932 bytes, CR LF lines
  std::vector<std::uint8_t> bin;    // 16-bit stereo 44.1 kHz samples, whole sectors
  std::vector<std::uint8_t> cdText; // CD-TEXT packs behind a 4-byte header
  std::vector<std::uint32_t> trackStarts;  // LBA of each track's index 01
  std::uint32_t leadOut = 0;
};

DemoDiscFiles MakeDemoDisc();

}  // namespace deck::emu
