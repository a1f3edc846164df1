// The sliding offset search gives, at every shift, the checksums AccurateRipSums takes of
// the track read with that correction; and the table of known drives.

#include "wavexport/OffsetSearch.h"

#include <gtest/gtest.h>

#include <vector>

#include "cdrom/DriveOffsets.h"
#include "wavexport/CorrectedRead.h"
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

// A correction as typed into the options or given to deckinfo: signs, full-width forms
// (code page 932) and spaces around it; anything else, and beyond a hundred sectors, is
// refused rather than read as far as it goes.
TEST(DriveOffsets, TypedCorrections) {
  const struct {
    const char* text;
    OffsetText kind;
    std::int32_t value;
  } cases[] = {
      {"+667", OffsetText::Number, 667},
      {"-1164", OffsetText::Number, -1164},
      {"0", OffsetText::Number, 0},
      {" 30 ", OffsetText::Number, 30},
      {"\x81\x7b\x82\x55\x82\x55\x82\x56", OffsetText::Number, 667},  // full-width +667
      {"\x81\x7c\x82\x50\x81\x40", OffsetText::Number, -1},           // full-width -1 and space
      {"-58800", OffsetText::Number, -58800},
      {"", OffsetText::Empty, 0},
      {"  \x81\x40", OffsetText::Empty, 0},
      {"58801", OffsetText::Invalid, 0},
      {"0000058801", OffsetText::Invalid, 0},
      {"+", OffsetText::Invalid, 0},
      {"--5", OffsetText::Invalid, 0},
      {"12a", OffsetText::Invalid, 0},
      {"6 67", OffsetText::Invalid, 0},
      {"\x82\x60", OffsetText::Invalid, 0},  // full-width A
  };
  for (const auto& c : cases) {
    std::int32_t value = 12345;
    EXPECT_EQ(ParseOffsetText(c.text, value), c.kind) << c.text;
    if (c.kind == OffsetText::Number) EXPECT_EQ(value, c.value) << c.text;
  }
}

}  // namespace
}  // namespace deck
