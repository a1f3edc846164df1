#pragma once
// A saved answer of the AccurateRip database for one disc (the file dBAR-nnn-xxxxxxxx-
// xxxxxxxx-xxxxxxxx.bin), and the check of a rip's track checksums against it.
//
// The layout is public; it is described by the whipper ripper (whipper/common/accurip.py,
// _split_responses) and the ARver project: one or more entries one after another, each
//   1 byte           track count n
//   4 bytes LE       AccurateRip disc ID 1
//   4 bytes LE       AccurateRip disc ID 2
//   4 bytes LE       freedb disc ID
//   n x 9 bytes      per track: 1 byte confidence, 4 bytes LE checksum, 4 bytes LE
//                    checksum of the track's 450th sector (for finding offsets)
// An entry holds either v1 or v2 checksums; nothing says which, so a track's v1 and v2
// are both compared with every entry.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace deck {

struct AccurateRipTrackEntry {
  std::uint8_t confidence = 0;
  std::uint32_t checksum = 0;
  std::uint32_t frame450 = 0;
};

struct AccurateRipEntry {
  std::uint32_t discId1 = 0, discId2 = 0, freedb = 0;
  std::vector<AccurateRipTrackEntry> tracks;
};

// False with error in words (where the bytes stop making sense) for a damaged or
// truncated response; nothing is returned then.
bool ParseAccurateRipResponse(const std::uint8_t* data, std::size_t size, std::vector<AccurateRipEntry>& out,
                              std::string& error);

enum class AccurateRipMatch {
  Accurate,    // a checksum of the track is in the response
  NoMatch,     // the response knows the track, with other checksums
  NotPresent,  // no entry of the response holds the track
};

struct AccurateRipTrackResult {
  AccurateRipMatch match = AccurateRipMatch::NotPresent;
  int version = 0;           // 1 or 2: which of the track's checksums matched
  int confidence = 0;        // of the matching entry (the highest, when several match)
  int totalConfidence = 0;   // of every entry for the track
};

// trackIndex: 0 for the disc's first track.
AccurateRipTrackResult MatchAccurateRip(const std::vector<AccurateRipEntry>& entries, std::size_t trackIndex,
                                        std::uint32_t v1, std::uint32_t v2);

}  // namespace deck
