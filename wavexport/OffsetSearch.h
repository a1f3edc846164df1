#pragma once
// Finding a drive's read offset correction from a track whose AccurateRip checksum is
// known: the track is read with a margin on both sides, and the weighted sum of the track
// at every shift within the margin is taken in one pass (a shift by one sample changes it
// by terms at its two ends and the plain sum of the window). The sum is kept to 64 bits:
// its low half is the v1 checksum, and with its high half it gives the v2 checksum but
// for the carries of the low halves' sum (up to one per sample). On a long track that
// leaves about one shift in a hundred, each a full pass; so the carries are first
// estimated from a random sample of the low halves (one per block of 128 positions, the
// same positions at every shift), and a shift whose v2 would need a carry count outside
// Hoeffding's bound for that sample (at odds of 10^-30, whatever the samples are) is
// passed over. A full pass decides the rest.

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
  // The indices whose v2 checksum is this one, in order.
  std::vector<std::size_t> V2Matches(std::uint32_t checksum) const;

 private:
  const std::uint8_t* frames_;
  std::uint32_t trackSamples_;
  bool firstTrack_, lastTrack_;
  std::uint32_t counted_ = 0;            // positions in the checksums
  std::vector<std::uint64_t> weighted_;  // sum of position * sample, modulo 2^64, by index
  struct Probe {
    std::uint32_t position;  // 1-based, one within each block
    std::uint32_t weight;    // the positions of its block
  };
  std::vector<Probe> probes_;
  double slack_ = 0;  // Hoeffding's t for the sample, in carries
};

}  // namespace deck
