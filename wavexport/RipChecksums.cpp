#include "wavexport/RipChecksums.h"

#include <algorithm>
#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace deck {

namespace {

// Eight bytes a step: the checksum runs over every byte of a whole disc, beside the copy.
constexpr std::array<std::array<std::uint32_t, 256>, 8> kTables = [] {
  std::array<std::array<std::uint32_t, 256>, 8> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (std::uint32_t i = 0; i < 256; ++i)
    for (std::size_t s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  return t;
}();

std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define DECK_X86_64_SIMD 1
// On 64-bit x86 (where the system always keeps the vector registers) the processor is
// asked once and the checksums take its wider instructions. Carry-less multiplication
// folds 64 bytes a step: the reflected CRC-32 folding of Intel's "Fast CRC Computation
// for Generic Polynomials Using PCLMULQDQ".
#define DECK_CLMUL_TARGET __attribute__((target("pclmul,sse2")))
DECK_CLMUL_TARGET __m128i Load16(const std::uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); }
DECK_CLMUL_TARGET __m128i Fold16(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

DECK_CLMUL_TARGET std::uint32_t FoldClmul(std::uint32_t crc, const std::uint8_t* p, std::size_t& n) {
  const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
  const __m128i poly = _mm_set_epi64x(0x1f7011641, 0x1db710641);  // mu, P'
  const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
  const auto load = Load16;
  const auto fold = Fold16;
  __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
  p += 64;
  n -= 64;
  for (; n >= 64; n -= 64, p += 64) {
    x1 = _mm_xor_si128(fold(x1, k1k2), load(p));
    x2 = _mm_xor_si128(fold(x2, k1k2), load(p + 16));
    x3 = _mm_xor_si128(fold(x3, k1k2), load(p + 32));
    x4 = _mm_xor_si128(fold(x4, k1k2), load(p + 48));
  }
  x1 = _mm_xor_si128(fold(x1, k3k4), x2);
  x1 = _mm_xor_si128(fold(x1, k3k4), x3);
  x1 = _mm_xor_si128(fold(x1, k3k4), x4);
  for (; n >= 16; n -= 16, p += 16) x1 = _mm_xor_si128(fold(x1, k3k4), load(p));
  // 128 bits to 64, then to 32 (Barrett reduction).
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(k3k4, x1, 0x01), _mm_srli_si128(x1, 8));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5, 0x00), _mm_srli_si128(x1, 4));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
  x1 = _mm_xor_si128(x1, t);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}

bool HaveClmul() {
  static const bool have = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
  }();
  return have;
}
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Eight frames a step: the products of 32-bit samples and positions as 64-bit lanes,
// their low and high halves summed apart (v2 adds both, v1 only the low ones).
__attribute__((target("avx2"))) void SumAvx2(const std::uint8_t* data, std::uint64_t first, std::uint64_t lo,
                                            std::uint64_t hi, std::uint32_t& v1, std::uint32_t& v2) {
  __m256i sumLo = _mm256_setzero_si256(), sumHi = _mm256_setzero_si256();
  const __m256i mask = _mm256_set1_epi64x(0xFFFFFFFF);
  std::uint64_t p = lo;
  for (; p + 8 <= hi; p += 8) {
    const __m256i samples = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 4 * (p - first)));
    // Positions stay below 2^32 within a track.
    const __m256i posEven = _mm256_set_epi64x(static_cast<long long>(p + 6), static_cast<long long>(p + 4),
                                              static_cast<long long>(p + 2), static_cast<long long>(p));
    const __m256i posOdd = _mm256_add_epi64(posEven, _mm256_set1_epi64x(1));
    const __m256i even = _mm256_mul_epu32(samples, posEven);
    const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(samples, 32), posOdd);
    sumLo = _mm256_add_epi64(sumLo, _mm256_add_epi64(_mm256_and_si256(even, mask), _mm256_and_si256(odd, mask)));
    sumHi = _mm256_add_epi64(sumHi, _mm256_add_epi64(_mm256_srli_epi64(even, 32), _mm256_srli_epi64(odd, 32)));
  }
  alignas(32) std::uint64_t l[4], h[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(l), sumLo);
  _mm256_store_si256(reinterpret_cast<__m256i*>(h), sumHi);
  std::uint64_t totalLo = l[0] + l[1] + l[2] + l[3], totalHi = h[0] + h[1] + h[2] + h[3];
  for (; p < hi; ++p) {
    const std::uint64_t product = std::uint64_t{Le32(data + 4 * (p - first))} * p;
    totalLo += static_cast<std::uint32_t>(product);
    totalHi += product >> 32;
  }
  v1 += static_cast<std::uint32_t>(totalLo);
  v2 += static_cast<std::uint32_t>(totalLo + totalHi);
}

bool HaveAvx2() {
  static const bool have = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
  }();
  return have;
}
#endif

}  // namespace

void Crc32::Update(const std::uint8_t* p, std::size_t n) {
  const auto& t = kTables;
  std::uint32_t c = state_;
#ifdef DECK_X86_64_SIMD
  if (n >= 64 && HaveClmul()) {
    const std::size_t before = n;
    c = FoldClmul(c, p, n);
    p += before - n;
  }
#endif
  for (; n >= 8; n -= 8, p += 8) {
    const std::uint32_t a = Le32(p) ^ c, b = Le32(p + 4);
    c = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^ t[3][b & 0xFF] ^
        t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
  }
  for (; n > 0; --n, ++p) c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  state_ = c;
}

std::uint32_t Crc32Of(const void* data, std::size_t size) {
  Crc32 c;
  c.Update(static_cast<const std::uint8_t*>(data), size);
  return c.Value();
}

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
#ifdef DECK_X86_64_SIMD
  if (hi > lo && HaveAvx2()) {
    SumAvx2(data, first, lo, hi, v1, v2);
    position_ += frames;
    v1_ = v1;
    v2_ = v2;
    return;
  }
#endif
  for (std::uint64_t p = lo; p < hi; ++p) {
    const std::uint64_t product = std::uint64_t{Le32(data + 4 * (p - first))} * p;
    v1 += static_cast<std::uint32_t>(product);
    v2 += static_cast<std::uint32_t>(product) + static_cast<std::uint32_t>(product >> 32);
  }
  position_ += frames;
  v1_ = v1;
  v2_ = v2;
}

}  // namespace deck
