#pragma once
// The ASPI manager "WNASPI32.DLL" and its three request blocks. The blocks are single
// process-wide instances, so at most one ASPI command may be in flight: callers serialise.

#include <array>
#include <cstdint>
#include <string>

#include "cdrom/ScsiRequest.h"
#include "platform/Roles.h"

namespace deck {

inline constexpr const char* kAspiLibraryName = "WNASPI32.DLL";
inline constexpr std::uint32_t kAspiWaitMs = 0x300000;

// ASPI status bytes.
inline constexpr std::uint8_t kAspiPending = 0x00;
inline constexpr std::uint8_t kAspiCompleted = 0x01;
inline constexpr std::uint8_t kAspiError = 0x04;

struct HostAdapterInfo {
  std::uint8_t adapterCount = 0;
  std::uint8_t adapterScsiId = 0;
  std::array<std::uint8_t, 16> managerId{};
  std::array<std::uint8_t, 16> adapterId{};
  std::array<std::uint8_t, 16> uniqueParameters{};
};

struct AspiAddress {
  std::uint8_t hostAdapter = 0;
  std::uint8_t targetId = 0;
  std::uint8_t lun = 0;
};

class AspiLibrary {
 public:
  // Events are closed through the files.
  using Uses = Roles<Files, Events, Libraries>;
  explicit AspiLibrary(Uses sys);  // loads the library and looks up both entry points
  ~AspiLibrary();
  AspiLibrary(const AspiLibrary&) = delete;
  AspiLibrary& operator=(const AspiLibrary&) = delete;

  bool loaded() const { return lib_ != 0; }
  bool usable() const { return send_ != 0 && support_ != 0; }

  // GetASPI32SupportInfo as returned: status in bits 15..8, adapter count in 7..0.
  // 0 when the entry point is missing.
  std::uint32_t SupportInfo();
  // The adapter count, taken only when the status part says completed; 0 otherwise.
  std::uint8_t HostAdapterCount();

  // Host adapter inquiry (command 00h), sent without an event; returns the ASPI status
  // byte, or ScsiNoEntryPoint without sending.
  std::uint8_t HostAdapterInquiry(std::uint8_t hostAdapter, HostAdapterInfo& out);
  // Device type query (command 01h); the peripheral device type on completion.
  std::uint8_t DeviceType(const AspiAddress& address, std::uint8_t& deviceType);

  // Executes a SCSI command (command 02h) posting completion to an event, waits for it
  // when it is still pending and classes the result.
  ScsiStatus ExecuteScsi(const AspiAddress& address, const ScsiRequest& request, ScsiOutcome& out);

 private:
  Uses sys_;
  Handle lib_ = 0;
  ProcAddress send_ = 0;
  ProcAddress support_ = 0;
  std::uint32_t Send(std::uint8_t* block);
};

// Byte offsets of the execute-command block.
namespace aspi {
inline constexpr std::size_t kCommand = 0, kStatus = 1, kHostAdapter = 2, kFlags = 3, kTarget = 8,
                             kLun = 9, kBufferLength = 12, kBufferPointer = 16, kSenseLength = 20,
                             kCdbLength = 21, kAdapterStatus = 22, kTargetStatus = 23, kPostProc = 24,
                             kCdb = 48, kSense = 64;
inline constexpr std::size_t kExecBlockSize = 80;  // sense area of 14 bytes plus 2 spare
inline constexpr std::uint8_t kPostByEvent = 0x40;
inline constexpr std::uint8_t kCmdHostAdapterInquiry = 0x00, kCmdDeviceType = 0x01, kCmdExecute = 0x02;
}  // namespace aspi

}  // namespace deck
