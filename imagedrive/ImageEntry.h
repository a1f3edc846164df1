#pragma once
// One entry of an image drive list: a cue sheet and, after '|', how the drive that holds
// it behaves, e.g. "C:\discs\a.cue|offset=+667|damage=C:\discs\a.damage|model=mmc-no-c2".
// offset: the drive reads audio as a drive whose read offset correction is that many
// samples (+667: the drive's data come 667 samples early, so a ripper reads 667 samples
// later). damage: a file of "LBA COUNT KIND" lines marking sectors the disc reads wrong.
// model: a row of the drive model table.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace deck::emu {

enum class DamageKind {
  C2,        // wrong samples, marked by the C2 error pointers, the same on every read
  Unstable,  // wrong and marked on most reads, right on some, as a scratch reads
  Silent,    // wrong samples, no C2 marks, the same on every read
};

struct DamageRange {
  std::uint32_t lba = 0;
  std::uint32_t count = 1;
  DamageKind kind = DamageKind::C2;
  bool operator==(const DamageRange&) const = default;
};

struct ImageEntry {
  std::string path;
  std::string model = "mmc";
  std::int32_t offset = 0;
  std::string damagePath;
};

inline constexpr std::int32_t kMaxDriveOffset = 100 * 588;

// False with error in words for an unknown option, a malformed number or an unknown model.
bool ParseImageEntry(std::string_view text, ImageEntry& entry, std::string& error);
// Blank lines and lines from '#' are passed over; error names the line.
bool ParseDamage(std::string_view text, std::vector<DamageRange>& out, std::string& error);

}  // namespace deck::emu

#include <memory>

#include "platform/System.h"

namespace deck::emu {

class Clock;
class VirtualDrive;

struct ImageDriveLoad {
  std::shared_ptr<VirtualDrive> drive;  // null only when the entry itself is wrong
  std::string error;                    // empty when the disc is in the drive
  std::vector<std::string> files;       // the host files the disc is read from
  std::vector<std::string> warnings;    // the sheet's (CueLoad::warnings)
};
// The drive an entry describes, with its disc inserted when the sheet and the damage file
// load; files are read through `files`, which must outlive the disc.
ImageDriveLoad LoadImageDrive(Files& files, Clock& clock, std::string_view entryText);

}  // namespace deck::emu
