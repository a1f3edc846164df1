#pragma once
// Types shared by the CD engine, its transports, drive discovery and the player.

#include <array>
#include <cstdint>
#include <string>

#include "platform/CdFrames.h"

namespace deck {

// 75 frames a second; frame number = M*4500 + S*75 + F; LBA = frame number - 150.
struct Msf {
  std::uint8_t minutes = 0, seconds = 0, frames = 0;
  static constexpr Msf FromFrames(std::uint32_t x) {
    return Msf{static_cast<std::uint8_t>(x / 4500), static_cast<std::uint8_t>((x / 75) % 60),
               static_cast<std::uint8_t>(x % 75)};
  }
  static constexpr std::uint32_t ToFrames(std::uint32_t m, std::uint32_t s, std::uint32_t f) {
    return m * 4500 + s * 75 + f;
  }
  constexpr std::uint32_t Frames() const { return ToFrames(minutes, seconds, frames); }
};

enum class SystemFamily : int { Other = 0, Win9x = 1, Nt = 2 };

// Transport bits of a drive.
inline constexpr std::uint32_t TransportScsi = 1;
inline constexpr std::uint32_t TransportVendor = 2;
inline constexpr std::uint32_t TransportClass = 4;
// Not a way to the drive but one to the sound device: the audio read digitally and streamed.
inline constexpr std::uint32_t TransportDigital = 8;

// The engine's result codes.
enum CdResult : std::uint32_t {
  CdSuccess = 0,
  CdInvalidRequest = 1,
  CdNotAvailable = 2,
  CdFailed = 3,
  CdHardwareError = 4,
  CdNotReady = 5,
  CdBusy = 6,
  CdMediumError = 7,
  CdUnitNotRecognised = 8,
  CdMediaChanged = 9,
  CdGeneralFailure = 10,
  CdOtherError = 0x8000,
};

enum PlayerState : std::int32_t {
  StateNone = 0,
  StatePlaying = 1,
  StatePaused = 2,
  StateNotReady = 3,
  StateStopped = 4,
};

struct DriveStatus {
  std::uint8_t controlAdr = 0;
  std::uint8_t track = 0;
  std::int32_t relative = 0;
  std::int32_t absolute = 0;
  std::int32_t state = StateNotReady;
};

// NT device kinds (CdDevice address byte 0 on that family): which device file to open.
inline constexpr std::uint32_t KindPhysicalDrive = 1, KindCdRom = 2, KindDriveLetter = 3;

// One drive as handed to the engine. The 47-byte address: on the 95/98 family host
// adapter, target id, LUN; on the NT family device kind, device number, LUN; then the
// first 44 bytes of the INQUIRY reply.
struct CdDevice {
  std::uint32_t transports = 0;
  std::uint8_t driveLetter = 255;  // 0 = A:, 255 = none
  std::array<std::uint8_t, 47> address{};
  std::uint32_t scsi1 = 0;
  std::string name;
  std::array<std::uint8_t, 2> extra{};

  std::uint8_t hostAdapter() const { return address[0]; }  // 95/98
  std::uint8_t targetId() const { return address[1]; }
  std::uint8_t deviceKind() const { return address[0]; }   // NT
  std::uint8_t deviceNumber() const { return address[1]; }
  std::uint8_t lun() const { return address[2]; }
  const std::uint8_t* inquiry() const { return address.data() + 3; }
};

struct RawReadRequest {
  std::uint32_t startLba = 0;
  std::uint32_t sectorCount = 0;
  std::uint8_t* buffer = nullptr;
  std::uint32_t bufferSize = 0;
  std::uint8_t subChannel = 0;  // non-zero: 16 bytes of Q sub-channel follow every sector
  // Non-zero: every sector whole (sync, headers, user data, EDC/ECC) whatever its type, so
  // data tracks read too. Only READ CD can; READ CDDA drives still read the audio sectors.
  std::uint8_t wholeSector = 0;
  // READ CD's error field: 1 the C2 error pointers (294 bytes) follow each sector's 2,352,
  // 2 with the block error byte (296); before any Q bytes. READ CDDA drives have none.
  std::uint8_t c2 = 0;
};

inline constexpr std::uint32_t C2FieldBytes(std::uint8_t c2) { return c2 == 0 ? 0 : c2 == 1 ? 294 : 296; }

}  // namespace deck
