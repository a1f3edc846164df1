#include "cdrom/DriveDiscovery.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace deck {

namespace {

std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

bool MatchPattern(std::string_view pattern, const std::uint8_t* field, std::size_t fieldSize) {
  if (pattern.size() > fieldSize) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && static_cast<std::uint8_t>(pattern[i]) != field[i]) return false;
  }
  return true;
}

std::string LetterPath(std::uint8_t index) {
  return std::string("\\\\.\\") + static_cast<char>('A' + index) + ':';
}

}  // namespace

std::uint32_t FilterBitsOf(std::uint32_t deviceClass) {
  switch (deviceClass) {
    case ClassFixedDisk: return FilterFixedDisk;
    case ClassRemovableDisk: return FilterRemovableDisk;
    case ClassOptical: return FilterOptical;
    case ClassCdRom: return FilterCdRom;
    case ClassPdDrive: return FilterOptical;
    case ClassPdCd: return FilterOptical | FilterCdRom;
    case ClassFloppy: return FilterFloppy;
    default: return 0;
  }
}

void TakeInquiry(DeviceEntry& e, const std::uint8_t* inquiry) {
  std::memcpy(e.inquiry(), inquiry, 44);
  e.peripheralType = inquiry[0] & 0x1F;
  e.removable = (inquiry[1] & 0x80) ? 4 : 0;
  e.versionFlags = (inquiry[2] & 0x07) == 0 ? 2 : 0;
}

bool IsListedModel(const DeviceEntry& e) {
  if (!e.scanOnly && !e.scsiBusDevice) return false;
  const std::uint8_t* vendor = e.inquiry() + 8;
  const std::uint8_t* product = e.inquiry() + 16;
  for (std::string_view prefix : kPdProductPrefixes) {
    if (std::memcmp(product, prefix.data(), prefix.size()) == 0) return true;
  }
  for (const ModelPattern& m : kListedModels) {
    if (MatchPattern(m.vendor, vendor, 8) && MatchPattern(m.product, product, 16)) return true;
  }
  return false;
}

// --- Drive-letter services ----------------------------------------------------------------

std::vector<DriveLetterInfo> DriveLetterList(System& sys, SystemFamily family) {
  std::vector<DriveLetterInfo> out;
  std::uint32_t present = sys.LogicalDrives() & 0x03FFFFFFu;
  for (std::uint8_t i = 0; i < 26; ++i) {
    if (!(present & (1u << i))) continue;
    DriveLetterInfo d;
    d.index = i;
    d.letter = static_cast<char>('A' + i);
    d.driveType = sys.DriveType(std::string(1, d.letter) + ":\\");
    if (d.driveType <= win::kDriveNoRootDir) continue;
    if (family == SystemFamily::Win9x &&
        (d.driveType == win::kDriveRemovable || d.driveType == win::kDriveCdrom)) {
      d.canEject = 0;  // filled by the vwin32 drive map request
    }
    out.push_back(d);
  }
  return out;
}

bool DiskSpace::Query(System& sys, int letter) {
  valid = false;
  if (letter < 0 || letter > 26) return false;
  DiskFreeSpace f;
  std::string root = std::string(1, static_cast<char>('A' + letter)) + ":\\";
  if (!sys.DiskFree(root, f)) return false;
  sectorsPerCluster = f.sectorsPerCluster;
  bytesPerSector = f.bytesPerSector;
  freeClusters = f.freeClusters;
  totalClusters = f.totalClusters;
  bytesPerCluster = sectorsPerCluster * bytesPerSector;
  valid = true;
  return true;
}

int DiskSpace::HasRoom(std::uint64_t bytes) const {
  return std::uint64_t{bytesPerCluster} * freeClusters >= bytes ? 1 : 0;
}

// --- Discovery ----------------------------------------------------------------------------

DriveDiscovery::DriveDiscovery(System& sys, AspiLibrary* aspi, int familyOverride, bool direct)
    : sys_(sys), aspi_(aspi) {
  if (familyOverride == 1 || familyOverride == 2) {
    family_ = static_cast<SystemFamily>(familyOverride);
  } else {
    VersionInfo v = sys.Version();
    family_ = v.platformId == win::kPlatformWindows ? SystemFamily::Win9x
              : v.platformId == win::kPlatformNt    ? SystemFamily::Nt
                                                    : SystemFamily::Other;
  }
  if (family_ == SystemFamily::Nt) DiscoverNt(direct);
  if (family_ == SystemFamily::Win9x) Discover9x(direct);
}

std::size_t DriveDiscovery::SelectByClass(std::uint32_t mask) {
  std::erase_if(entries_, [mask](const DeviceEntry& e) { return (FilterBitsOf(e.deviceClass) & mask) == 0; });
  return entries_.size();
}

void DriveDiscovery::Classify(DeviceEntry& e) {
  switch (e.peripheralType) {
    case 0:
      if (e.scanOnly) {
        e.deviceClass = (e.inquiry()[1] & 0x80) ? ClassRemovableDisk : ClassFixedDisk;
      } else {
        e.deviceClass = e.removable == 4 ? ClassRemovableDisk : ClassFixedDisk;
      }
      return;
    case 7:
      e.deviceClass = IsListedModel(e) ? ClassPdDrive : ClassOptical;
      return;
    case 5:
      e.deviceClass = (IsListedModel(e) && !e.scanOnly && e.deviceKind != 5 && PdCdTest(e))
                          ? ClassPdCd
                          : ClassCdRom;
      return;
    default:
      e.deviceClass = (!e.scanOnly && e.deviceKind == 10) ? ClassFloppy : ClassNone;
      return;
  }
}

bool DriveDiscovery::PdCdTest(const DeviceEntry& e) {
  if (std::memcmp(e.inquiry() + 16, kPdCdProduct.data(), kPdCdProduct.size()) != 0) return false;
  if (!e.scanOnly && !e.scsiBusDevice) return false;
  return false;  // needs ASPI
}

void DriveDiscovery::AddScanOnly(const ScsiRecord& r) {
  DeviceEntry e;
  e.scanOnly = 1;
  e.scsiReachable = 1;
  e.address[0] = r.port;
  e.address[1] = r.targetId;
  e.address[2] = r.lun;
  TakeInquiry(e, r.inquiry.data());
  if (family_ == SystemFamily::Nt) e.scsiBusDevice = 255;
  Classify(e);
  entries_.push_back(std::move(e));
}

std::vector<DriveDiscovery::ScsiRecord> DriveDiscovery::ScanScsiPorts() {
  constexpr std::uint32_t kGetInquiryData = 0x4100C;
  constexpr std::uint32_t kBufferSize = 10240;
  std::vector<ScsiRecord> records;
  std::vector<std::uint8_t> buf(kBufferSize);
  for (int port = 0; port < 256; ++port) {
    char path[24];
    std::snprintf(path, sizeof path, "\\\\.\\Scsi%d:", port);
    OpenResult h = sys_.OpenFile(path, 0, win::kFileShareRead, win::kOpenExisting, 0);
    if (!h.ok()) break;
    std::fill(buf.begin(), buf.end(), 0);
    SysResult r = sys_.IoControl(h.handle, kGetInquiryData, nullptr, 0, buf.data(), kBufferSize);
    sys_.Close(h.handle);
    if (!r) continue;
    std::uint32_t got = std::min<std::uint32_t>(r.bytes ? r.bytes : kBufferSize, kBufferSize);
    // SCSI_ADAPTER_BUS_INFO: bus count at 0, bus data (8 bytes each) from 4; only the first bus.
    if (got < 12 || buf[0] == 0) continue;
    std::uint32_t offset = Le32(&buf[8]);
    // A record: path id, target id, LUN, claimed, data length, next offset, INQUIRY from 12.
    for (std::uint32_t guard = 0; offset != 0 && guard < kBufferSize / 12; ++guard) {
      if (offset > got || got - offset < 12) break;
      const std::uint8_t* rec = &buf[offset];
      ScsiRecord s;
      s.port = static_cast<std::uint8_t>(port);
      s.targetId = rec[1];
      s.lun = rec[2];
      std::uint32_t len = std::min<std::uint32_t>({Le32(rec + 4), 44, got - offset - 12});
      std::memcpy(s.inquiry.data(), rec + 12, len);
      records.push_back(s);
      std::uint32_t next = Le32(rec + 8);
      if (next <= offset) break;  // the chain only moves forward; anything else is damage
      offset = next;
    }
  }
  return records;
}

void DriveDiscovery::DiscoverNt(bool direct) {
  std::vector<ScsiRecord> records = ScanScsiPorts();
  if (direct) {
    for (const ScsiRecord& r : records) AddScanOnly(r);
    return;
  }
}

void DriveDiscovery::Discover9x(bool direct) {}

std::vector<DriveDiscovery::ScsiRecord> DriveDiscovery::ScanAspi() { return {}; }

}  // namespace deck
