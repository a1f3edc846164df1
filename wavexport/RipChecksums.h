#pragma once
// Checksums that let a user compare a rip with other rippers' logs and with the
// AccurateRip database: the CRC-32 of the PCM bytes (zlib's, the "copy CRC") and the
// AccurateRip v1 and v2 track checksums. Both are fed block by block as the worker reads.

#include <cstddef>
#include <cstdint>

#include "platform/Crc32.h"

namespace deck {

inline constexpr std::uint32_t kSamplesPerSector = 588;

// Sample frames are taken as 32-bit little-endian words (left in the low half), weighted
// by their 1-based position in the track. The disc's first audio track leaves out its
// first 5 * 588 - 1 frames and its last one its last 5 * 588, where drives' read offsets
// make the samples uncertain.
class AccurateRipSums {
 public:
  AccurateRipSums(std::uint32_t trackSamples, bool firstTrack, bool lastTrack);
  void Update(const std::uint8_t* data, std::size_t size);  // whole sample frames
  std::uint32_t V1() const { return v1_; }
  std::uint32_t V2() const { return v2_; }

 private:
  std::uint32_t position_ = 1;  // of the next frame
  std::uint32_t from_, to_;     // positions counted, inclusive
  std::uint32_t v1_ = 0, v2_ = 0;
};

}  // namespace deck
