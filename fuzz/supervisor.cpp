// The I/O supervisor's device list as the support driver hands it out on the 95/98
// family: records linked by addresses, with the record count taken from the same data.
// The input gives the records; links point at records (or nowhere), never outside them.
#include <array>
#include <vector>

#include "cdrom/DriveDiscovery.h"
#include "cdrom/SupportDriver.h"
#include "fuzz/FuzzStream.h"
#include "platform/ByteOrder.h"
#include "platform/WireAddress.h"

namespace {

using namespace deck;

constexpr std::size_t kRecord = 64;
// Offsets of the 4-byte links inside a record: next, adapter, first logical device, and
// (logical records) the next logical device.
constexpr std::size_t kLinks[] = {0, 8, 16, 20};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Stream in(data, size);
  const std::size_t count = 1 + in.Byte() % 16;
  std::vector<std::array<std::uint8_t, kRecord>> records(count + 1);  // [0]: the list header
  std::vector<std::uint32_t> wire(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    in.Take(records[i].data(), kRecord);
    wire[i] = ToWireAddress(records[i].data());
  }
  // 0 links nowhere, k to record k.
  const auto link = [&](std::uint8_t pick) { return pick % (count + 1) == 0 ? 0u : wire[pick % (count + 1)]; };
  PutLe32(records[0].data(), link(in.Byte()));  // first record; +4 keeps the count from the input
  for (std::size_t i = 1; i < records.size(); ++i) {
    for (std::size_t at : kLinks) PutLe32(records[i].data() + at, link(in.Byte()));
  }
  const std::uint32_t header = wire[0];

  fuzz::StreamSystem sys(in, {4, 10, 2222, win::kPlatformWindows});
  sys.onIoControl = [&](const testing::IoCall& c, void* out) {
    if (c.code == kSupportGetDeviceData && out && c.outSize >= 4) {
      PutLe32(static_cast<std::uint8_t*>(out), header);
      return SysResult{true, 0, 4};
    }
    if (out && c.outSize >= 4) PutLe32(static_cast<std::uint8_t*>(out), in.U32());
    return SysResult{true, 0, 4};
  };
  DriveDiscovery discovery(sys, nullptr);
  discovery.SelectByClass(FilterCdRom);
  MakeCdDevices(discovery.entries(), discovery.family());
  return 0;
}
