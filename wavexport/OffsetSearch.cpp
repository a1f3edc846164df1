#include "wavexport/OffsetSearch.h"

#include "platform/ByteOrder.h"
#include "wavexport/RipChecksums.h"

namespace deck {

std::vector<std::uint32_t> AccurateRipV1ByOffset(const std::uint8_t* frames, std::size_t frameCount,
                                                 std::uint32_t trackSamples, std::uint32_t margin, bool firstTrack,
                                                 bool lastTrack) {
  std::vector<std::uint32_t> out;
  if (frameCount < std::size_t{trackSamples} + 2 * std::size_t{margin}) return out;
  // Positions counted, 1-based and inclusive, as AccurateRipSums takes them.
  const std::uint32_t from = firstTrack ? 5 * kSamplesPerSector : 1;
  const std::uint32_t to = lastTrack ? (trackSamples > 5 * kSamplesPerSector ? trackSamples - 5 * kSamplesPerSector : 0)
                                     : trackSamples;
  out.resize(2 * std::size_t{margin} + 1);
  if (to < from) return out;  // nothing counted: 0 at every shift
  // y(k): the sample at track position k (1-based) with the shift s = index - margin.
  auto y = [&](std::size_t index, std::uint32_t k) { return GetLe32(frames + 4 * (index + k - 1)); };
  std::uint32_t weighted = 0, plain = 0;
  for (std::uint32_t k = from; k <= to; ++k) {
    weighted += k * y(0, k);
    plain += y(0, k);
  }
  out[0] = weighted;
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    // Shifting by one drops y(from) and takes y(to + 1); every other term loses its weight once.
    const std::uint32_t leaving = y(i, from), entering = y(i, to + 1);
    plain = plain - leaving + entering;
    weighted = weighted - from * leaving + (to + 1) * entering - plain;
    out[i + 1] = weighted;
  }
  return out;
}

}  // namespace deck
