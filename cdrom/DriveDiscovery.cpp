#include "cdrom/DriveDiscovery.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cdrom/CdClassDevice.h"
#include "cdrom/AspiLibrary.h"
#include "cdrom/PassThrough.h"
#include "cdrom/ScsiCommands.h"
#include "cdrom/ScsiDevice.h"
#include "cdrom/SupportDriver.h"
#include "cdrom/Vwin32.h"
#include "platform/WireAddress.h"
#include "platform/ByteOrder.h"

namespace deck {

namespace {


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

namespace {

// Drive map information (int 21h 440Dh, category 08h, minor 6Fh): flags byte 2, bit 3 says
// the drive can eject under software control.
std::uint32_t CanEject(Vwin32& vwin32, std::uint8_t index) {
  if (!vwin32.IsOpen()) return 0;
  std::array<std::uint8_t, 16> map{};
  map[0] = 16;  // allocation length
  map[1] = 16;  // info length
  Vwin32Registers regs{.ebx = index + 1u, .edx = ToWireAddress(map.data()), .ecx = 0x086F, .eax = 0x440D};
  if (!vwin32.Call(kVwin32DosIoctl, regs)) return 0;
  return (map[2] & 0x08) ? 1 : 0;
}

// Extended free space (int 21h 7303h): also right for drives over 2 GB.
bool ExtendedFreeSpace(Roles<Files, Devices> sys, int letter, DiskFreeSpace& out) {
  Vwin32 vwin32(sys);
  if (!vwin32.IsOpen()) return false;
  char root[4] = {static_cast<char>('A' + letter), ':', '\\', 0};
  std::array<std::uint8_t, 44> result{};
  Vwin32Registers regs{.edx = ToWireAddress(root),
                       .ecx = static_cast<std::uint32_t>(result.size()),
                       .eax = 0x7303,
                       .edi = ToWireAddress(result.data())};
  if (!vwin32.Call(kVwin32DriveInfo, regs)) return false;
  out.sectorsPerCluster = GetLe32(&result[4]);
  out.bytesPerSector = GetLe32(&result[8]);
  out.freeClusters = GetLe32(&result[12]);
  out.totalClusters = GetLe32(&result[16]);
  return true;
}

}  // namespace

std::vector<DriveLetterInfo> DriveLetterList(Roles<Files, Devices> sys, SystemFamily family) {
  std::vector<DriveLetterInfo> out;
  std::uint32_t present = sys.devices.LogicalDrives() & 0x03FFFFFFu;
  std::unique_ptr<Vwin32> vwin32;
  for (std::uint8_t i = 0; i < 26; ++i) {
    if (!(present & (1u << i))) continue;
    DriveLetterInfo d;
    d.index = i;
    d.letter = static_cast<char>('A' + i);
    d.driveType = sys.devices.DriveType(std::string(1, d.letter) + ":\\");
    if (d.driveType <= win::kDriveNoRootDir) continue;
    if (family == SystemFamily::Win9x &&
        (d.driveType == win::kDriveRemovable || d.driveType == win::kDriveCdrom)) {
      if (!vwin32) vwin32 = std::make_unique<Vwin32>(sys);
      d.canEject = CanEject(*vwin32, i);
    }
    out.push_back(d);
  }
  return out;
}

bool DiskSpace::Query(Roles<Files, Devices, Process> sys, int letter) {
  valid = false;
  if (letter < 0 || letter > 26) return false;
  DiskFreeSpace f;
  VersionInfo v = sys.process.Version();
  bool ok;
  if (v.platformId == win::kPlatformWindows && (v.build & 0xFFFF) > 1080) {
    ok = ExtendedFreeSpace(sys, letter, f);
  } else {
    ok = sys.devices.DiskFree(std::string(1, static_cast<char>('A' + letter)) + ":\\", f);
  }
  if (!ok) return false;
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

std::vector<CdDevice> MakeCdDevices(const std::vector<DeviceEntry>& entries, SystemFamily family) {
  std::vector<CdDevice> out;
  auto make = [&](const DeviceEntry& e, std::uint8_t letter, std::uint8_t lun) {
    CdDevice d;
    d.transports = e.scsiReachable ? (TransportScsi | TransportVendor | TransportClass) : TransportVendor;
    d.driveLetter = letter;
    d.address = e.address;
    if (family == SystemFamily::Nt) {
      d.address[0] = static_cast<std::uint8_t>(e.deviceKind);
      d.address[1] = e.deviceNumber;
    }
    d.address[2] = lun;
    d.scsi1 = (e.versionFlags & 2) ? 1 : 0;
    out.push_back(d);
  };
  for (const DeviceEntry& e : entries) {
    if (!e.letters.empty()) {
      std::uint8_t lun = e.lun();
      for (const LetterEntry& l : e.letters) make(e, l.letter, lun++);
    } else if (e.scanOnly) {
      make(e, 255, e.lun());
    }
  }
  return out;
}

// --- Discovery ----------------------------------------------------------------------------

DriveDiscovery::DriveDiscovery(Uses sys, AspiLibrary* aspi, int familyOverride, bool direct)
    : sys_(sys), aspi_(aspi) {
  if (familyOverride == 1 || familyOverride == 2) {
    family_ = static_cast<SystemFamily>(familyOverride);
  } else {
    VersionInfo v = sys.process.Version();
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

std::uint32_t ClassOf(const DeviceEntry& e, const std::function<bool()>& pdCdTest) {
  switch (e.peripheralType) {
    case 0:
      if (e.scanOnly) return (e.inquiry()[1] & 0x80) ? ClassRemovableDisk : ClassFixedDisk;
      return e.removable == 4 ? ClassRemovableDisk : ClassFixedDisk;
    case 7:
      return IsListedModel(e) ? ClassPdDrive : ClassOptical;
    case 5:
      // The test sends commands, so it runs only for a drive the other rules allow.
      return (IsListedModel(e) && !e.scanOnly && e.deviceKind != SupervisorCdRom && pdCdTest()) ? ClassPdCd : ClassCdRom;
    default:
      return (!e.scanOnly && e.deviceKind == SupervisorFloppy) ? ClassFloppy : ClassNone;
  }
}

void DriveDiscovery::Classify(DeviceEntry& e) {
  e.deviceClass = ClassOf(e, [&] { return PdCdTest(e); });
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

std::vector<ScsiRecord> ParseInquiryData(std::span<const std::uint8_t> reply, std::size_t returned,
                                         std::uint8_t port) {
  std::vector<ScsiRecord> records;
  std::size_t got = std::min(returned, reply.size());
  // SCSI_ADAPTER_BUS_INFO: bus count at 0, bus data (8 bytes each) from 4; only the first
  // bus is walked, from its first record's offset.
  if (got < 12 || reply[0] == 0) return records;
  std::size_t offset = GetLe32(&reply[8]);
  // SCSI_INQUIRY_DATA: path id, target id, LUN, claimed, data length, next offset, INQUIRY.
  while (offset != 0 && offset <= got && got - offset >= 12) {
    const std::uint8_t* rec = &reply[offset];
    ScsiRecord s{.port = port, .targetId = rec[1], .lun = rec[2]};
    std::size_t len = std::min<std::size_t>({GetLe32(rec + 4), s.inquiry.size(), got - offset - 12});
    std::memcpy(s.inquiry.data(), rec + 12, len);
    records.push_back(s);
    std::size_t next = GetLe32(rec + 8);
    if (next <= offset) break;  // the chain only moves forward; anything else is damage
    offset = next;
  }
  return records;
}

std::vector<ScsiRecord> DriveDiscovery::ScanScsiPorts() {
  constexpr std::uint32_t kBufferSize = 10240;
  std::vector<ScsiRecord> records;
  std::vector<std::uint8_t> buf(kBufferSize);
  for (int port = 0; port < 256; ++port) {
    char path[24];
    std::snprintf(path, sizeof path, "\\\\.\\Scsi%d:", port);
    OpenResult h = sys_.files.OpenFile(path, 0, win::kFileShareRead, win::kOpenExisting, 0);
    if (!h.ok()) break;
    std::fill(buf.begin(), buf.end(), 0);
    SysResult r = sys_.devices.IoControl(h.handle, ioctl::kScsiGetInquiryData, nullptr, 0, buf.data(), kBufferSize);
    sys_.files.Close(h.handle);
    if (!r) continue;
    for (const ScsiRecord& s : ParseInquiryData(buf, r.bytes, static_cast<std::uint8_t>(port))) records.push_back(s);
  }
  return records;
}

namespace {

struct NtAddress {
  std::int32_t port = -1, targetId = -1, lun = -1;
  bool valid() const { return port >= 0; }
};

NtAddress GetScsiAddress(Devices& devices, Handle h) {
  // SCSI_ADDRESS: length, port, path id, target id, LUN.
  std::uint8_t a[8] = {};
  NtAddress out;
  SysResult r = devices.IoControl(h, ioctl::kScsiGetAddress, nullptr, 0, a, sizeof a);
  if (r) out = NtAddress{a[4], a[6], a[7]};
  return out;
}

}  // namespace

void DriveDiscovery::DiscoverNt(bool direct) {
  std::vector<ScsiRecord> records = ScanScsiPorts();
  if (direct) {
    for (const ScsiRecord& r : records) AddScanOnly(r);
    return;
  }
  AddNamedDevices(records);
  std::vector<LetterEntry> pool = NtLetterPool();
  GiveLettersToDevices(pool);
  // What is left was not seen by the port scan; under some systems (Wine) a drive is only
  // reachable through its letter.
  for (const LetterEntry& l : pool) AddLetterOnlyDrive(l);
}

namespace {

// The number after a device name's prefix ("CdRom1" → 1); none when digits do not follow.
std::optional<unsigned> NumberAfter(std::string_view prefix, const std::string& name) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  unsigned number = 0;
  std::size_t digits = 0;
  for (std::size_t i = prefix.size(); i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i, ++digits) {
    number = number * 10 + static_cast<unsigned>(name[i] - '0');
  }
  if (digits == 0) return std::nullopt;
  return number;
}

}  // namespace

// Devices the system names, matched to the port scan by their SCSI address.
void DriveDiscovery::AddNamedDevices(const std::vector<ScsiRecord>& records) {
  std::vector<std::string> names;
  sys_.devices.DosDeviceNames(names);
  struct Prefix {
    std::string_view text;
    std::uint32_t kind;
  };
  for (Prefix prefix : {Prefix{"PhysicalDrive", KindPhysicalDrive}, Prefix{"CdRom", KindCdRom}}) {
    for (const std::string& name : names) {
      const std::optional<unsigned> number = NumberAfter(prefix.text, name);
      if (!number) continue;
      OpenResult h = sys_.files.OpenFile("\\\\.\\" + name, 0, win::kFileShareRead, win::kOpenExisting, 0);
      if (!h.ok()) continue;
      NtAddress a = GetScsiAddress(sys_.devices, h.handle);
      sys_.files.Close(h.handle);
      if (!a.valid()) continue;
      for (const ScsiRecord& r : records) {
        if (r.port != a.port || r.targetId != a.targetId || r.lun != a.lun) continue;
        DeviceEntry e;
        e.scanOnly = 0;
        e.scsiReachable = 1;
        e.scsiBusDevice = 255;
        e.deviceKind = prefix.kind;
        e.deviceNumber = static_cast<std::uint8_t>(*number);
        e.address[0] = r.port;
        e.address[1] = r.targetId;
        e.address[2] = r.lun;
        TakeInquiry(e, r.inquiry.data());
        Classify(e);
        entries_.push_back(std::move(e));
        break;
      }
    }
  }
}

// Every letter that opens, with its volume's SCSI address.
std::vector<LetterEntry> DriveDiscovery::NtLetterPool() {
  std::vector<LetterEntry> pool;
  for (const DriveLetterInfo& d : deck::DriveLetterList(sys_, family_)) {
    OpenResult h = sys_.files.OpenFile(LetterPath(d.index), 0, win::kFileShareRead, win::kOpenExisting, 0);
    if (!h.ok()) continue;
    LetterEntry l;
    l.letter = d.index;
    NtAddress a = GetScsiAddress(sys_.devices, h.handle);
    l.port = a.port;
    l.targetId = a.targetId;
    l.lun = a.lun;
    // PARTITION_INFORMATION: starting offset at 0, partition type at 24.
    std::uint8_t p[32] = {};
    if (sys_.devices.IoControl(h.handle, ioctl::kDiskGetPartitionInfo, nullptr, 0, p, sizeof p)) {
      l.startingOffset = GetLe32(p);
      l.partitionType = p[24];
    }
    sys_.files.Close(h.handle);
    pool.push_back(l);
  }
  return pool;
}

// Each device takes the letters at its SCSI address out of the pool.
void DriveDiscovery::GiveLettersToDevices(std::vector<LetterEntry>& pool) {
  for (DeviceEntry& e : entries_) {
    for (auto it = pool.begin(); it != pool.end();) {
      if (it->port == e.hostAdapter() && it->targetId == e.targetId() && it->lun == e.lun()) {
        e.letters.push_back(*it);
        it = pool.erase(it);
      } else {
        ++it;
      }
    }
  }
}

void DriveDiscovery::AddLetterOnlyDrive(const LetterEntry& l) {
  std::string path = LetterPath(l.letter);
  OpenResult h = sys_.files.OpenFile(path, win::kGenericRead | win::kGenericWrite, win::kFileShareRead,
                               win::kOpenExisting, 0);
  if (!h.ok()) h = sys_.files.OpenFile(path, win::kGenericRead, win::kFileShareRead, win::kOpenExisting, 0);
  if (!h.ok()) return;
  DeviceEntry e;
  e.scanOnly = 0;
  e.scsiBusDevice = 255;
  e.deviceKind = KindDriveLetter;
  e.deviceNumber = l.letter;
  e.letters.push_back(l);
  const bool keep = l.port >= 0 ? DescribeAddressedLetter(h.handle, l, e) : DescribeLetterByType(h.handle, l, e);
  sys_.files.Close(h.handle);
  if (keep) entries_.push_back(std::move(e));
}

// A letter whose volume gave a SCSI address: kept when the drive answers INQUIRY.
bool DriveDiscovery::DescribeAddressedLetter(Handle h, const LetterEntry& l, DeviceEntry& e) {
  e.scsiReachable = 1;
  e.address[0] = static_cast<std::uint8_t>(l.port);
  e.address[1] = static_cast<std::uint8_t>(l.targetId);
  e.address[2] = static_cast<std::uint8_t>(l.lun);
  std::array<std::uint8_t, 44> inquiry{};
  if (!PassThroughInquiry(sys_.devices, h, inquiry.data(), 44)) return false;
  TakeInquiry(e, inquiry.data());
  e.peripheralType = inquiry[0];  // the whole byte here, qualifier bits included
  Classify(e);
  return true;
}

// A letter without a SCSI address: a CD-ROM drive by the system's word, or a floppy drive
// by its media types.
bool DriveDiscovery::DescribeLetterByType(Handle h, const LetterEntry& l, DeviceEntry& e) {
  std::uint32_t type = sys_.devices.DriveType(std::string(1, static_cast<char>('A' + l.letter)) + ":\\");
  if (type == win::kDriveCdrom) {
    e.scsiReachable = 1;
    e.address[0] = e.address[1] = e.address[2] = 255;
    std::array<std::uint8_t, 44> inquiry{};
    if (PassThroughInquiry(sys_.devices, h, inquiry.data(), 44)) {
      TakeInquiry(e, inquiry.data());
      e.peripheralType = inquiry[0];
      e.deviceClass = ClassCdRom;
    }
    return true;
  }
  if (type != win::kDriveRemovable) return false;
  // DISK_GEOMETRY entries of 24 bytes; the media type of the first at offset 8.
  std::array<std::uint8_t, 480> media{};
  SysResult r = sys_.devices.IoControl(h, ioctl::kDiskGetMediaTypes, nullptr, 0, media.data(),
                               static_cast<std::uint32_t>(media.size()));
  std::uint32_t first = GetLe32(&media[8]);
  if (!(r.ok || r.error == win::kErrorMoreData) || first < 1 || first > 10) return false;
  e.peripheralType = 0x1F;
  e.deviceClass = ClassFloppy;
  return true;
}

std::vector<ScsiRecord> DriveDiscovery::ScanAspi() {
  std::vector<ScsiRecord> records;
  adapters_.clear();
  if (!aspi_ || !aspi_->usable()) return records;
  std::uint8_t count = aspi_->HostAdapterCount();
  for (std::uint8_t ha = 0; ha < count; ++ha) {
    HostAdapterInfo info;
    if (aspi_->HostAdapterInquiry(ha, info) != kAspiCompleted) continue;
    int targets = info.uniqueParameters[3];
    if (targets == 0) targets = 8;
    if (targets > 16) targets = 16;
    std::vector<std::uint8_t> answering;
    for (int id = 0; id < targets; ++id) {
      std::uint8_t type = 0;
      AspiAddress a{.hostAdapter = ha, .targetId = static_cast<std::uint8_t>(id), .lun = 0};
      if (aspi_->DeviceType(a, type) == kAspiCompleted) answering.push_back(static_cast<std::uint8_t>(id));
    }
    bool any = false;
    for (std::uint8_t id : answering) any = any || id != info.adapterScsiId;
    if (!any) continue;
    adapters_.push_back(AdapterRecord{ha, info.adapterId});
    for (std::uint8_t id : answering) {
      bool oldTarget = false;
      for (std::uint8_t lun = 0; lun < 16; ++lun) {
        ScsiDevice dev(*aspi_, AspiAddress{.hostAdapter = ha, .targetId = id, .lun = lun});
        dev.SetLunInCdb(lun > 0 && oldTarget);
        ScsiRecord r{.port = ha, .targetId = id, .lun = lun};
        if (Inquiry(dev, r.inquiry.data(), 44) != ScsiGood) break;
        if (lun == 0) oldTarget = (r.inquiry[2] & 0x07) <= 1;
        records.push_back(r);
      }
    }
  }
  return records;
}

bool DriveDiscovery::PdCdTest(const DeviceEntry& e) {
  if (std::memcmp(e.inquiry() + 16, kPdCdProduct.data(), kPdCdProduct.size()) != 0) return false;
  if (!e.scanOnly && !e.scsiBusDevice) return false;
  if (family_ != SystemFamily::Win9x || !aspi_ || !aspi_->usable()) return false;
  ScsiDevice dev(*aspi_, AspiAddress{.hostAdapter = e.hostAdapter(), .targetId = e.targetId(), .lun = e.lun()});
  dev.SetLunInCdb((e.inquiry()[2] & 0x07) <= 1);
  std::array<std::uint8_t, 256> page{};
  if (ModeSense6(dev, 0, 0, page.data(), 1) != ScsiGood) return false;
  std::uint8_t length = page[0];
  page.fill(0);
  if (ModeSense6(dev, 0, 0, page.data(), length) != ScsiGood) return false;
  std::uint32_t got = std::min<std::uint32_t>(length, dev.last().transferred);
  return got < 15 || (page[14] & 0x07) == 0;
}

void DriveDiscovery::Discover9x(bool direct) {
  std::vector<ScsiRecord> records = ScanAspi();
  SupportDriver support(sys_);
  supportDriverOpen_ = support.IsOpen();
  if (supportDriverOpen_) supportDriverVersion_ = support.Version();
  std::uint32_t deviceData = 0;
  if (direct || !supportDriverOpen_ || !support.DeviceDataAddress(deviceData)) {
    for (const ScsiRecord& r : records) AddScanOnly(r);
    return;
  }
  WalkSupervisor(deviceData, records);
}

namespace {

// The supervisor's device data as the support driver hands it out: little-endian records
// linked by 4-byte addresses.
//   data:     +0 first device record, +4 number of records
//   record:   +0 next, +4 flags (bit 15 physical, bit 2 removable), +6 second flag word
//   physical: +8 unit, +9 device type, +10 on a SCSI port, +11 target id, +12 LUN,
//             +16 adapter record, +20 first logical record, +24 three values,
//             +36 name (8), +44 first 8 INQUIRY bytes
//   logical:  +8 next logical record of the device, +12 drive letter index
//   adapter:  +0 name (16)
namespace ios {
constexpr std::uint32_t kDataFirst = 0, kDataCount = 4;
constexpr std::uint32_t kNext = 0, kFlags = 4, kFlags2 = 6;
constexpr std::uint16_t kPhysical = 0x8000, kRemovable = 0x0004;
constexpr std::uint32_t kUnit = 8, kType = 9, kOnScsiPort = 10, kTarget = 11, kLun = 12, kAdapter = 16,
                        kLogical = 20, kValues = 24, kName = 36, kInquiry = 44;
constexpr std::uint32_t kLogNext = 8, kLogLetter = 12;
constexpr std::uint32_t kAdapterName = 0;
}  // namespace ios

// Far more devices and drive letters than a machine has.
constexpr std::uint32_t kMostSupervisorRecords = 1024;

const std::uint8_t* At(std::uint32_t wire) { return static_cast<const std::uint8_t*>(FromWireAddress(wire)); }

}  // namespace

std::vector<DriveDiscovery::SupervisorDevice> DriveDiscovery::ReadSupervisor(std::uint32_t deviceData) {
  std::vector<SupervisorDevice> out;
  const std::uint8_t* data = At(deviceData);
  if (!data) return out;
  // The count bounds every walk, and since it comes from the same data a chain that
  // comes back to a record already seen ends it too: a damaged list cannot loop.
  const std::uint32_t count = std::min(GetLe32(data + ios::kDataCount), kMostSupervisorRecords);
  const auto firstVisit = [](std::vector<std::uint32_t>& seen, std::uint32_t wire) {
    if (std::find(seen.begin(), seen.end(), wire) != seen.end()) return false;
    seen.push_back(wire);
    return true;
  };
  std::vector<std::uint32_t> devicesSeen;
  std::uint32_t wire = GetLe32(data + ios::kDataFirst);
  for (std::uint32_t n = 0; wire != 0 && n < count && firstVisit(devicesSeen, wire); ++n) {
    const std::uint8_t* rec = At(wire);
    if (!rec) break;
    std::uint16_t flags = GetLe16(rec + ios::kFlags);
    if (flags & ios::kPhysical) {
      SupervisorDevice d;
      d.record = wire;
      d.flags = flags & ios::kRemovable;
      d.flags2 = GetLe16(rec + ios::kFlags2);
      d.unit = rec[ios::kUnit];
      d.deviceType = rec[ios::kType];
      d.scsiPort = rec[ios::kOnScsiPort] != 0;
      d.targetId = rec[ios::kTarget];
      d.lun = rec[ios::kLun];
      d.adapterRecord = GetLe32(rec + ios::kAdapter);
      if (const std::uint8_t* a = At(d.adapterRecord)) std::memcpy(d.adapterName.data(), a + ios::kAdapterName, 16);
      d.chain = GetLe32(rec + ios::kLogical);
      for (int i = 0; i < 3; ++i) d.values[i] = GetLe32(rec + ios::kValues + 4 * i);
      std::memcpy(d.name.data(), rec + ios::kName, 8);
      std::memcpy(d.inquiry.data(), rec + ios::kInquiry, 8);
      std::uint32_t l = d.chain;
      std::vector<std::uint32_t> lettersSeen;
      for (std::uint32_t k = 0; l != 0 && k < count && firstVisit(lettersSeen, l); ++k) {
        const std::uint8_t* log = At(l);
        if (!log) break;
        if (log[ios::kLogLetter] < 26) d.letters.push_back(log[ios::kLogLetter]);
        l = GetLe32(log + ios::kLogNext);
      }
      out.push_back(std::move(d));
    }
    wire = GetLe32(rec + ios::kNext);
  }
  return out;
}

void DriveDiscovery::WalkSupervisor(std::uint32_t deviceData, const std::vector<ScsiRecord>& records) {
  std::vector<SupervisorDevice> devices = ReadSupervisor(deviceData);

  // Each ASPI adapter belongs to the first supervisor adapter whose name agrees with its
  // identifier in the first 9 bytes.
  std::vector<std::pair<std::uint32_t, std::uint8_t>> claimed;  // supervisor adapter -> ASPI adapter
  auto aspiAdapterOf = [&](const SupervisorDevice& d) -> int {
    for (auto& [rec, ha] : claimed) {
      if (rec == d.adapterRecord) return ha;
    }
    for (const AdapterRecord& a : adapters_) {
      bool taken = false;
      for (auto& c : claimed) taken = taken || c.second == a.hostAdapter;
      if (taken || std::memcmp(a.identifier.data(), d.adapterName.data(), 9) != 0) continue;
      claimed.emplace_back(d.adapterRecord, a.hostAdapter);
      return a.hostAdapter;
    }
    return -1;
  };

  for (const SupervisorDevice& d : devices) {
    DeviceEntry e;
    e.scanOnly = 0;
    e.scsiReachable = 0;
    e.systemDevice = d.record;
    e.letterChain = d.chain;
    e.deviceNumber = d.unit;
    e.deviceKind = d.deviceType;
    e.removable = d.flags;
    e.versionFlags = d.flags2;
    e.values = d.values;
    e.supervisorName = d.name;
    e.scsiBusDevice = d.scsiPort ? 1 : 0;
    for (std::uint8_t l : d.letters) e.letters.push_back(LetterEntry{.letter = l});
    if (d.scsiPort) {
      int ha = aspiAdapterOf(d);
      e.address[0] = ha < 0 ? 0xFF : static_cast<std::uint8_t>(ha);
      e.address[1] = d.targetId;
      e.address[2] = d.lun;
      const ScsiRecord* match = nullptr;
      for (const ScsiRecord& r : records) {
        if (ha >= 0 && r.port == ha && r.targetId == d.targetId && r.lun == d.lun) {
          match = &r;
          break;
        }
      }
      if (match) {
        std::memcpy(e.inquiry(), match->inquiry.data(), 44);
      } else if (d.flags2 & 2) {
        std::memcpy(e.inquiry(), d.inquiry.data(), 8);
      } else {
        continue;
      }
      e.peripheralType = e.inquiry()[0] & 0x1F;
    } else {
      e.peripheralType = d.deviceType <= 9 ? d.deviceType : 0x1F;
    }
    Classify(e);
    entries_.push_back(std::move(e));
  }

  std::size_t supervised = entries_.size();
  for (const ScsiRecord& r : records) {
    DeviceEntry* only = nullptr;
    int matches = 0;
    for (std::size_t i = 0; i < supervised; ++i) {
      DeviceEntry& e = entries_[i];
      if (!e.scsiBusDevice || e.hostAdapter() != r.port || e.targetId() != r.targetId || e.lun() != r.lun) continue;
      e.scsiReachable = 1;
      only = &e;
      ++matches;
    }
    if (matches == 0) {
      AddScanOnly(r);
    } else if (matches == 1 && only->deviceClass == ClassCdRom && only->deviceKind != SupervisorCdRom && IsListedModel(*only) &&
               PdCdTest(*only)) {
      only->deviceClass = ClassPdCd;
    }
  }
}

}  // namespace deck
