#pragma once
// Finds every storage device of the machine, classes it, and ties it to its drive
// letters. The player keeps the CD-ROM classes (SelectByClass(8)) and makes one CdDevice
// per letter of each entry, and one with letter 255 for each scan-only entry.
//
// Also the two drive-letter services of the WAV export: the letter list with the
// can-eject flag, and the free space of a drive.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "cdrom/CdTypes.h"
#include "platform/Roles.h"

namespace deck {

class AspiLibrary;  // cdrom/AspiLibrary.h

enum DeviceClass : std::uint32_t {
  ClassNone = 0,
  ClassFixedDisk = 1,
  ClassRemovableDisk = 2,
  ClassOptical = 3,
  ClassCdRom = 4,
  ClassPdDrive = 5,
  ClassPdCd = 6,
  ClassFloppy = 7,
};

// Filter bits of SelectByClass; a class may carry several (PD/CD is optical and CD-ROM).
inline constexpr std::uint32_t FilterOptical = 1, FilterFixedDisk = 2, FilterRemovableDisk = 4,
                               FilterCdRom = 8, FilterFloppy = 16;
std::uint32_t FilterBitsOf(std::uint32_t deviceClass);

// 95/98 device kinds: the supervisor's device types the classification looks at.
inline constexpr std::uint32_t SupervisorCdRom = 5, SupervisorFloppy = 10;

struct LetterEntry {
  std::uint8_t letter = 0;  // 0 = A:
  // NT: the SCSI address of the letter's volume, -1 each when it has none.
  std::int32_t port = -1, targetId = -1, lun = -1;
  std::uint32_t startingOffset = 0;  // low 32 bits of the partition's offset
  std::uint8_t partitionType = 0;
};

struct DeviceEntry {
  std::uint32_t scanOnly = 1;       // found only by the SCSI scan, no system device behind it
  std::uint32_t scsiReachable = 0;  // has an address the SCSI transport can use
  std::uint32_t letterChain = 0;    // 95/98: wire address of the supervisor's logical-device chain
  std::uint32_t systemDevice = 0;   // 95/98: wire address of the supervisor's physical record
  std::uint8_t scsiBusDevice = 0;   // 95/98: 1 when on a SCSI port; NT: 255
  std::uint8_t deviceNumber = 0;
  std::uint32_t deviceKind = 0;  // NT: KindPhysicalDrive/KindCdRom/KindDriveLetter; 95/98: device type
  std::uint32_t peripheralType = 0x1F;
  std::uint32_t deviceClass = ClassNone;
  std::uint32_t removable = 0;     // 4 when removable
  std::uint32_t versionFlags = 0;  // 2 when the INQUIRY ANSI version is 0 (SCSI-1)
  std::array<std::uint32_t, 3> values{};
  // Host adapter (NT: port), target id, LUN, then the first 44 bytes of INQUIRY.
  std::array<std::uint8_t, 47> address{};
  std::array<std::uint8_t, 8> supervisorName{};
  std::vector<LetterEntry> letters;

  std::uint8_t hostAdapter() const { return address[0]; }
  std::uint8_t targetId() const { return address[1]; }
  std::uint8_t lun() const { return address[2]; }
  const std::uint8_t* inquiry() const { return address.data() + 3; }
  std::uint8_t* inquiry() { return address.data() + 3; }
};

// One entry of DriveLetterList.
struct DriveLetterInfo {
  std::uint8_t index = 0;  // 0 = A:
  char letter = 'A';
  std::uint32_t driveType = 0;  // GetDriveType value
  std::uint32_t canEject = 0;   // only computed for removable and CD-ROM letters
};

// Every present letter whose drive type is above 1, from A upward. The can-eject flag
// comes from "\\.\vwin32" on the 95/98 family and is 0 elsewhere.
std::vector<DriveLetterInfo> DriveLetterList(Roles<Files, Devices> sys, SystemFamily family);

// Free space of one drive. Query fills it; HasRoom compares in 64 bits.
struct DiskSpace {
  bool valid = false;
  std::uint32_t sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
  std::uint32_t bytesPerCluster = 0;

  // letter 0..26; anything else fails and leaves the record invalid.
  bool Query(Roles<Files, Devices, Process> sys, int letter);
  int HasRoom(std::uint64_t bytes) const;
};

// Model tables, kept as data.
struct ModelPattern {
  std::string_view vendor;   // prefix pattern over the 8-byte vendor id, '?' = any
  std::string_view product;  // prefix pattern over the 16-byte product id
};
inline constexpr std::array<std::string_view, 2> kPdProductPrefixes{"PD-1", "PD-2"};
inline constexpr std::array<ModelPattern, 2> kListedModels{{{"NEC", "ODX658"}, {"TEAC", "CD-P520E"}}};
inline constexpr std::string_view kPdCdProduct = "PD-2 LF";

// The model is listed (only ever for scan-only or SCSI-bus entries).
bool IsListedModel(const DeviceEntry& e);

// The class of an entry by its peripheral type, model and origin; pdCdTest is asked only
// when the rules leave class 6 possible.
std::uint32_t ClassOf(const DeviceEntry& e, const std::function<bool()>& pdCdTest);

// A device seen by a SCSI scan: NT port (or ASPI host adapter), target id, LUN, INQUIRY.
struct ScsiRecord {
  std::uint8_t port = 0, targetId = 0, lun = 0;
  std::array<std::uint8_t, 44> inquiry{};
};

// The records of IOCTL_SCSI_GET_INQUIRY_DATA's first bus, within the bytes returned.
std::vector<ScsiRecord> ParseInquiryData(std::span<const std::uint8_t> reply, std::size_t returned,
                                         std::uint8_t port);

class DriveDiscovery {
 public:
  // Runs the whole discovery. aspi may be null (no ASPI library); familyOverride 0 takes
  // the system's family; direct makes every SCSI record a scan-only entry.
  using Uses = Roles<Files, Devices, Process>;
  DriveDiscovery(Uses sys, AspiLibrary* aspi, int familyOverride = 0, bool direct = false);

  const std::vector<DeviceEntry>& entries() const { return entries_; }
  SystemFamily family() const { return family_; }

  // Removes every entry whose class has none of the mask's filter bits; returns the count left.
  std::size_t SelectByClass(std::uint32_t mask);

  std::vector<DriveLetterInfo> DriveLetterList() { return deck::DriveLetterList(sys_, family_); }

  bool supportDriverOpen() const { return supportDriverOpen_; }
  std::uint32_t supportDriverVersion() const { return supportDriverVersion_; }
  static constexpr const char* kSupportDriverName = "qsupport.vxd";

 private:
  void DiscoverNt(bool direct);
  void AddNamedDevices(const std::vector<ScsiRecord>& records);
  std::vector<LetterEntry> NtLetterPool();
  void GiveLettersToDevices(std::vector<LetterEntry>& pool);
  void AddLetterOnlyDrive(const LetterEntry& l);
  bool DescribeAddressedLetter(Handle h, const LetterEntry& l, DeviceEntry& e);
  bool DescribeLetterByType(Handle h, const LetterEntry& l, DeviceEntry& e);
  void Discover9x(bool direct);
  std::vector<ScsiRecord> ScanScsiPorts();
  std::vector<ScsiRecord> ScanAspi();
  struct AdapterRecord {
    std::uint8_t hostAdapter = 0;
    std::array<std::uint8_t, 16> identifier{};
  };
  // One physical device of the I/O supervisor, with the fields discovery uses.
  struct SupervisorDevice {
    std::uint32_t record = 0;  // wire address of the physical record
    std::uint32_t chain = 0;   // wire address of its first logical device
    std::uint8_t unit = 0;
    std::uint32_t deviceType = 0;
    std::uint32_t flags = 0, flags2 = 0;
    std::array<std::uint32_t, 3> values{};
    std::array<std::uint8_t, 8> name{};
    bool scsiPort = false;
    std::array<std::uint8_t, 16> adapterName{};
    std::uint32_t adapterRecord = 0;  // identifies the adapter record the device hangs on
    std::uint8_t targetId = 0, lun = 0;
    std::array<std::uint8_t, 8> inquiry{};  // the supervisor's copy of the first INQUIRY bytes
    std::vector<std::uint8_t> letters;      // drive letter indices of the logical chain
  };
  std::vector<SupervisorDevice> ReadSupervisor(std::uint32_t deviceData);
  void WalkSupervisor(std::uint32_t deviceData, const std::vector<ScsiRecord>& records);
  void AddScanOnly(const ScsiRecord& r);
  void Classify(DeviceEntry& e);
  bool PdCdTest(const DeviceEntry& e);

  Uses sys_;
  AspiLibrary* aspi_;
  SystemFamily family_;
  std::vector<DeviceEntry> entries_;
  std::vector<AdapterRecord> adapters_;  // 95/98: the ASPI adapters kept by the scan
  bool supportDriverOpen_ = false;
  std::uint32_t supportDriverVersion_ = 0;
};

// The player's drive list from the entries kept: one CdDevice per letter, in list order,
// the logical unit counting up by one per letter from the entry's own; one with letter
// 255 for a scan-only entry without letters; none for other entries without letters.
std::vector<CdDevice> MakeCdDevices(const std::vector<DeviceEntry>& entries, SystemFamily family);

// Fills an entry's INQUIRY-derived fields (peripheral type = bits 4..0 of byte 0).
void TakeInquiry(DeviceEntry& e, const std::uint8_t* inquiry);

}  // namespace deck
