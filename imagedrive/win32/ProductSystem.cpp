#include "imagedrive/win32/ProductSystem.h"

#include <windows.h>

#include "imagedrive/CueSheet.h"
#include "imagedrive/ImageEntry.h"
#include "imagedrive/MachineAudio.h"
#include "imagedrive/MachineOverlay.h"
#include "imagedrive/VirtualDrive.h"
#include "platform/win32/TextApi.h"
#include "platform/win32/Win32System.h"

namespace deck::emu {

namespace {

// One image drive and what makes it audible.
struct Audible {
  std::shared_ptr<VirtualDrive> drive;
  std::unique_ptr<AudioFeeder> feeder;
};

// The real system and the clock must outlive the overlay and its drives: as the first
// base they are made first and destroyed last.
struct ProductParts {
  std::unique_ptr<Win32System> real;
  std::unique_ptr<SystemClock> clock;
};

class ProductSystem : private ProductParts, public MachineOverlay {
 public:
  ProductSystem(ProductParts parts, std::vector<Audible> audible, std::vector<ImageDrive> drives)
      : ProductParts(std::move(parts)), MachineOverlay(*real, std::move(drives)), audible_(std::move(audible)),
        playerSound_(*real, Feeders(audible_)) {}

  ~ProductSystem() override {
    for (Audible& a : audible_) {
      a.drive->SetAudioSink(nullptr);
      a.feeder.reset();
    }
  }

  // The player's digital playback: the image drives keep quiet meanwhile.
  std::unique_ptr<PcmDevice> OpenPcm(ThreadEvent& played) override { return playerSound_.OpenPcm(played); }

 private:
  static std::vector<AudioFeeder*> Feeders(const std::vector<Audible>& audible) {
    std::vector<AudioFeeder*> out;
    for (const Audible& a : audible)
      if (a.feeder) out.push_back(a.feeder.get());
    return out;
  }

  std::vector<Audible> audible_;
  MutingOutput playerSound_;
};

}  // namespace

std::vector<std::string> SplitImageList(const std::string& value) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t end = value.find(';', start);
    if (end == std::string::npos) end = value.size();
    std::string item = value.substr(start, end - start);
    std::size_t a = item.find_first_not_of(" \t\"");
    std::size_t b = item.find_last_not_of(" \t\"");
    if (a != std::string::npos) out.push_back(item.substr(a, b - a + 1));
    start = end + 1;
  }
  return out;
}

std::string ImageListFromEnvironment() {
  return ByForm([&](auto api) {
    const auto name = api.Text(std::string("DECKPLAY_IMAGES"));
    DWORD n = api.getEnvironmentVariable(name.c_str(), nullptr, 0);
    if (n == 0) return std::string();
    typename decltype(api)::String value(n, {});
    value.resize(api.getEnvironmentVariable(name.c_str(), value.data(), n));
    return api.Name(value.c_str());  // cue sheets' paths
  });
}

std::unique_ptr<System> MakeProductSystem() {
  ProductOptions o;
  o.images = SplitImageList(ImageListFromEnvironment());
  return MakeProductSystem(o);
}

std::unique_ptr<System> MakeProductSystem(const ProductOptions& options) {
  auto real = std::make_unique<Win32System>();
  if (options.images.empty()) return real;
  auto clock = std::make_unique<SystemClock>(*real);
  std::vector<Audible> audible;
  std::vector<MachineOverlay::ImageDrive> drives;
  for (const std::string& path : options.images) {
    // An image that does not load gives an empty drive: the user sees the drive and no disc.
    ImageDriveLoad load = LoadImageDrive(*real, *clock, path);
    std::shared_ptr<VirtualDrive> drive = load.drive;
    if (!drive) drive = std::make_shared<VirtualDrive>(DriveModelOrDie("mmc"), *clock);
    Audible a;
    a.drive = drive;
    if (options.sound) {
      // It opens the device only for its plays, so one that appears later is used too.
      a.feeder = std::make_unique<AudioFeeder>(*real);
      drive->SetAudioSink(a.feeder.get());
    }
    drives.push_back(MachineOverlay::ImageDrive{drive, path, load.files});
    audible.push_back(std::move(a));
  }
  ProductParts parts{std::move(real), std::move(clock)};
  return std::make_unique<ProductSystem>(std::move(parts), std::move(audible), std::move(drives));
}

}  // namespace deck::emu
