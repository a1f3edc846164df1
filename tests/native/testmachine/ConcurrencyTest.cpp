// The poll on the UI thread and the reading worker share one machine: both must finish
// with every call answered (a lock-order fault hangs here, a torn reply fails).

#include <atomic>
#include <cstring>
#include <thread>

#include "MachineFixture.h"
#include "platform/WireAddress.h"

namespace deck::emu::test {
namespace {

using namespace deck::win;

TEST(MachineThreads, PollAndRawReadsTogether) {
  ManualClock clock;
  Drive cd{clock};
  EmulatedSystem sys{clock, MachineBuilder().Nt().ScsiPort(0).Target(0, cd.drive).Letter('D').Aspi().Build()};
  Handle poll = OpenDevice(sys, "CdRom0");
  Handle read = OpenDevice(sys, "CdRom0");
  std::atomic<int> badQ{0}, badReads{0};

  std::thread worker([&] {
    std::vector<std::uint8_t> sector(2352);
    for (std::uint32_t lba = 0; lba < 400; ++lba) {
      std::array<std::uint8_t, 64> b{};
      b[0] = 44;
      b[6] = 12;
      b[7] = 14;
      b[8] = 1;
      std::uint32_t len = 2352, wire = ToWireAddress(sector.data());
      std::memcpy(&b[12], &len, 4);
      std::memcpy(&b[20], &wire, 4);
      b[24] = 48;
      std::uint8_t cdb[12] = {0xBE, 0, static_cast<std::uint8_t>(lba >> 24), static_cast<std::uint8_t>(lba >> 16),
                              static_cast<std::uint8_t>(lba >> 8), static_cast<std::uint8_t>(lba), 0, 0, 1, 0x10, 0, 0};
      std::memcpy(&b[28], cdb, 12);
      SysResult r = sys.IoControl(read, 0x4D014, b.data(), 64, b.data(), 64);
      std::vector<std::uint8_t> want(2352);
      FillPatternSector(lba, want.data());
      if (!r || b[2] != 0 || sector != want) ++badReads;
    }
  });
  for (int i = 0; i < 400; ++i) {
    std::uint8_t format[2] = {1, 0};
    std::array<std::uint8_t, 16> q{};
    SysResult r = sys.IoControl(poll, 0x2402C, format, 2, q.data(), 16);
    if (!r || q[4] != 1) ++badQ;
    OpenResult extra = sys.OpenFile("\\\\.\\D:", kGenericRead, kFileShareRead, kOpenExisting, 0);
    sys.Close(extra.handle);
  }
  worker.join();
  EXPECT_EQ(badQ, 0);
  EXPECT_EQ(badReads, 0);
  sys.Close(poll);
  sys.Close(read);
  EXPECT_EQ(sys.OpenHandleCount(), 0u);
}

}  // namespace
}  // namespace deck::emu::test
