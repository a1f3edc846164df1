#pragma once
// Addresses on a CD: 75 frames (sectors) a second, frame number = M*4500 + S*75 + F, and
// the first sector of the program area (LBA 0) is frame 150, after the 2 s pregap.

#include <cstdint>

namespace deck {

inline constexpr std::int32_t kFramesPerSecond = 75;
inline constexpr std::int32_t kFramesPerMinute = 60 * kFramesPerSecond;
inline constexpr std::int32_t kLbaToFrameOffset = 150;

// Between two sessions lie the first one's lead-out (6750 sectors), the next one's lead-in
// (4500) and its first track's pregap (150); no drive reads them.
inline constexpr std::int32_t kSessionGap = 6750 + 4500 + kLbaToFrameOffset;
static_assert(kSessionGap == 11400);

}  // namespace deck
