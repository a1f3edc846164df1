#pragma once
// The I/O supervisor's device list as the support driver "qsupport.vxd" hands it out
// (control code 3 returns the wire address of the device data). All fields are
// little-endian; every address is a 4-byte wire address (deck::FromWireAddress), 0 = none.
// The records stay valid while the driver's handle is open.
//
// Device data:
//   +0  u32  first device record
//   +4  u32  number of device records (physical and logical)
//
// Device record, the common head of both kinds, chained through `next` in supervisor order:
//   +0  u32  next device record
//   +4  u16  flags: bit 15 set = physical device record, clear = logical device record;
//            physical records: bit 2 (04h) removable medium
//   +6  u16  second flag word (physical): bit 1 = the record's INQUIRY bytes are valid
//
// Physical device record (56 bytes):
//   +8  u8   unit number
//   +9  u8   device type (0 disk, 5 CD-ROM, 10 floppy, ...)
//   +10 u8   1 = attached to a SCSI port (the adapter record names the port)
//   +11 u8   target id
//   +12 u8   LUN
//   +16 u32  adapter record
//   +20 u32  first logical device record of this device (its drive letters)
//   +24 3 x u32  three values the supervisor keeps (sector size, cylinders, heads)
//   +36 8 x u8   name of the device's driver, blank padded
//   +44 8 x u8   first 8 INQUIRY bytes
//
// Logical device record (16 bytes):
//   +8  u32  next logical device record of the same physical device
//   +12 u8   drive letter index (0 = A:)
//
// Adapter record (20 bytes):
//   +0  16 x u8  adapter name, NUL padded (discovery compares the first 9 bytes with the
//                ASPI adapter identifier)

#include <cstdint>

namespace deck::vxd {

inline constexpr std::uint32_t kControlDeviceData = 3;
inline constexpr std::uint32_t kControlVersion = 5;

inline constexpr std::uint32_t kDataFirst = 0, kDataCount = 4, kDataSize = 8;

inline constexpr std::uint32_t kRecNext = 0, kRecFlags = 4, kRecFlags2 = 6;
inline constexpr std::uint16_t kFlagPhysical = 0x8000, kFlagRemovable = 0x0004;
inline constexpr std::uint16_t kFlags2InquiryValid = 0x0002;

inline constexpr std::uint32_t kPhysUnit = 8, kPhysType = 9, kPhysOnScsiPort = 10, kPhysTarget = 11,
                               kPhysLun = 12, kPhysAdapter = 16, kPhysLogical = 20, kPhysValues = 24,
                               kPhysName = 36, kPhysInquiry = 44, kPhysSize = 56;

inline constexpr std::uint32_t kLogNext = 8, kLogLetter = 12, kLogSize = 16;

inline constexpr std::uint32_t kAdapterName = 0, kAdapterNameSize = 16, kAdapterSize = 20;

}  // namespace deck::vxd
