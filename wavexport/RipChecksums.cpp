#include "wavexport/RipChecksums.h"

#include <array>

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

}  // namespace

void Crc32::Update(const std::uint8_t* p, std::size_t n) {
  const auto& t = kTables;
  std::uint32_t c = state_;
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
  const std::size_t frames = size / 4;
  std::uint32_t v1 = v1_, v2 = v2_;
  for (std::size_t i = 0; i < frames; ++i) {
    const std::uint32_t position = position_ + static_cast<std::uint32_t>(i);
    if (position < from_ || position > to_) continue;
    const std::uint64_t product = std::uint64_t{Le32(data + 4 * i)} * position;
    v1 += static_cast<std::uint32_t>(product);
    v2 += static_cast<std::uint32_t>(product) + static_cast<std::uint32_t>(product >> 32);
  }
  position_ += static_cast<std::uint32_t>(frames);
  v1_ = v1;
  v2_ = v2;
}

}  // namespace deck
