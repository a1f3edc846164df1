// The I/O supervisor's device list comes from outside the program, its record count with
// it: a damaged list whose chain comes back on itself must end the walk.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "cdrom/DriveDiscovery.h"
#include "cdrom/SupportDriver.h"
#include "platform/WireAddress.h"
#include "tests/native/cdrom/FakeSystem.h"

namespace deck {
namespace {

void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(SupervisorList, ChainsThatComeBackOnThemselvesEnd) {
  // One CD-ROM drive record whose next link and logical chain both point back at
  // themselves, in a list claiming 4 billion records.
  std::array<std::uint8_t, 8> header{};
  std::array<std::uint8_t, 64> device{}, letter{};
  const std::uint32_t deviceWire = ToWireAddress(device.data()), letterWire = ToWireAddress(letter.data());
  Put32(header.data(), deviceWire);
  Put32(header.data() + 4, 0xFFFFFFFFu);
  Put32(device.data(), deviceWire);  // next: itself
  device[5] = 0x80;                  // physical
  device[9] = 5;                     // CD-ROM
  Put32(device.data() + 20, letterWire);
  Put32(letter.data() + 8, letterWire);  // next logical device: itself
  letter[12] = 3;                        // D:
  const std::uint32_t headerWire = ToWireAddress(header.data());

  testing::FakeSystem sys;
  sys.openablePaths = {kSupportDriverPath};
  sys.onIoControl = [&](const testing::IoCall& c, void* out) {
    if (c.code == kSupportGetDeviceData) Put32(static_cast<std::uint8_t*>(out), headerWire);
    return SysResult{true, 0, 4};
  };
  DriveDiscovery discovery(sys, nullptr);
  ASSERT_EQ(discovery.entries().size(), 1u);
  ASSERT_EQ(discovery.entries()[0].letters.size(), 1u);
  EXPECT_EQ(discovery.entries()[0].letters[0].letter, 3);
}

}  // namespace
}  // namespace deck
