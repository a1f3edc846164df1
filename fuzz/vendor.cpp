// The vendor library's answers: disc info, track info and Q channel, each taken from the
// input as the library would have written them.
#include <cstdlib>
#include <cstring>

#include "cdrom/ResultMapping.h"
#include "cdrom/VendorDrive.h"
#include "tests/native/cdrom/FakeSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t pos = 0;
  auto take = [&](void* out, std::size_t n) {
    std::memset(out, 0, n);
    std::size_t k = std::min(n, size - pos);
    std::memcpy(out, data + pos, k);
    pos += k;
  };
  deck::testing::FakeSystem sys;
  sys.libraries[deck::kVendorLibraryName] = true;
  sys.onExport = [&](const deck::testing::ExportCall& c) -> std::uint32_t {
    std::uint16_t word = 0;
    take(&word, 2);
    if (c.name == "_CallGetDiscInfo@8") take(reinterpret_cast<void*>(c.args[1]), 8);
    if (c.name == "_CallGetTrackInfo@16") {
      take(reinterpret_cast<void*>(c.args[2]), 4);
      take(reinterpret_cast<void*>(c.args[3]), 1);
    }
    if (c.name == "_CallGetQchInfo@8") take(reinterpret_cast<void*>(c.args[1]), 10);
    return word;
  };
  deck::VendorDrive drive(sys);
  deck::TableOfContents toc;
  deck::ReadVendorToc(drive, toc);
  if (toc.entries.size() > 256) std::abort();
  std::array<std::uint8_t, 10> q;
  drive.GetQchInfo(q);
  deck::ParseVendorQ(q);
  deck::MapVendorCode(static_cast<std::uint16_t>(size));
  return 0;
}
