/*
 * Answers questions about the emulated machine from its description: drive letters, drive types
 * and DOS device names. Opening devices, loading libraries and completing pending commands are
 * passed on to the implementation object, which also supplies the device numbers used in the
 * names. The queries change nothing.
 */
#include "imagedrive/Machine.h"

#include "imagedrive/MachineImpl.h"

namespace deck::emu {

// The implementation is built from d_, since d has been moved from by then; this relies on d_
// being declared before impl_.
Machine::Machine(MachineDescription d, MachineHost& host, MachineExtras* extras)
    : d_(std::move(d)), impl_(std::make_unique<Impl>(d_, host, extras)) {}

Machine::~Machine() = default;

const FixedDiskDesc* Machine::Disk(char letter) const {
  for (const FixedDiskDesc& d : d_.disks)
    if (d.letter == letter) return &d;
  return nullptr;
}

int Machine::TargetOfLetter(char letter) const {
  for (std::size_t i = 0; i < d_.targets.size(); ++i)
    if (d_.targets[i].kind == TargetKind::CdRom && d_.targets[i].letters.find(letter) != std::string::npos)
      return static_cast<int>(i);
  return -1;
}

// Bit 0 stands for A, so C and D together give 4 + 8 = 12. Letters must be capitals for the shift
// to fit.
std::uint32_t Machine::LogicalDrives() const {
  std::uint32_t bits = 0;
  for (const FixedDiskDesc& d : d_.disks) bits |= 1u << (d.letter - 'A');
  for (const TargetDesc& t : d_.targets)
    for (char c : t.letters) bits |= 1u << (c - 'A');
  return bits;
}

// A fixed disk wins if a CD target claims the same letter.
std::uint32_t Machine::DriveType(char letter) const {
  if (const FixedDiskDesc* d = Disk(letter)) return d->driveType;
  if (TargetOfLetter(letter) >= 0) return win::kDriveCdrom;
  return win::kDriveNoRootDir;
}

std::vector<std::string> Machine::DosDeviceNames() const {
  // Unordered like the object directory the platform enumerates; a few unrelated names
  // keep the callers' prefix matching honest.
  std::vector<std::string> names{"NUL", "COM1", "LPT1", "PRN", "AUX"};
  for (char c = 'A'; c <= 'Z'; ++c)
    if (LogicalDrives() & (1u << (c - 'A'))) names.push_back(std::string(1, c) + ":");
  if (d_.family == Family::Win9x) return {};
  for (std::size_t i = 0; i < d_.targets.size(); ++i) {
    int t = static_cast<int>(i);
    if (int n = impl_->CdRomNumber(t); n >= 0) names.push_back("CdRom" + std::to_string(n));
    if (int n = impl_->DiskNumber(t); n >= 0 && !d_.wine) names.push_back("PhysicalDrive" + std::to_string(n));
  }
  // Wine gets neither the PhysicalDrive nor the Scsi names, and OpenDevice refuses both there as
  // well.
  if (!d_.wine)
    for (std::size_t p = 0; p < d_.adapters.size(); ++p) names.push_back("Scsi" + std::to_string(p) + ":");
  return names;
}

std::unique_ptr<DeviceFile> Machine::OpenDevice(const std::string& name, std::uint32_t access, std::uint32_t share,
                                                std::uint32_t disposition, std::uint32_t flags,
                                                std::uint32_t& error) {
  return impl_->OpenDevice(name, access, share, disposition, flags, error);
}

bool Machine::LoadLibrary(const std::string& name, std::vector<LibraryExport>& exports) {
  return impl_->LoadLibrary(name, exports);
}

void Machine::CompletePending(Handle event) { impl_->CompletePending(event); }

}  // namespace deck::emu
