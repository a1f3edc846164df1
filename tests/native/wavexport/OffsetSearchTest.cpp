// The sliding offset search gives, at every shift, the checksums AccurateRipSums takes of
// the track read with that correction; and the table of known drives.

#include "wavexport/OffsetSearch.h"

#include <gtest/gtest.h>

#include <vector>

#include "cdrom/DriveOffsets.h"
#include "wavexport/RipChecksums.h"

namespace deck {
namespace {

// Noise, and the extremes of the bound on v2: silence (no low half carries) and every
// sample at its largest (nearly every low half carries).
TEST(OffsetSearch, EveryShiftAgreesWithTheDirectChecksums) {
  constexpr std::uint32_t kMargin = 700, kSectors = 12;
  const std::uint32_t samples = kSectors * kSamplesPerSector;
  std::vector<std::uint8_t> noise(4 * (samples + 2 * kMargin));
  std::uint32_t x = 7;
  for (auto& b : noise) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 16);
  std::vector<std::uint8_t> silence(noise.size(), 0), loudest(noise.size(), 0xFF);
  for (const auto* window : {&noise, &silence, &loudest}) {
    for (auto [first, last] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
      SCOPED_TRACE(std::to_string(window == &noise) + std::to_string(window == &silence) + std::to_string(first) +
                   std::to_string(last));
      const AccurateRipShifts shifts(window->data(), window->size() / 4, samples, kMargin, first, last);
      ASSERT_EQ(shifts.size(), 2 * kMargin + 1);
      for (std::uint32_t index : {0u, 1u, 333u, kMargin, kMargin + 1, 2 * kMargin - 1, 2 * kMargin}) {
        AccurateRipSums direct(samples, first, last);
        direct.Update(window->data() + 4 * index, 4 * samples);
        EXPECT_EQ(shifts.V1(index), direct.V1()) << index;
        EXPECT_TRUE(shifts.V2Is(index, direct.V2())) << index;
        EXPECT_FALSE(shifts.V2Is(index, direct.V2() + 1)) << index;
        EXPECT_FALSE(shifts.V2Is(index, direct.V2() - 1)) << index;
      }
    }
  }
  // A v2 checksum is found at its own shift only.
  const AccurateRipShifts shifts(noise.data(), noise.size() / 4, samples, kMargin, false, false);
  AccurateRipSums at(samples, false, false);
  at.Update(noise.data() + 4 * 123, 4 * samples);
  for (std::size_t i = 0; i < shifts.size(); ++i) EXPECT_EQ(shifts.V2Is(i, at.V2()), i == 123) << i;
  EXPECT_EQ(AccurateRipShifts(noise.data(), samples, samples, kMargin, false, false).size(), 0u);  // no margin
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
