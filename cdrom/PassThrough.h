#pragma once
// NT SCSI pass-through: the 44-byte request block followed by its sense area, in one
// 64-byte buffer handed to the control call as both input and output.

#include <cstdint>

#include "cdrom/ScsiRequest.h"
#include "platform/System.h"

namespace deck {

inline constexpr std::uint32_t kIoctlScsiPassThroughDirect = 0x4D014;
inline constexpr std::uint32_t kPassThroughTimeoutSeconds = 10800;
inline constexpr std::uint32_t kInquiryTimeoutSeconds = 10;

namespace sptd {
inline constexpr std::size_t kLength = 0, kScsiStatus = 2, kPathId = 3, kTargetId = 4, kLun = 5,
                             kCdbLength = 6, kSenseLength = 7, kDataIn = 8, kTransferLength = 12,
                             kTimeout = 16, kDataBuffer = 20, kSenseOffset = 24, kCdb = 28, kSense = 48;
inline constexpr std::size_t kBlockSize = 64;
inline constexpr std::uint16_t kStructLength = 44;
inline constexpr std::uint8_t kDataOut = 0, kDataInDir = 1, kDataUnspecified = 2;
}  // namespace sptd

// Sends one request on a device handle and classes the reply. A handle of
// kInvalidHandle sends nothing and ends as a transport failure.
ScsiStatus ExecutePassThrough(Devices& devices, Handle device, const ScsiRequest& request,
                              std::uint32_t timeoutSeconds, ScsiOutcome& out);

// INQUIRY straight on a handle (drive discovery on a drive-letter handle): n bytes into
// buffer, 10 seconds time-out. True when the drive answered good.
bool PassThroughInquiry(Devices& devices, Handle device, std::uint8_t* buffer, std::uint8_t n = 44);

}  // namespace deck
