#pragma once
// One SCSI command as the command set hands it to a transport, and the one status byte
// every command ends with, whatever carried it.

#include <array>
#include <cstddef>
#include <cstdint>

namespace deck {

// Data direction, in the values the ASPI flags byte uses.
inline constexpr std::uint8_t kScsiDirNone = 0x00;
inline constexpr std::uint8_t kScsiDirIn = 0x08;
inline constexpr std::uint8_t kScsiDirOut = 0x10;

struct ScsiRequest {
  std::uint8_t direction = kScsiDirNone;
  std::uint32_t transferLength = 0;  // bytes of buffer; 0 without data
  void* buffer = nullptr;            // owned by the caller
  std::uint8_t cdbLength = 0;        // 6, 10 or 12
  std::array<std::uint8_t, 16> cdb{};
};

enum ScsiStatus : std::uint8_t {
  ScsiGood = 0x00,  // also CHECK CONDITION with NO SENSE or RECOVERED ERROR
  ScsiTransportFailure = 0x10,
  ScsiAdapterError = 0x20,
  ScsiTargetBusy = 0x30,
  ScsiReservationConflict = 0x31,
  ScsiNotReady = 0x32,
  ScsiMediumError = 0x33,
  ScsiHardwareError = 0x34,
  ScsiIllegalRequest = 0x35,
  ScsiUnitAttention = 0x36,
  ScsiDataProtect = 0x37,
  ScsiBlankCheck = 0x38,
  ScsiAbortedCommand = 0x39,
  ScsiNoEntryPoint = 0x81,  // no entry point for commands, or a buffer could not be allocated
  ScsiOtherStatus = 0xFF,
};

// Target status bytes.
inline constexpr std::uint8_t kTargetCheckCondition = 0x02;
inline constexpr std::uint8_t kTargetBusy = 0x08;
inline constexpr std::uint8_t kTargetReservationConflict = 0x18;

inline constexpr std::size_t kSenseLength = 14;
using SenseData = std::array<std::uint8_t, kSenseLength>;

// How a transport saw a command end, before it is classed into a ScsiStatus.
struct ScsiCompletion {
  enum Kind : std::uint8_t { Good, AdapterError, TargetStatus, TransportFailure };
  Kind kind = TransportFailure;
  std::uint8_t targetStatus = 0;  // meaningful for TargetStatus
};

// What the last command left behind, kept by the device for its caller.
struct ScsiOutcome {
  std::uint8_t completionStatus = 0;  // ASPI status byte, or the pass-through SCSI status
  std::uint8_t adapterStatus = 0;
  std::uint8_t targetStatus = 0;
  SenseData sense{};
  std::uint32_t transferred = 0;  // bytes the transport reports moved (the request's length when it cannot tell)
};

// Classes a completion; the sense key (byte 2, low nibble) decides a CHECK CONDITION.
ScsiStatus ClassifyCompletion(const ScsiCompletion& c, const SenseData& sense);

// Writes the LUN into bits 7..5 of CDB byte 1 (old SCSI-1 targets take it there).
inline void PutLunInCdb(ScsiRequest& r, std::uint8_t lun) {
  r.cdb[1] = static_cast<std::uint8_t>((r.cdb[1] & 0x1F) | ((lun & 7) << 5));
}

}  // namespace deck
