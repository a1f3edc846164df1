#include "wavexport/OffsetSearch.h"

#include "platform/ByteOrder.h"
#include "wavexport/RipChecksums.h"

namespace deck {

AccurateRipShifts::AccurateRipShifts(const std::uint8_t* frames, std::size_t frameCount, std::uint32_t trackSamples,
                                     std::uint32_t margin, bool firstTrack, bool lastTrack)
    : frames_(frames), trackSamples_(trackSamples), firstTrack_(firstTrack), lastTrack_(lastTrack) {
  if (frameCount < std::size_t{trackSamples} + 2 * std::size_t{margin}) return;
  // Positions counted, 1-based and inclusive, as AccurateRipSums takes them.
  const std::uint32_t from = firstTrack ? 5 * kSamplesPerSector : 1;
  const std::uint32_t to = lastTrack ? (trackSamples > 5 * kSamplesPerSector ? trackSamples - 5 * kSamplesPerSector : 0)
                                     : trackSamples;
  weighted_.resize(2 * std::size_t{margin} + 1);
  if (to < from) return;  // nothing counted: 0 at every shift
  counted_ = to - from + 1;
  // y(k): the sample at track position k (1-based) with the shift s = index - margin.
  auto y = [&](std::size_t index, std::uint32_t k) -> std::uint64_t { return GetLe32(frames + 4 * (index + k - 1)); };
  std::uint64_t weighted = 0, plain = 0;
  for (std::uint32_t k = from; k <= to; ++k) {
    weighted += k * y(0, k);
    plain += y(0, k);
  }
  weighted_[0] = weighted;
  for (std::size_t i = 0; i + 1 < weighted_.size(); ++i) {
    // Shifting by one drops y(from) and takes y(to + 1); every other term loses its weight once.
    const std::uint64_t leaving = y(i, from), entering = y(i, to + 1);
    plain = plain - leaving + entering;
    weighted = weighted - from * leaving + (to + 1ull) * entering - plain;
    weighted_[i + 1] = weighted;
  }
}

bool AccurateRipShifts::V2Is(std::size_t index, std::uint32_t checksum) const {
  // v2 adds each product's low and high halves. With W the whole sum and L the sum of the
  // low halves (L = v1 + 2^32 a, 0 <= a < counted), v2 = v1 + (W >> 32) - a modulo 2^32:
  // a checksum that leaves no such a cannot be this shift's v2.
  const std::uint64_t w = weighted_[index];
  const std::uint32_t a = static_cast<std::uint32_t>(w) + static_cast<std::uint32_t>(w >> 32) - checksum;
  if (a >= (counted_ ? counted_ : 1)) return false;
  AccurateRipSums direct(trackSamples_, firstTrack_, lastTrack_);
  direct.Update(frames_ + 4 * index, 4 * std::size_t{trackSamples_});
  return direct.V2() == checksum;
}

}  // namespace deck
