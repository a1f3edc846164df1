#pragma once
// Finding a drive's read offset correction from a track whose AccurateRip v1 checksum is
// known: the track is read with a margin on both sides, and the checksum of the track at
// every shift within the margin is taken in one pass (a shift by one sample changes the
// weighted sum by terms at its two ends and the plain sum of the window).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace deck {

// frames: the drive's samples (32-bit little-endian stereo frames) from the track's first
// sample - margin to its last + margin, read without correction. Gives the v1 checksum of
// the track as read with each correction -margin..+margin (index correction + margin).
std::vector<std::uint32_t> AccurateRipV1ByOffset(const std::uint8_t* frames, std::size_t frameCount,
                                                 std::uint32_t trackSamples, std::uint32_t margin, bool firstTrack,
                                                 bool lastTrack);

}  // namespace deck
