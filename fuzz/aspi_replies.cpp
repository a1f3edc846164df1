// The ASPI manager's answers on the 95/98 family, as discovery asks them: the support
// information, host adapter inquiries, device types and executed commands (INQUIRY) with
// their status bytes and sense data, all from the input.
#include "cdrom/AspiLibrary.h"
#include "cdrom/DriveDiscovery.h"
#include "fuzz/FuzzStream.h"
#include "platform/ByteOrder.h"
#include "platform/WireAddress.h"

using namespace deck;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Stream in(data, size);
  fuzz::StreamSystem sys(in, {4, 10, 2222, win::kPlatformWindows});
  sys.libraries[kAspiLibraryName] = true;
  sys.waitResult = in.Byte() & 1 ? win::kWaitObject0 : win::kWaitTimeout;
  sys.onExport = [&](const testing::ExportCall& c) -> std::uint32_t {
    if (c.name == "GetASPI32SupportInfo") return in.U32();
    if (c.name != "SendASPI32Command" || c.args.empty()) return 0;
    auto* block = reinterpret_cast<std::uint8_t*>(c.args[0]);
    block[aspi::kStatus] = in.Byte();
    switch (block[aspi::kCommand]) {
      case aspi::kCmdHostAdapterInquiry: in.Take(block + 8, 56); break;
      case aspi::kCmdDeviceType: in.Take(block + 8, 2); break;
      case aspi::kCmdExecute: {
        const std::uint32_t length = GetLe32(block + aspi::kBufferLength);
        auto* buffer = static_cast<std::uint8_t*>(FromWireAddress(GetLe32(block + aspi::kBufferPointer)));
        if (buffer) in.Take(buffer, std::min<std::uint32_t>(length, in.U32() % (length + 1)));
        block[aspi::kAdapterStatus] = in.Byte();
        block[aspi::kTargetStatus] = in.Byte();
        in.Take(block + aspi::kSense, 14);
        break;
      }
      default: break;
    }
    return block[aspi::kStatus];
  };
  AspiLibrary aspi(sys);
  DriveDiscovery discovery(sys, &aspi, 0, in.Byte() & 1);
  discovery.SelectByClass(FilterCdRom);
  MakeCdDevices(discovery.entries(), discovery.family());
  return 0;
}
