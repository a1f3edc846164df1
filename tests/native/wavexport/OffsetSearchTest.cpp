// The sliding offset search gives, at every shift, the checksums AccurateRipSums takes of
// the track read with that correction; and the table of known drives.

#include "wavexport/OffsetSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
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
        auto has = [&](std::uint32_t checksum) {
          const std::vector<std::size_t> m = shifts.V2Matches(checksum);
          return std::find(m.begin(), m.end(), index) != m.end();
        };
        EXPECT_TRUE(has(direct.V2())) << index;
        EXPECT_FALSE(has(direct.V2() + 1)) << index;
        EXPECT_FALSE(has(direct.V2() - 1)) << index;
      }
    }
  }
  EXPECT_EQ(AccurateRipShifts(noise.data(), samples, samples, kMargin, false, false).size(), 0u);  // no margin
}

// On a long track the carries are estimated from a sample before any shift is summed in
// full: a v2 checksum is still found at its own shift and only there, on noise and on a
// quiet passage whose low halves never carry (one channel silent, the other within 2 of
// zero), as much unlike noise as a track gets.
TEST(OffsetSearch, AV2ChecksumOfALongTrackIsFoundAtItsShiftOnly) {
  constexpr std::uint32_t kMargin = 900, samples = 2 * 60 * 44100;
  std::vector<std::uint8_t> noise(4 * (std::size_t{samples} + 2 * kMargin)), quiet(noise.size(), 0);
  std::uint32_t x = 11;
  for (auto& b : noise) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 16);
  for (std::size_t i = 0; i < quiet.size() / 4; ++i) {
    const auto right = static_cast<std::uint16_t>(static_cast<int>(noise[4 * i] % 5) - 2);
    quiet[4 * i + 2] = static_cast<std::uint8_t>(right), quiet[4 * i + 3] = static_cast<std::uint8_t>(right >> 8);
  }
  for (const auto* window : {&noise, &quiet}) {
    for (std::size_t at : {std::size_t{0}, std::size_t{123}, std::size_t{kMargin + 667}, std::size_t{2 * kMargin}}) {
      AccurateRipSums direct(samples, false, true);
      direct.Update(window->data() + 4 * at, 4 * std::size_t{samples});
      const AccurateRipShifts shifts(window->data(), window->size() / 4, samples, kMargin, false, true);
      EXPECT_EQ(shifts.V2Matches(direct.V2()), std::vector<std::size_t>{at}) << (window == &noise) << " " << at;
    }
  }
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
