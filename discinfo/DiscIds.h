#pragma once
// The identifiers by which public disc databases know a disc, computed from its table of
// contents: the freedb/CDDB disc ID, the MusicBrainz disc ID and the two AccurateRip disc
// IDs. On an enhanced CD (audio, then a data session) MusicBrainz counts the audio tracks
// up to the audio session's lead-out; AccurateRip takes the audio tracks with the disc's
// own lead-out; freedb takes every track.

#include <cstdint>
#include <string>

#include "discinfo/DiscInfo.h"

namespace deck {

struct DiscIds {
  bool valid = false;
  std::uint32_t freedb = 0;
  std::string musicBrainz;  // 28 characters
  std::uint32_t accurateRip1 = 0, accurateRip2 = 0;
  int audioTracks = 0;
  // The AccurateRip database's file name for the disc, "dBAR-nnn-xxxxxxxx-xxxxxxxx-xxxxxxxx.bin".
  std::string AccurateRipName() const;
};

// Track addresses are the engine's: frame numbers (LBA + 150) where the TOC came from the
// NT class driver, LBAs elsewhere. A track's end is its start plus its length.
enum class TrackAddresses { Lba, FrameNumbers };
DiscIds ComputeDiscIds(const DiscInfo& disc, TrackAddresses addresses);

// SHA-1 of a byte string (20 bytes), for the MusicBrainz ID.
std::string Sha1(std::string_view data);

}  // namespace deck
