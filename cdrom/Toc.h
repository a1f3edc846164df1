#pragma once
// Parsers for the table of contents, the session information and the Q sub-channel, as
// the SCSI commands and the NT class driver return them. Each takes the reply buffer and
// the count of bytes actually returned and never looks past the smaller of the two.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace deck {

inline constexpr std::uint8_t kLeadOutTrack = 0xAA;

struct TocEntry {
  std::uint8_t number = 0;      // 1..99
  std::uint8_t controlAdr = 0;  // ADR high nibble, control low nibble
  std::int32_t start = 0;
  std::int32_t length = 0;
  bool operator==(const TocEntry&) const = default;
};

struct TableOfContents {
  std::vector<TocEntry> entries;
  std::int32_t leadOut = 0;
  bool hasLeadOut = false;
};

// length = next start - own start, the last track ending at the lead-out. Without a
// lead-out the last track's length is left 0 rather than running to address 0.
void ComputeLengths(TableOfContents& toc);

// READ TOC format 0 (LBA form): descriptors of 8 bytes from byte 4, their number taken
// from the reply's own length field.
TableOfContents ParseScsiToc(std::span<const std::uint8_t> reply, std::size_t returned);

// READ TOC format 1: count = last session - first session + 1. False when too short.
bool ParseSessionCount(std::span<const std::uint8_t> reply, std::size_t returned, int& count);

// IOCTL_CDROM_READ_TOC: addresses are frame numbers of the MSF fields (LBA + 150).
// Entries and lead-out are kept only when a lead-out descriptor was found.
TableOfContents ParseClassToc(std::span<const std::uint8_t> reply, std::size_t returned);

// Current position from the Q sub-channel.
// The audio status byte of a Q report (byte 1 of the sub-channel header).
inline constexpr std::uint8_t kAudioStatusNone = 0x00;  // not supported or not valid
inline constexpr std::uint8_t kAudioStatusPlaying = 0x11;
inline constexpr std::uint8_t kAudioStatusPaused = 0x12;
inline constexpr std::uint8_t kAudioStatusCompleted = 0x13;  // play ended
inline constexpr std::uint8_t kAudioStatusError = 0x14;      // play stopped by an error
inline constexpr std::uint8_t kAudioStatusNoCurrent = 0x15;  // nothing to report

struct SubChannelPosition {
  std::uint8_t audioStatus = 0;
  std::uint8_t controlAdr = 0;
  std::uint8_t track = 0;
  std::int32_t absolute = 0;
  std::int32_t relative = 0;
};

// READ SUB-CHANNEL format 1, LBA form (16 bytes). False when the reply is too short.
bool ParseSubChannelPosition(std::span<const std::uint8_t> reply, std::size_t returned,
                             SubChannelPosition& out);
// IOCTL_CDROM_READ_Q_CHANNEL current position (MSF fields turned into frame numbers).
bool ParseClassQChannel(std::span<const std::uint8_t> reply, std::size_t returned,
                        SubChannelPosition& out);

}  // namespace deck
