#include <chrono>
#include <cstdio>
#include <memory>

#include "cdrom/AspiLibrary.h"
#include "cdrom/DriveDiscovery.h"
#include "imagedrive/CueSheet.h"
#include "imagedrive/ImageEntry.h"
#include "testmachine/EmulatedSystem.h"
#include "imagedrive/Machine.h"
#include "imagedrive/VirtualDrive.h"
#include "tools/deckinfo/DeckInfo.h"
#include "tools/deckinfo/HostFiles.h"
#include "tools/deckinfo/ToolSystem.h"

#ifdef _WIN32
#include "imagedrive/win32/ProductSystem.h"
#endif

namespace deckinfo {

namespace {

#ifdef _WIN32
// The player's own machine: the real drives and the image drives of DECKPLAY_IMAGES.
class RealMachine : public ToolSystem {
 public:
  deck::System& system() override { return *sys_; }

 private:
  std::unique_ptr<deck::System> sys_ = deck::emu::MakeProductSystem(deck::emu::ProductOptions{
      .images = deck::emu::SplitImageList(deck::emu::ImageListFromEnvironment()), .sound = false});
};
#endif

class SteadyClock : public deck::emu::Clock {
 public:
  std::uint32_t NowMs() override {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
  }
  void SleepMs(std::uint32_t) override {}

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// An NT machine whose only CD-ROM drive is an MMC drive holding the image, at D:.
class ImageMachine : public ToolSystem {
 public:
  // cue may carry the image drive options after '|' (offset=N, damage=FILE, model=NAME).
  explicit ImageMachine(const std::string& cue) {
    deck::emu::ImageDriveLoad load = deck::emu::LoadImageDrive(files_.files(), clock_, cue);
    // The loader's words hold host paths and the sheet's names in the host's text form.
    if (!load.error.empty()) throw CommandError(PathText(load.error));
    // The disc loads; what of the sheet it could not take as written is said beside the
    // output, which stays the command's own (one JSON document with --json).
    for (const std::string& w : load.warnings) std::fprintf(stderr, "deckinfo: warning: %s\n", PathText(w).c_str());
    drive_ = load.drive;
    imageFiles_ = load.files;
    sys_ = std::make_unique<deck::emu::EmulatedSystem>(
        clock_, deck::emu::MachineBuilder().Nt().ScsiPort(0).Target(1, *drive_).Letter('D').Build());
  }
  deck::System& system() override { return *sys_; }
  std::vector<std::string> ImageFiles() override { return imageFiles_; }

 private:
  std::vector<std::string> imageFiles_;
  HostFiles files_;  // reads the sheet and its image files; outlives the disc
  SteadyClock clock_;
  std::shared_ptr<deck::emu::VirtualDrive> drive_;
  std::unique_ptr<deck::emu::EmulatedSystem> sys_;
};

#ifndef _WIN32
// The host's drives are not reached natively; commands that only read files still run.
class NoMachine : public ToolSystem {
 public:
  deck::System& system() override { throw CommandError("no drives here without --image FILE.cue"); }
  std::vector<std::string> ImageFiles() override { return {}; }
};
#endif

}  // namespace

std::vector<deck::CdDevice> ListCdDevices(deck::Roles<deck::Files, deck::Devices, deck::Process, deck::Events, deck::Libraries> sys) {
  // Discovery loads its own ASPI library on the 95/98 family, as the player does.
  std::unique_ptr<deck::AspiLibrary> aspi;
  if (sys.process.Version().platformId == deck::win::kPlatformWindows) aspi = std::make_unique<deck::AspiLibrary>(sys);
  deck::DriveDiscovery discovery(sys, aspi.get());
  discovery.SelectByClass(deck::FilterCdRom);
  return deck::MakeCdDevices(discovery.entries(), discovery.family());
}

std::unique_ptr<ToolSystem> MakeToolSystem(const std::string& image) {
  if (!image.empty()) return std::make_unique<ImageMachine>(image);
#ifdef _WIN32
  return std::make_unique<RealMachine>();
#else
  return std::make_unique<NoMachine>();
#endif
}

}  // namespace deckinfo
