// The engine and discovery built as the 32-bit program, over the emulated machines: request
// blocks and the supervisor's records carry real 32-bit addresses here.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "native/cdrom/Rig.h"

namespace deck::test {
namespace {

TEST(EngineOnWin32, ReadsTheDiscAndRipsOnBothFamilies) {
  for (Profile p : {Profile::NtClassAndPassThrough, Profile::Win98AspiAndVendor, Profile::Win98VendorOnly}) {
    SCOPED_TRACE(static_cast<int>(p));
    Rig rig(p);
    DiscInfo d;
    ASSERT_EQ(rig.engine->ReadDiscInfo(d, 0), CdSuccess);
    ASSERT_EQ(d.tracks.size(), 4u);
    EXPECT_EQ(d.normalOrder, (PlayList{0, 1, 2}));
    if (!(rig.transports & TransportScsi)) continue;
    std::vector<std::uint8_t> buf(13 * 2352), expected(2352);
    std::uint32_t start = 3000;
    ASSERT_EQ(rig.engine->ReadAudio({.startLba = start, .sectorCount = 13, .buffer = buf.data(), .bufferSize = 13 * 2352}),
              CdSuccess);
    for (std::uint32_t i = 0; i < 13; ++i) {
      emu::FillPatternSector(start + i, expected.data());
      ASSERT_EQ(std::memcmp(buf.data() + i * 2352, expected.data(), 2352), 0) << i;
    }
  }
}

TEST(EngineOnWin32, SupervisorListGivesTheLetter) {
  Rig rig(Profile::Win98AspiAndVendor);
  ASSERT_EQ(rig.devices.size(), 1u);
  EXPECT_EQ(rig.devices[0].driveLetter, 3);
  EXPECT_EQ(rig.transports, TransportScsi | TransportVendor);
}

}  // namespace
}  // namespace deck::test
