// The sliding offset search gives, at every shift, the checksum AccurateRipSums takes of
// the track read with that correction; and the table of known drives.

#include "wavexport/OffsetSearch.h"

#include <gtest/gtest.h>

#include <vector>

#include "cdrom/DriveOffsets.h"
#include "wavexport/RipChecksums.h"

namespace deck {
namespace {

TEST(OffsetSearch, EveryShiftAgreesWithTheDirectChecksum) {
  constexpr std::uint32_t kMargin = 700, kSectors = 12;
  const std::uint32_t samples = kSectors * kSamplesPerSector;
  std::vector<std::uint8_t> window(4 * (samples + 2 * kMargin));
  std::uint32_t x = 7;
  for (auto& b : window) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 16);
  for (auto [first, last] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
    SCOPED_TRACE(std::to_string(first) + std::to_string(last));
    const std::vector<std::uint32_t> sums = AccurateRipV1ByOffset(window.data(), window.size() / 4, samples, kMargin, first, last);
    ASSERT_EQ(sums.size(), 2 * kMargin + 1);
    for (std::uint32_t index : {0u, 1u, 333u, kMargin, kMargin + 1, 2 * kMargin - 1, 2 * kMargin}) {
      AccurateRipSums direct(samples, first, last);
      direct.Update(window.data() + 4 * index, 4 * samples);
      EXPECT_EQ(sums[index], direct.V1()) << index;
    }
  }
  EXPECT_TRUE(AccurateRipV1ByOffset(window.data(), samples, samples, kMargin, false, false).empty());  // no margin
}

TEST(DriveOffsets, KnownModelsByTheirInquiryFields) {
  EXPECT_EQ(KnownReadOffset("PLEXTOR ", "DVDR   PX-716A  "), 30);
  EXPECT_EQ(KnownReadOffset("plextor", "dvdr px-716a"), 30);
  EXPECT_EQ(KnownReadOffset("QSI", "CD-ROM SCR-242"), -1164);
  EXPECT_EQ(KnownReadOffset("PLEXTOR", "DVDR PX-716"), std::nullopt);
  EXPECT_EQ(KnownReadOffset("CORVEMU", "CD-ROM MMC"), std::nullopt);
}

}  // namespace
}  // namespace deck
