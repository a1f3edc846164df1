#pragma once
// An audio CD as the virtual drive sees it: the table of contents, the CD-TEXT packs as
// they sit in the lead-in, and the 2352-byte sectors. Sectors are read lazily from a
// SectorSource, so a disc can be backed by image files (through the System seam) or by a
// generator whose samples are a fixed function of the LBA, which lets a test check a rip
// bit for bit without large fixtures.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/CdFrames.h"

namespace deck::emu {

inline constexpr std::uint32_t kSectorBytes = 2352;
inline constexpr std::uint32_t kQBytes = 16;
inline constexpr std::uint8_t kLeadOutTrack = 0xAA;
inline constexpr std::uint8_t kControlData = 0x04;       // data track
inline constexpr std::uint8_t kControlCopy = 0x02;       // digital copy permitted (DCP)
inline constexpr std::uint8_t kControlPreEmphasis = 0x01;
inline constexpr std::uint8_t kControlFourChannel = 0x08;

using CdTextPack = std::array<std::uint8_t, 18>;

struct TrackIndex {
  std::uint8_t number = 2;
  std::uint32_t lba = 0;
};

struct ImageTrack {
  std::uint8_t number = 1;
  std::uint8_t controlAdr = 0x10;  // ADR in the high nibble (1 = position), control low
  std::uint32_t start = 0;         // LBA of index 01
  std::uint32_t length = 0;        // sectors from start to the next track's start (or lead-out)
  std::uint32_t pregap = 0;        // index 00 sectors just before start (belong to the previous track's length)
  std::uint8_t session = 1;
  std::string isrc;                // 12 characters or empty
  std::vector<TrackIndex> indexes; // index 02 and later, in disc order

  bool IsData() const { return (controlAdr & kControlData) != 0; }
  // The index number the Q sub-channel shows at lba of this track: 0 in the pregap.
  std::uint8_t IndexAt(std::uint32_t lba) const;
  std::uint32_t End() const { return start + length; }  // one past the last sector
};

// Where a disc's sector bytes come from. Read must be safe to call from several threads
// (the reading worker and the sound output pull at the same time).
class SectorSource {
 public:
  virtual ~SectorSource() = default;
  // Fills count * 2352 bytes for the sectors from lba on; false when the backing store
  // fails (a read error of the image file).
  virtual bool Read(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) = 0;
};

// Sample content of generated discs: every byte a fixed function of (lba, offset), with
// enough variation that a shifted, repeated or swapped sector never matches.
void FillPatternSector(std::uint32_t lba, std::uint8_t* sector);

using SectorGenerator = std::function<void(std::uint32_t lba, std::uint8_t* sector)>;

class DiscImage {
 public:
  std::vector<ImageTrack> tracks;  // in disc order, numbers consecutive
  std::uint32_t leadOut = 0;       // LBA of the lead-out
  std::uint8_t sessionCount = 1;
  // Lead-out LBA of every session but the last (whose lead-out is leadOut); the sectors
  // from there to the next session's first track are lead-out and lead-in, not readable.
  std::vector<std::uint32_t> sessionLeadOuts;
  std::string catalog;             // media catalogue number, 13 digits or empty
  std::vector<CdTextPack> cdText;  // lead-in CD-TEXT packs, empty when the disc has none
  std::shared_ptr<SectorSource> sectors;
  // The host files the disc is read from (its sheet, image files and CD-TEXT file), which
  // nothing saved from it may write over.
  std::vector<std::string> files;

  std::uint8_t FirstTrack() const { return tracks.empty() ? 0 : tracks.front().number; }
  std::uint8_t LastTrack() const { return tracks.empty() ? 0 : tracks.back().number; }
  // The track holding lba (pregaps count to the track they lead into), or null when lba
  // is at or past the lead-out.
  const ImageTrack* TrackAt(std::uint32_t lba) const;
  const ImageTrack* Track(std::uint8_t number) const;

  // Sets each track's length from the following start and the lead-out.
  void ComputeLengths();
  bool ReadSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) const;
};

struct GeneratedTrack {
  std::uint32_t length = 0;   // sectors, the pregap of the following track included
  std::uint8_t control = 0;   // control nibble (kControlData for a data track)
  std::uint32_t pregap = 0;   // index 00 sectors at the end of the previous track
};

// A disc whose track 1 starts at LBA 0 and whose sectors come from gen (the fixed pattern
// by default). Lengths in sectors, 75 a second.
DiscImage GeneratedDisc(const std::vector<GeneratedTrack>& tracks,
                        SectorGenerator gen = FillPatternSector);
DiscImage GeneratedDisc(std::initializer_list<std::uint32_t> trackLengths,
                        SectorGenerator gen = FillPatternSector);

}  // namespace deck::emu
