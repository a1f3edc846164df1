#pragma once
// Finding a drive's read offset correction from a track whose AccurateRip checksum is
// known: the track is read with a margin on both sides, and the weighted sum of the track
// at every shift within the margin is taken in one pass (a shift by one sample changes it
// by terms at its two ends and the plain sum of the window). The sum is kept to 64 bits:
// its low half is the v1 checksum, and with its high half it bounds the v2 checksum so
// closely that only a few shifts need v2 summed in full.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace deck {

class AccurateRipShifts {
 public:
  // frames: the drive's samples (32-bit little-endian stereo frames) from the track's first
  // sample - margin to its last + margin, read without correction; they must outlive this.
  // Index i stands for the correction i - margin. Empty when the window is too short.
  AccurateRipShifts(const std::uint8_t* frames, std::size_t frameCount, std::uint32_t trackSamples,
                    std::uint32_t margin, bool firstTrack, bool lastTrack);
  std::size_t size() const { return weighted_.size(); }
  std::uint32_t V1(std::size_t index) const { return static_cast<std::uint32_t>(weighted_[index]); }
  bool V2Is(std::size_t index, std::uint32_t checksum) const;

 private:
  const std::uint8_t* frames_;
  std::uint32_t trackSamples_;
  bool firstTrack_, lastTrack_;
  std::uint32_t counted_ = 0;            // positions in the checksums
  std::vector<std::uint64_t> weighted_;  // sum of position * sample, modulo 2^64, by index
};

}  // namespace deck
