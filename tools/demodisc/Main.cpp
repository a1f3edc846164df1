// Writes the demo disc (demo.cue, demo.bin, demo.cdt) into the folder given.
#include <cstdio>
#include <fstream>
#include <string>

#include "testmachine/DemoDisc.h"

namespace {

bool Write(const std::string& path, const char* data, std::size_t size) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(data, static_cast<std::streamsize>(size));
  f.close();
  if (!f) std::fprintf(stderr, "demodisc: cannot write %s\n", path.c_str());
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demodisc <output folder>\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  const deck::emu::DemoDiscFiles disc = deck::emu::MakeDemoDisc();
  // The sheet last: its time stamp is what the build checks.
  const bool ok =
      Write(dir + deck::emu::kDemoBinName, reinterpret_cast<const char*>(disc.bin.data()), disc.bin.size()) &&
      Write(dir + deck::emu::kDemoCdTextName, reinterpret_cast<const char*>(disc.cdText.data()),
            disc.cdText.size()) &&
      Write(dir + deck::emu::kDemoCueName, disc.cue.data(), disc.cue.size());
  return ok ? 0 : 1;
}
