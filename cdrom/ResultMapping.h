#pragma once
// The fixed tables that turn each transport's own codes into the engine's CdResult.

#include <cstdint>

#include "cdrom/CdTypes.h"

namespace deck {

CdResult MapScsiStatus(std::uint8_t status);

// The vendor library's result word passes through a level code first; the TOC reading
// accepts levels 0 and 3 (busy playing) as answered.
inline constexpr int kVendorLevelOther = 0x8000;
int VendorLevel(std::uint16_t word);
CdResult MapVendorLevel(int level);
inline CdResult MapVendorCode(std::uint16_t word) { return MapVendorLevel(VendorLevel(word)); }
inline bool VendorAnswered(int level) { return level == 0 || level == 3; }

// The last-error code of a failed class-driver call (0 = success).
CdResult MapClassDriverError(std::uint32_t error);

}  // namespace deck
