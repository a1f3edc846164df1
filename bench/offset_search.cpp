// The offset search of one long track (18.5 minutes, as on discs of few long tracks)
// whose response holds only a v2 checksum: every correction within ten sectors either
// way tried, beside one plain checksum pass over the same samples. The search costs a
// few of those passes when its bound on v2 lets few shifts through to a full sum.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "wavexport/OffsetSearch.h"
#include "wavexport/RipChecksums.h"

namespace {

using namespace deck;

constexpr std::uint32_t kMargin = 10 * kSamplesPerSector;
constexpr std::uint32_t kTrackSamples = 18 * 60 * 44100 + 30 * 44100;  // 18:30
constexpr std::size_t kCorrect = kMargin + 667;                       // the shift the response holds

// Noise: every sample frame differs, as music does at the level of its low bits.
const std::vector<std::uint8_t>& Window() {
  static const std::vector<std::uint8_t> window = [] {
    std::vector<std::uint8_t> w(4 * (std::size_t{kTrackSamples} + 2 * kMargin));
    std::uint32_t x = 0x2545F491;
    for (std::uint8_t& b : w) {
      x = x * 1664525u + 1013904223u;
      b = static_cast<std::uint8_t>(x >> 24);
    }
    return w;
  }();
  return window;
}

std::uint32_t CorrectV2() {
  AccurateRipSums sums(kTrackSamples, false, false);
  sums.Update(Window().data() + 4 * kCorrect, 4 * std::size_t{kTrackSamples});
  return sums.V2();
}

void BM_ChecksumPass(benchmark::State& state) {
  const std::vector<std::uint8_t>& w = Window();
  for (auto _ : state) {
    AccurateRipSums sums(kTrackSamples, false, false);
    sums.Update(w.data() + 4 * kCorrect, 4 * std::size_t{kTrackSamples});
    benchmark::DoNotOptimize(sums.V2());
  }
  state.SetItemsProcessed(state.iterations() * kTrackSamples);
}
BENCHMARK(BM_ChecksumPass)->Unit(benchmark::kMillisecond);

void BM_OffsetSearchV2(benchmark::State& state) {
  const std::vector<std::uint8_t>& w = Window();
  const std::uint32_t checksum = CorrectV2();
  for (auto _ : state) {
    const AccurateRipShifts shifts(w.data(), w.size() / 4, kTrackSamples, kMargin, false, false);
    const std::vector<std::size_t> hits = shifts.V2Matches(checksum);
    if (hits != std::vector<std::size_t>{kCorrect}) state.SkipWithError("the search did not find the one correction");
  }
  state.SetItemsProcessed(state.iterations() * kTrackSamples);
}
BENCHMARK(BM_OffsetSearchV2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
