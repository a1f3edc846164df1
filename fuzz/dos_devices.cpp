// Drive discovery on the NT family over arbitrary DOS device names and device replies:
// the names, the SCSI port's INQUIRY data, addresses, partition and media answers all
// come from the input.
#include "cdrom/DriveDiscovery.h"
#include "fuzz/FuzzStream.h"

namespace {

class NtNames : public deck::fuzz::StreamSystem {
 public:
  using StreamSystem::StreamSystem;
  bool DosDeviceNames(std::vector<std::string>& names) override {
    for (int n = in_.Byte() % 40; n > 0; --n) names.push_back(in_.Text(40));
    return true;
  }
  std::uint32_t LogicalDrives() override { return in_.U32(); }
  std::uint32_t DriveType(const std::string&) override { return in_.Byte() % 7; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  deck::fuzz::Stream in(data, size);
  NtNames sys(in, {4, 0, 1381, deck::win::kPlatformNt});
  deck::DriveDiscovery discovery(sys, nullptr);
  discovery.SelectByClass(deck::FilterCdRom);
  deck::MakeCdDevices(discovery.entries(), discovery.family());
  discovery.DriveLetterList();
  return 0;
}
