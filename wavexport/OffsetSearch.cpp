#include "wavexport/OffsetSearch.h"

#include <algorithm>
#include <cmath>

#include "platform/ByteOrder.h"
#include "wavexport/RipChecksums.h"

namespace deck {

namespace {

constexpr std::uint32_t kProbeBlock = 128;
// sqrt(ln(2 / 10^-30) / 2): Hoeffding's t in ranges of the sampled terms.
constexpr double kHoeffding = 5.91;

std::uint64_t Mix(std::uint64_t x) {  // splitmix64's finaliser: a fixed, well-spread choice
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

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
  double ranges = 0;  // the sum of the squared weights
  for (std::uint64_t block = from; block <= to; block += kProbeBlock) {
    const auto weight = static_cast<std::uint32_t>(std::min<std::uint64_t>(kProbeBlock, to + 1ull - block));
    probes_.push_back({static_cast<std::uint32_t>(block + Mix(block) % weight), weight});
    ranges += static_cast<double>(weight) * weight;
  }
  slack_ = kHoeffding * std::sqrt(ranges);
  for (std::size_t i = 0; i + 1 < weighted_.size(); ++i) {
    // Shifting by one drops y(from) and takes y(to + 1); every other term loses its weight once.
    const std::uint64_t leaving = y(i, from), entering = y(i, to + 1);
    plain = plain - leaving + entering;
    weighted = weighted - from * leaving + (to + 1ull) * entering - plain;
    weighted_[i + 1] = weighted;
  }
}

std::vector<std::size_t> AccurateRipShifts::V2Matches(std::uint32_t checksum) const {
  // v2 adds each product's low and high halves. With W the whole sum and L the sum of the
  // low halves (L = v1 + 2^32 a, 0 <= a < counted), v2 = v1 + (W >> 32) - a modulo 2^32:
  // a checksum that leaves no such a cannot be this shift's v2.
  std::vector<std::size_t> candidates;
  std::vector<std::uint32_t> carries;
  for (std::size_t i = 0; i < weighted_.size(); ++i) {
    const std::uint64_t w = weighted_[i];
    const std::uint32_t a = static_cast<std::uint32_t>(w) + static_cast<std::uint32_t>(w >> 32) - checksum;
    if (a >= (counted_ ? counted_ : 1)) continue;
    candidates.push_back(i);
    carries.push_back(a);
  }
  // The sample's sum of the low halves at every candidate, probe by probe: the candidates'
  // samples of one probe lie within the margin of each other, so they stay in the cache.
  std::vector<std::uint64_t> sampled(candidates.size());
  for (const Probe& p : probes_) {
    const std::uint8_t* at = frames_ + 4 * (std::size_t{p.position} - 1);
    for (std::size_t c = 0; c < candidates.size(); ++c) {
      const std::uint64_t product = std::uint64_t{p.position} * GetLe32(at + 4 * candidates[c]);
      sampled[c] += std::uint64_t{p.weight} * static_cast<std::uint32_t>(product);
    }
  }
  std::vector<std::size_t> matches;
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    const double estimate = static_cast<double>(sampled[c]) / 4294967296.0, a = carries[c];
    if (a + 1 < estimate - slack_ || a > estimate + slack_) continue;
    AccurateRipSums direct(trackSamples_, firstTrack_, lastTrack_);
    direct.Update(frames_ + 4 * candidates[c], 4 * std::size_t{trackSamples_});
    if (direct.V2() == checksum) matches.push_back(candidates[c]);
  }
  return matches;
}

}  // namespace deck
