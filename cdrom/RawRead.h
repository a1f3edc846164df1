#pragma once
// Raw audio reading and read speed over SCSI. Drives either know the MMC pair READ CD +
// SET CD SPEED or the older READ CDDA + mode page 31h; which one is found on first use
// of either operation, and the answer then serves both.

#include <cstdint>

#include "cdrom/CdTypes.h"

namespace deck {

class ScsiDevice;

enum ReadMethod : int {
  ReadMethodNone = 0,      // neither read command works
  ReadMethodUnprobed = 1,  // after every SelectDrive
  ReadMethodVendor = 2,    // READ CDDA (D8h), speed by mode page 31h
  ReadMethodMmc = 3,       // READ CD (BEh), SET CD SPEED (BBh)
};

inline constexpr std::uint32_t kCdDaSectorSize = 2352;
inline constexpr std::uint32_t kCdDaSubQSectorSize = 2352 + 16;
inline constexpr std::uint32_t kFastestSpeed = 0xFFFF;

// dev null means the drive has no SCSI transport. method is the engine's state.
CdResult ReadAudioSectors(ScsiDevice* dev, int& method, const RawReadRequest& request);
void SetDriveReadSpeed(ScsiDevice* dev, int& method, std::uint32_t speed);

}  // namespace deck
