// The registry values the player reads at start: its settings and the shell's play
// command, each of any type and any bytes (or missing), read by the settings store and
// the play-command handler, which then put theirs back.
#include <string>
#include <vector>

#include "player/AutoPlayHandler.h"
#include "player/Settings.h"
#include "testmachine/EmulatedSystem.h"
#include "fuzz/FuzzStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace deck;
  fuzz::Stream in(data, size);
  emu::ManualClock clock;
  emu::EmulatedSystem sys(clock);
  const auto put = [&](RegRoot root, const char* key, const char* name) {
    const std::uint8_t how = in.Byte();
    if (how & 0x80) return;  // missing
    OpenResult k = sys.RegOpen(root, key, true, true, false);
    if (!k.ok()) return;
    std::vector<std::uint8_t> bytes(in.Byte() < 0xF0 ? in.Byte() : 1024 + in.Byte() * 8);
    in.Take(bytes.data(), bytes.size());
    sys.RegSet(k.handle, name, how % 12, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    sys.RegClose(k.handle);
  };
  for (const char* name : {"SAVEPATH", "MODEDATA", "FLAGDATA", "INTROTIME", "WinPos", "PREVCOMMAND"})
    put(RegRoot::LocalMachine, kSettingsKey, name);
  put(RegRoot::ClassesRoot, kPlayCommandKey, "");
  {
    Settings settings(sys);
    settings.LoadSettings();
    (void)settings.PlayOrder();
    (void)settings.DisplayMode();
    AutoPlayHandler handler(sys, "C:\\Program Files\\DECKPLAY\\DECKPLAY.EXE");
  }
  return 0;
}
