#include <memory>

#include "cdrom/AspiLibrary.h"
#include "cdrom/DriveDiscovery.h"
#include "tools/deckinfo/DeckInfo.h"
#include "tools/deckinfo/ToolSystem.h"

#ifdef _WIN32
#include "platform/win32/Win32System.h"
#endif

namespace deckinfo {

namespace {

#ifdef _WIN32
class RealMachine : public ToolSystem {
 public:
  deck::System& system() override { return sys_; }

 private:
  deck::Win32System sys_;
};
#endif

}  // namespace

std::vector<deck::CdDevice> ListCdDevices(deck::System& sys) {
  // Discovery loads its own ASPI library on the 95/98 family, as the player does.
  std::unique_ptr<deck::AspiLibrary> aspi;
  if (sys.Version().platformId == deck::win::kPlatformWindows) aspi = std::make_unique<deck::AspiLibrary>(sys);
  deck::DriveDiscovery discovery(sys, aspi.get());
  discovery.SelectByClass(deck::FilterCdRom);
  return deck::MakeCdDevices(discovery.entries(), discovery.family());
}

std::unique_ptr<ToolSystem> MakeToolSystem(const std::string& image) {
  if (!image.empty()) throw CommandError("--image: image drives are not available in this build");
#ifdef _WIN32
  return std::make_unique<RealMachine>();
#else
  throw CommandError("no drives here without --image FILE.cue");
#endif
}

}  // namespace deckinfo
