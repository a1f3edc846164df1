#include "wavexport/RipChecksums.h"

#include <algorithm>

#include "platform/ByteOrder.h"
#include "platform/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace deck {

namespace {

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define DECK_X86_SIMD 1
// Eight frames a step: the products of 32-bit samples and positions as 64-bit lanes,
// their low and high halves summed apart (v2 adds both, v1 only the low ones).
__attribute__((target("avx2"))) void SumAvx2(const std::uint8_t* data, std::uint64_t first, std::uint64_t lo,
                                            std::uint64_t hi, std::uint32_t& v1, std::uint32_t& v2) {
  __m256i sumLo = _mm256_setzero_si256(), sumHi = _mm256_setzero_si256();
  const __m256i mask = _mm256_set1_epi64x(0xFFFFFFFF);
  // Positions stay below 2^32 within a track. They step in the vector registers: built
  // from 64-bit integers each step, they cost the 32-bit build more than the sums.
  __m256i posEven = _mm256_set_epi64x(static_cast<long long>(lo + 6), static_cast<long long>(lo + 4),
                                      static_cast<long long>(lo + 2), static_cast<long long>(lo));
  __m256i posOdd = _mm256_add_epi64(posEven, _mm256_set1_epi64x(1));
  const __m256i step = _mm256_set1_epi64x(8);
  const std::uint8_t* at = data + 4 * (lo - first);
  const auto steps = static_cast<std::size_t>((hi - lo) / 8);
  for (std::size_t i = 0; i < steps; ++i, at += 32) {
    const __m256i samples = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i even = _mm256_mul_epu32(samples, posEven);
    const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(samples, 32), posOdd);
    sumLo = _mm256_add_epi64(sumLo, _mm256_add_epi64(_mm256_and_si256(even, mask), _mm256_and_si256(odd, mask)));
    sumHi = _mm256_add_epi64(sumHi, _mm256_add_epi64(_mm256_srli_epi64(even, 32), _mm256_srli_epi64(odd, 32)));
    posEven = _mm256_add_epi64(posEven, step);
    posOdd = _mm256_add_epi64(posOdd, step);
  }
  std::uint64_t p = lo + std::uint64_t{steps} * 8;
  alignas(32) std::uint64_t l[4], h[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(l), sumLo);
  _mm256_store_si256(reinterpret_cast<__m256i*>(h), sumHi);
  std::uint64_t totalLo = l[0] + l[1] + l[2] + l[3], totalHi = h[0] + h[1] + h[2] + h[3];
  for (; p < hi; ++p) {
    const std::uint64_t product = std::uint64_t{GetLe32(data + 4 * (p - first))} * p;
    totalLo += static_cast<std::uint32_t>(product);
    totalHi += product >> 32;
  }
  v1 += static_cast<std::uint32_t>(totalLo);
  v2 += static_cast<std::uint32_t>(totalLo + totalHi);
}

#endif

}  // namespace

AccurateRipSums::AccurateRipSums(std::uint32_t trackSamples, bool firstTrack, bool lastTrack)
    : from_(firstTrack ? 5 * kSamplesPerSector : 1),
      to_(lastTrack ? (trackSamples > 5 * kSamplesPerSector ? trackSamples - 5 * kSamplesPerSector : 0)
                    : trackSamples) {}

void AccurateRipSums::Update(const std::uint8_t* data, std::size_t size) {
  const auto frames = static_cast<std::uint32_t>(size / 4);
  // Only the frames whose positions lie in [from_, to_] count: find them once per block,
  // so the loop itself has no test in it.
  const std::uint64_t first = position_, end = std::uint64_t{position_} + frames;  // positions [first, end)
  const std::uint64_t lo = std::max<std::uint64_t>(first, from_), hi = std::min<std::uint64_t>(end, std::uint64_t{to_} + 1);
  std::uint32_t v1 = v1_, v2 = v2_;
#ifdef DECK_X86_SIMD
  if (hi > lo && CpuHasAvx2()) {
    SumAvx2(data, first, lo, hi, v1, v2);
    position_ += frames;
    v1_ = v1;
    v2_ = v2;
    return;
  }
#endif
  for (std::uint64_t p = lo; p < hi; ++p) {
    const std::uint64_t product = std::uint64_t{GetLe32(data + 4 * (p - first))} * p;
    v1 += static_cast<std::uint32_t>(product);
    v2 += static_cast<std::uint32_t>(product) + static_cast<std::uint32_t>(product >> 32);
  }
  position_ += frames;
  v1_ = v1;
  v2_ = v2;
}

}  // namespace deck
