#include "testmachine/MachineBuilder.h"

#include <algorithm>
#include <cstring>

namespace deck::emu {

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A hard disk on the bus: answers INQUIRY (peripheral type 0) and TEST UNIT READY only.
class DiskScsiTarget : public ScsiTarget {
 public:
  TargetReply Execute(const std::uint8_t* cdb, std::size_t, std::uint8_t* data, std::uint32_t length,
                      DataDir) override {
    TargetReply r;
    if (cdb[0] == 0x00) return r;
    if (cdb[0] == 0x12) {
      std::uint8_t inq[36] = {0x00, 0x00, 0x02, 0x02, 31};
      std::memcpy(inq + 8, "IBM     DTLA-307030     TX4O", 28);
      r.transferred = std::min<std::uint32_t>({length, 36u, cdb[4]});
      std::memcpy(data, inq, r.transferred);
      return r;
    }
    r.status = 0x02;
    r.sense[0] = 0x70;
    r.sense[2] = 0x05;  // illegal request: invalid command operation code
    r.sense[7] = 10;
    r.sense[12] = 0x20;
    return r;
  }
};

}  // namespace

MachineBuilder::MachineBuilder() {
  d_.disks.push_back(FixedDiskDesc{'C', 4'000'000'000ull, 8'000'000'000ull});
}

MachineBuilder& MachineBuilder::Nt() {
  d_.family = Family::Nt;
  d_.version = VersionInfo{5, 0, 2195, win::kPlatformNt};
  return *this;
}

MachineBuilder& MachineBuilder::Win98() {
  d_.family = Family::Win9x;
  d_.version = VersionInfo{4, 10, (4u << 24) | (10u << 16) | 2222u, win::kPlatformWindows};
  return *this;
}

MachineBuilder& MachineBuilder::Version(VersionInfo v) {
  d_.version = v;
  return *this;
}

MachineBuilder& MachineBuilder::Wine() {
  Nt();
  d_.version = VersionInfo{6, 1, 7601, win::kPlatformNt};  // Wine's default "Windows 7"
  d_.wine = true;
  return *this;
}

MachineBuilder& MachineBuilder::ScsiPort(int number, AdapterDesc adapter) {
  while (static_cast<int>(d_.adapters.size()) < number) d_.adapters.push_back(AdapterDesc{});
  if (static_cast<int>(d_.adapters.size()) == number) d_.adapters.push_back(adapter);
  else d_.adapters[number] = adapter;
  current_ = number;
  return *this;
}

MachineBuilder& MachineBuilder::Adapter(AdapterDesc adapter) {
  d_.adapters.push_back(adapter);
  current_ = static_cast<int>(d_.adapters.size()) - 1;
  return *this;
}

MachineBuilder& MachineBuilder::Target(std::uint8_t id, ScsiTarget& drive, std::uint8_t lun) {
  return Target(id, std::shared_ptr<ScsiTarget>(&drive, [](ScsiTarget*) {}), lun);
}

MachineBuilder& MachineBuilder::Target(std::uint8_t id, std::shared_ptr<ScsiTarget> drive, std::uint8_t lun) {
  if (d_.adapters.empty()) ScsiPort(0);
  TargetDesc t;
  t.adapter = current_;
  t.targetId = id;
  t.lun = lun;
  t.target = std::move(drive);
  d_.targets.push_back(std::move(t));
  return *this;
}

MachineBuilder& MachineBuilder::DiskTarget(std::uint8_t id, std::uint8_t lun) {
  Target(id, std::make_shared<DiskScsiTarget>(), lun);
  d_.targets.back().kind = TargetKind::Disk;
  d_.targets.back().supervisorType = 0;
  return *this;
}

MachineBuilder& MachineBuilder::Letter(char letter) {
  letter = Upper(letter);
  TargetDesc& t = d_.targets.back();
  t.letters.push_back(letter);
  if (t.kind == TargetKind::Disk) {
    bool known = false;
    for (auto& d : d_.disks) known |= d.letter == letter;
    if (!known) d_.disks.push_back(FixedDiskDesc{letter, 1'000'000'000ull, 2'000'000'000ull});
  }
  return *this;
}

MachineBuilder& MachineBuilder::DeviceNumber(int n) {
  d_.targets.back().deviceNumber = n;
  return *this;
}

MachineBuilder& MachineBuilder::Supervisor(std::uint16_t type, std::uint16_t flags2) {
  d_.targets.back().supervisorType = type;
  d_.targets.back().flags2 = flags2;
  return *this;
}

MachineBuilder& MachineBuilder::HiddenFromAspi() {
  d_.targets.back().visibleToAspi = false;
  return *this;
}

MachineBuilder& MachineBuilder::FixedDisk(char letter, std::uint64_t freeBytes, std::uint64_t totalBytes) {
  if (!customDisks_) d_.disks.clear();
  customDisks_ = true;
  letter = Upper(letter);
  std::erase_if(d_.disks, [&](const FixedDiskDesc& d) { return d.letter == letter; });
  d_.disks.push_back(FixedDiskDesc{letter, freeBytes, totalBytes ? totalBytes : freeBytes * 2});
  return *this;
}

MachineBuilder& MachineBuilder::RemovableLetter(char letter) {
  FixedDiskDesc d{Upper(letter), 1'400'000, 1'457'664};
  d.driveType = win::kDriveRemovable;
  d_.disks.push_back(d);
  return *this;
}

MachineBuilder& MachineBuilder::Aspi(bool completesLater) {
  d_.aspi = true;
  d_.aspiCompletesLater = completesLater;
  return *this;
}

MachineBuilder& MachineBuilder::AspiWithout(std::string exportName) {
  d_.aspi = true;
  d_.aspiMissingExport = std::move(exportName);
  return *this;
}

MachineBuilder& MachineBuilder::Vendor(std::string letters) {
  d_.vendor = true;
  for (char& c : letters) c = Upper(c);
  d_.vendorLetters = std::move(letters);
  return *this;
}

MachineBuilder& MachineBuilder::VendorWithout(std::string exportName) {
  d_.vendor = true;
  d_.vendorMissingExport = std::move(exportName);
  return *this;
}

MachineBuilder& MachineBuilder::SupportDriver(std::uint32_t version) {
  d_.supportDriver = true;
  d_.supportDriverVersion = version;
  return *this;
}

MachineBuilder& MachineBuilder::VerifyAfterChange() {
  d_.verifyAfterChange = true;
  return *this;
}

}  // namespace deck::emu
