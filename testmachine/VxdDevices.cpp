// The 95/98 family's device files: the support driver "qsupport.vxd", which hands out the
// I/O supervisor's device list (layout in VxdDeviceList.h), and "\\.\vwin32" for DOS
// drive requests.

#include <array>
#include <memory>

#include "testmachine/TestMachineParts.h"
#include "testmachine/VxdDeviceList.h"
#include "platform/WireAddress.h"

namespace deck::emu {

namespace {

using namespace deck::win;

SysResult Ok(std::uint32_t bytes) { return SysResult{true, 0, bytes}; }
SysResult Fail(std::uint32_t error) { return SysResult{false, error, 0}; }

class SupportDriver : public DeviceFile {
 public:
  explicit SupportDriver(Machine::Impl& m) : m_(m) { Build(); }

  SysResult IoControl(std::uint32_t code, const void*, std::uint32_t, void* out, std::uint32_t outSize) override {
    if (!out || outSize < 4) return Fail(kErrorInvalidParameter);
    if (code == vxd::kControlVersion) {
      PutLe32(out, m_.d.supportDriverVersion);
      return Ok(4);
    }
    if (code == vxd::kControlDeviceData) {
      Link();
      PutLe32(out, ToWireAddress(data_.data()));
      return Ok(4);
    }
    return Fail(kErrorInvalidFunction);
  }

 private:
  using Record = std::vector<std::uint8_t>;
  struct Physical {
    std::size_t index = 0;
    int adapter = 0;
    std::vector<std::size_t> logicals;
  };


  Record& Add(std::vector<std::unique_ptr<Record>>& list, std::size_t size) {
    list.push_back(std::make_unique<Record>(size, 0));
    return *list.back();
  }

  void Build() {
    for (const AdapterDesc& a : m_.d.adapters) {
      Record& r = Add(adapters_, vxd::kAdapterSize);
      std::memcpy(r.data(), a.supervisorName.data(), std::min<std::size_t>(a.supervisorName.size(), 16));
    }
    Record& esdi = Add(adapters_, vxd::kAdapterSize);
    std::memcpy(esdi.data(), "ESDI_506", 8);
    Record& floppy = Add(adapters_, vxd::kAdapterSize);
    std::memcpy(floppy.data(), "HSFLOP", 6);

    std::uint8_t unit = 0;
    for (std::size_t i = 0; i < m_.d.targets.size(); ++i) {
      const TargetDesc& t = m_.d.targets[i];
      Physical p;
      p.index = records_.size();
      Record& r = Add(records_, vxd::kPhysSize);
      bool cd = t.kind == TargetKind::CdRom;
      PutLe16(&r[vxd::kRecFlags], static_cast<std::uint16_t>(vxd::kFlagPhysical | (cd ? vxd::kFlagRemovable : 0)));
      PutLe16(&r[vxd::kRecFlags2], t.flags2);
      r[vxd::kPhysUnit] = unit++;
      r[vxd::kPhysType] = static_cast<std::uint8_t>(t.supervisorType);
      r[vxd::kPhysOnScsiPort] = m_.d.adapters[t.adapter].scsiPort ? 1 : 0;
      r[vxd::kPhysTarget] = t.targetId;
      r[vxd::kPhysLun] = t.lun;
      p.adapter = t.adapter;
      PutLe32(&r[vxd::kPhysValues], cd ? 2048 : 512);
      std::memcpy(&r[vxd::kPhysName], cd ? "CDVSD   " : "DISKVSD ", 8);
      if (t.flags2 & vxd::kFlags2InquiryValid) {
        std::vector<std::uint8_t> inq = m_.Inquiry(static_cast<int>(i));
        std::memcpy(&r[vxd::kPhysInquiry], inq.data(), std::min<std::size_t>(inq.size(), 8));
      }
      AddLetters(p, t.letters);
      physicals_.push_back(p);
    }
    // Disks and floppies the description gives only as letters hang on the IDE and floppy drivers.
    for (const FixedDiskDesc& d : m_.d.disks) {
      bool owned = false;
      for (const TargetDesc& t : m_.d.targets) owned |= t.letters.find(d.letter) != std::string::npos;
      if (owned) continue;
      bool removable = d.driveType == kDriveRemovable;
      Physical p;
      p.index = records_.size();
      Record& r = Add(records_, vxd::kPhysSize);
      PutLe16(&r[vxd::kRecFlags], static_cast<std::uint16_t>(vxd::kFlagPhysical | (removable ? vxd::kFlagRemovable : 0)));
      r[vxd::kPhysUnit] = unit++;
      r[vxd::kPhysType] = removable ? 10 : 0;
      p.adapter = static_cast<int>(m_.d.adapters.size()) + (removable ? 1 : 0);
      PutLe32(&r[vxd::kPhysValues], 512);
      std::memcpy(&r[vxd::kPhysName], removable ? "FLOPVSD " : "DISKVSD ", 8);
      AddLetters(p, std::string(1, d.letter));
      physicals_.push_back(p);
    }
  }

  void AddLetters(Physical& p, const std::string& letters) {
    for (char c : letters) {
      p.logicals.push_back(records_.size());
      Record& l = Add(records_, vxd::kLogSize);
      l[vxd::kLogLetter] = static_cast<std::uint8_t>(c - 'A');
    }
  }

  // Links are wire addresses, valid for the caller's use of this answer.
  void Link() {
    std::vector<std::uint32_t> wire(records_.size());
    for (std::size_t i = 0; i < records_.size(); ++i) wire[i] = ToWireAddress(records_[i]->data());
    std::vector<std::uint32_t> adapterWire(adapters_.size());
    for (std::size_t i = 0; i < adapters_.size(); ++i) adapterWire[i] = ToWireAddress(adapters_[i]->data());
    for (std::size_t i = 0; i < records_.size(); ++i)
      PutLe32(records_[i]->data() + vxd::kRecNext, i + 1 < records_.size() ? wire[i + 1] : 0);
    for (const Physical& p : physicals_) {
      Record& r = *records_[p.index];
      PutLe32(&r[vxd::kPhysAdapter], adapterWire[p.adapter]);
      PutLe32(&r[vxd::kPhysLogical], p.logicals.empty() ? 0 : wire[p.logicals[0]]);
      for (std::size_t k = 0; k < p.logicals.size(); ++k)
        PutLe32(records_[p.logicals[k]]->data() + vxd::kLogNext, k + 1 < p.logicals.size() ? wire[p.logicals[k + 1]] : 0);
    }
    PutLe32(data_.data() + vxd::kDataFirst, records_.empty() ? 0 : wire[0]);
    PutLe32(data_.data() + vxd::kDataCount, static_cast<std::uint32_t>(records_.size()));
  }

  Machine::Impl& m_;
  std::array<std::uint8_t, vxd::kDataSize> data_{};
  std::vector<std::unique_ptr<Record>> records_, adapters_;
  std::vector<Physical> physicals_;
};

class Vwin32 : public DeviceFile {
 public:
  explicit Vwin32(Machine::Impl& m) : m_(m) {}

  SysResult IoControl(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                      std::uint32_t outSize) override {
    if (!in || inSize < 28 || !out || outSize < 28) return Fail(kErrorInvalidParameter);
    std::array<std::uint8_t, 28> regs;
    std::memcpy(regs.data(), in, 28);
    std::uint32_t ebx = GetLe32(&regs[0]), edx = GetLe32(&regs[4]), ecx = GetLe32(&regs[8]), eax = GetLe32(&regs[12]),
                  edi = GetLe32(&regs[16]);
    std::uint32_t error = 1;  // invalid function
    bool ok = false;
    if (code == 1 && (eax & 0xFFFF) == 0x440D && (ecx & 0xFFFF) == 0x086F) {
      ok = DriveMapInfo(ebx & 0xFF, static_cast<std::uint8_t*>(FromWireAddress(edx)), error);
    } else if (code == 6 && (eax & 0xFFFF) == 0x7303) {
      ok = ExtendedFreeSpace(static_cast<const char*>(FromWireAddress(edx)),
                             static_cast<std::uint8_t*>(FromWireAddress(edi)), ecx & 0xFFFF, error);
    } else if (code != 1 && code != 6) {
      return Fail(kErrorInvalidFunction);
    }
    std::uint32_t flags = GetLe32(&regs[24]);
    if (ok) {
      flags &= ~1u;
    } else {
      flags |= 1u;
      PutLe32(&regs[12], (eax & 0xFFFF0000u) | error);
    }
    PutLe32(&regs[24], flags);
    std::memcpy(out, regs.data(), 28);
    return Ok(28);
  }

 private:
  // int 21h 440Dh, category 08h, minor 6Fh: DRIVE_MAP_INFO for a 1-based drive.
  bool DriveMapInfo(std::uint32_t drive, std::uint8_t* map, std::uint32_t& error) {
    error = 0x0F;  // invalid drive
    if (drive == 0 || drive > 26 || !map) return false;
    char letter = static_cast<char>('A' + drive - 1);
    std::uint32_t type = Type(letter);
    if (type <= kDriveNoRootDir) return false;
    if (map[0] < 16) {
      error = 0x18;  // bad request length
      return false;
    }
    map[1] = 16;
    map[2] = 0x01 | 0x02;  // protected-mode logical and physical drive
    if (type == kDriveCdrom) map[2] |= 0x08 | 0x10;  // can eject, tells of changes
    map[3] = type == kDriveFixed ? 0x80 : type == kDriveRemovable ? 0x00 : 0xFF;
    PutLe32(map + 4, 1u << (drive - 1));
    std::memset(map + 8, 0, 8);
    return true;
  }

  // int 21h 7303h: ExtGetDskFreSpcStruc for a root path "X:\".
  bool ExtendedFreeSpace(const char* root, std::uint8_t* r, std::uint32_t size, std::uint32_t& error) {
    error = 0x0F;
    if (!root || !r) return false;
    if (size < 44) {
      error = 0x18;
      return false;
    }
    char letter = root[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z' || root[1] != ':') return false;
    std::uint64_t freeBytes = 0, totalBytes = 0;
    if (!m_.host.DiskBytes(letter, freeBytes, totalBytes)) {
      if (Type(letter) != kDriveCdrom) return false;
      // A CD-ROM: nothing free.
    }
    constexpr std::uint32_t kSector = 512, kPerCluster = 8;
    std::uint64_t cluster = kSector * kPerCluster;
    std::memset(r, 0, 44);
    PutLe16(r, 44);
    PutLe32(r + 4, kPerCluster);
    PutLe32(r + 8, kSector);
    PutLe32(r + 12, static_cast<std::uint32_t>(freeBytes / cluster));
    PutLe32(r + 16, static_cast<std::uint32_t>(totalBytes / cluster));
    PutLe32(r + 20, static_cast<std::uint32_t>(freeBytes / kSector));
    PutLe32(r + 24, static_cast<std::uint32_t>(totalBytes / kSector));
    PutLe32(r + 28, static_cast<std::uint32_t>(freeBytes / cluster));
    PutLe32(r + 32, static_cast<std::uint32_t>(totalBytes / cluster));
    return true;
  }

  std::uint32_t Type(char letter) const {
    for (const FixedDiskDesc& d : m_.d.disks)
      if (d.letter == letter) return d.driveType;
    for (const TargetDesc& t : m_.d.targets)
      if (t.letters.find(letter) != std::string::npos) return t.kind == TargetKind::CdRom ? kDriveCdrom : kDriveFixed;
    return kDriveNoRootDir;
  }

  Machine::Impl& m_;
};

}  // namespace

std::unique_ptr<DeviceFile> MakeSupportDriver(Machine::Impl& m) { return std::make_unique<SupportDriver>(m); }
std::unique_ptr<DeviceFile> MakeVwin32(Machine::Impl& m) { return std::make_unique<Vwin32>(m); }

}  // namespace deck::emu
