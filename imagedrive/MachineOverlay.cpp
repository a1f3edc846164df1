#include "imagedrive/MachineOverlay.h"

#include <algorithm>
#include <limits>

#include "imagedrive/Paths.h"

namespace deck::emu {

class MachineOverlay::Host : public MachineHost {
 public:
  explicit Host(Roles<Process, Timing, Events> real) : real_(real), clock_(real.timing) {}
  bool SignalEvent(Handle h) override { return real_.events.SignalEvent(h); }
  std::string CurrentDirectory() override { return real_.process.CurrentDirectory(); }
  std::string ModulePath() override { return real_.process.ModulePath(); }
  bool DiskBytes(char, std::uint64_t&, std::uint64_t&) override { return false; }
  Clock& clock() override { return clock_; }

 private:
  Roles<Process, Timing, Events> real_;
  SystemClock clock_;
};

namespace {

// The number after a prefix ("CdRom12" -> 12), -1 when the name is something else or the
// number is too large for any device (it would overflow an int).
int NumberAfter(const std::string& name, const std::string& prefix) {
  if (FoldPath(name).rfind(FoldPath(prefix), 0) != 0 || name.size() == prefix.size()) return -1;
  int n = 0;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    if (n > (std::numeric_limits<int>::max() - 9) / 10) return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

}  // namespace

MachineOverlay::MachineOverlay(System& real, std::vector<ImageDrive> drives)
    : ForwardingSystem(real), real_(real), drives_(std::move(drives)), host_(std::make_unique<Host>(real)) {
  win9x_ = real_.Version().platformId == win::kPlatformWindows;
  if (win9x_) {
    PlaceOnAspi();
    return;
  }
  // The first port the real machine does not have: discovery's port scan stops there.
  for (;; ++port_) {
    OpenResult r = real_.OpenFile("\\\\.\\Scsi" + std::to_string(port_) + ":", 0, win::kFileShareRead,
                                  win::kOpenExisting, 0);
    if (!r.ok()) break;
    real_.Close(r.handle);
  }
  int cdrom = 0;
  std::vector<std::string> names;
  if (real_.DosDeviceNames(names))
    for (const std::string& n : names) cdrom = std::max(cdrom, NumberAfter(n, "CdRom") + 1);

  description_.family = Family::Nt;
  description_.version = real_.Version();
  description_.adapters.resize(port_ + 1);
  std::uint32_t used = real_.LogicalDrives();
  char letter = 'D';
  for (std::size_t i = 0; i < drives_.size(); ++i) {
    while (letter <= 'Z' && (used & (1u << (letter - 'A')))) ++letter;
    if (letter > 'Z' || i > 15) break;
    TargetDesc t;
    t.adapter = port_;
    t.targetId = static_cast<std::uint8_t>(i);
    t.target = drives_[i].drive;
    t.letters = std::string(1, letter);
    t.deviceNumber = cdrom + static_cast<int>(i);
    description_.targets.push_back(t);
    placed_.push_back(Placed{letter, port_, static_cast<int>(i), t.deviceNumber, drives_[i].source});
    imageLetters_ |= 1u << (letter - 'A');
    used |= 1u << (letter - 'A');
  }
  machine_ = std::make_unique<Machine>(description_, *host_);
}

// On the 95/98 family the drives sit on one more ASPI host adapter after the real ones.
// The supervisor does not know them, so discovery lists them without a drive letter and
// the engine reaches them over ASPI.
void MachineOverlay::PlaceOnAspi() {
  realAspi_ = real_.OpenLibrary("WNASPI32.DLL");
  if (realAspi_) {
    realSupport_ = real_.FindExport(realAspi_, "GetASPI32SupportInfo");
    realSend_ = real_.FindExport(realAspi_, "SendASPI32Command");
    if (!realSupport_ || !realSend_) {
      real_.CloseLibrary(realAspi_);
      realAspi_ = realSupport_ = realSend_ = 0;
    }
  }
  if (realAspi_) {
    std::uint32_t info = real_.CallExport(realSupport_, CallConv::Cdecl, nullptr, 0);
    if ((info >> 8 & 0xFF) == 1) port_ = static_cast<int>(info & 0xFF);
  }
  description_.family = Family::Win9x;
  description_.version = real_.Version();
  description_.aspi = true;
  description_.adapters.resize(port_ + 1);
  description_.adapters[port_].identifier = "DECKPLAY IMAGES";
  for (std::size_t i = 0; i < drives_.size() && i < 8; ++i) {
    TargetDesc t;
    t.adapter = port_;
    t.targetId = static_cast<std::uint8_t>(i);
    t.target = drives_[i].drive;
    description_.targets.push_back(t);
    placed_.push_back(Placed{0, port_, static_cast<int>(i), -1, drives_[i].source});
  }
  machine_ = std::make_unique<Machine>(description_, *host_);
  machine_->LoadLibrary("WNASPI32.DLL", aspiExports_);
}

std::uint32_t MachineOverlay::AspiSupport() {
  if (placed_.empty() && realAspi_) return real_.CallExport(realSupport_, CallConv::Cdecl, nullptr, 0);
  return (1u << 8) | static_cast<std::uint32_t>(port_ + (placed_.empty() ? 0 : 1));
}

std::uint32_t MachineOverlay::AspiSend(std::uintptr_t block) {
  auto* b = reinterpret_cast<std::uint8_t*>(block);
  if (b && b[2] < port_ && realAspi_) {
    std::uint32_t r = real_.CallExport(realSend_, CallConv::Cdecl, &block, 1);
    if (b[0] == 0x00 && b[1] == 1 && !placed_.empty()) b[8] = static_cast<std::uint8_t>(port_ + 1);
    return r;
  }
  for (const LibraryExport& e : aspiExports_)
    if (e.name == "SendASPI32Command") return e.call(&block);
  return 0x81;
}

MachineOverlay::~MachineOverlay() {
  open_.clear();
  machine_.reset();
  if (realAspi_) real_.CloseLibrary(realAspi_);
}

Handle MachineOverlay::OpenLibrary(const std::string& name) {
  std::string folded = FoldPath(name);
  std::size_t cut = LastSeparator(folded);
  if (cut != std::string::npos) folded = folded.substr(cut + 1);
  if (!win9x_ || placed_.empty() || (folded != "WNASPI32.DLL" && folded != "WNASPI32")) return real_.OpenLibrary(name);
  Lock g(lock_);
  Handle h = next_;
  next_ += 4;
  aspiHandles_.push_back(h);
  return h;
}

bool MachineOverlay::IsAspiHandle(Handle lib) {
  Lock g(lock_);
  return std::find(aspiHandles_.begin(), aspiHandles_.end(), lib) != aspiHandles_.end();
}

ProcAddress MachineOverlay::FindExport(Handle lib, const std::string& name) {
  if (!IsAspiHandle(lib)) return real_.FindExport(lib, name);
  if (name == "GetASPI32SupportInfo") return kAspiSupportProc;
  if (name == "SendASPI32Command") return kAspiSendProc;
  return 0;
}

bool MachineOverlay::CloseLibrary(Handle lib) {
  {
    Lock g(lock_);
    auto it = std::find(aspiHandles_.begin(), aspiHandles_.end(), lib);
    if (it != aspiHandles_.end()) {
      aspiHandles_.erase(it);
      return true;
    }
  }
  return real_.CloseLibrary(lib);
}

std::uint32_t MachineOverlay::CallExport(ProcAddress proc, CallConv conv, const std::uintptr_t* args, std::size_t count) {
  if (proc == kAspiSupportProc && conv == CallConv::Cdecl && count == 0) return AspiSupport();
  if (proc == kAspiSendProc && conv == CallConv::Cdecl && count == 1) return AspiSend(args[0]);
  if (proc == kAspiSupportProc || proc == kAspiSendProc) return 0xDEADu;
  return real_.CallExport(proc, conv, args, count);
}

bool MachineOverlay::IsImageLetter(char letter) const {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  return letter >= 'A' && letter <= 'Z' && (imageLetters_ & (1u << (letter - 'A')));
}

bool MachineOverlay::OnImageLetter(const std::string& path) const {
  return path.size() >= 2 && path[1] == ':' && IsImageLetter(path[0]);
}

std::shared_ptr<DeviceFile> MachineOverlay::Own(Handle h) {
  Lock g(lock_);
  auto it = open_.find(h);
  return it == open_.end() ? nullptr : it->second;
}

OpenResult MachineOverlay::OpenFile(const std::string& path, std::uint32_t access, std::uint32_t share,
                                    std::uint32_t disposition, std::uint32_t flags) {
  if (path.rfind("\\\\.\\", 0) == 0 && !placed_.empty() && !win9x_) {
    std::string name = path.substr(4);
    bool ours = name.size() > 1 && name.back() == ':' && NumberAfter(name.substr(0, name.size() - 1), "Scsi") == port_;
    int cd = NumberAfter(name, "CdRom");
    for (const Placed& p : placed_) ours |= cd == p.cdromNumber;
    ours |= name.size() == 2 && IsImageLetter(name[0]) && name[1] == ':';
    if (ours) {
      std::uint32_t error = win::kErrorFileNotFound;
      auto dev = machine_->OpenDevice(name, access, share, disposition, flags, error);
      if (!dev) return OpenResult{kInvalidHandle, error};
      Lock g(lock_);
      Handle h = next_;
      next_ += 4;
      open_[h] = std::move(dev);
      return OpenResult{h, 0};
    }
  }
  // An audio disc has no files.
  if (OnImageLetter(path)) return OpenResult{kInvalidHandle, win::kErrorFileNotFound};
  return real_.OpenFile(path, access, share, disposition, flags);
}

bool MachineOverlay::Close(Handle h) {
  std::shared_ptr<DeviceFile> dev;
  {
    Lock g(lock_);
    auto it = open_.find(h);
    if (it != open_.end()) {
      dev = std::move(it->second);
      open_.erase(it);
    }
  }
  if (dev) return true;
  return real_.Close(h);
}

SysResult MachineOverlay::IoControl(Handle h, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                                    std::uint32_t outSize) {
  if (auto d = Own(h)) return d->IoControl(code, in, inSize, out, outSize);
  return real_.IoControl(h, code, in, inSize, out, outSize);
}

// A device handle of an image drive reads and writes no bytes, like a CD-ROM volume
// handle with an audio disc.
SysResult MachineOverlay::Read(Handle h, void* buffer, std::uint32_t size) {
  if (Own(h)) return SysResult{false, win::kErrorInvalidFunction, 0};
  return real_.Read(h, buffer, size);
}
SysResult MachineOverlay::Write(Handle h, const void* data, std::uint32_t size) {
  if (Own(h)) return SysResult{false, win::kErrorAccessDenied, 0};
  return real_.Write(h, data, size);
}
SysResult MachineOverlay::Seek(Handle h, std::uint64_t offset) {
  if (Own(h)) return SysResult{false, win::kErrorInvalidFunction, 0};
  return real_.Seek(h, offset);
}
SysResult MachineOverlay::SetEnd(Handle h) {
  if (Own(h)) return SysResult{false, win::kErrorAccessDenied, 0};
  return real_.SetEnd(h);
}
SysResult MachineOverlay::Flush(Handle h) {
  if (Own(h)) return SysResult{true, 0, 0};
  return real_.Flush(h);
}
bool MachineOverlay::FileSize(Handle h, std::uint64_t& size, std::uint32_t& error) {
  if (Own(h)) {
    error = win::kErrorInvalidFunction;
    return false;
  }
  return real_.FileSize(h, size, error);
}

SysResult MachineOverlay::RemoveFile(const std::string& path) {
  if (OnImageLetter(path)) return SysResult{false, win::kErrorAccessDenied, 0};
  return real_.RemoveFile(path);
}
SysResult MachineOverlay::RenameFile(const std::string& from, const std::string& to, bool replace) {
  if (OnImageLetter(from) || OnImageLetter(to)) return SysResult{false, win::kErrorAccessDenied, 0};
  return real_.RenameFile(from, to, replace);
}
SysResult MachineOverlay::MakeDirectory(const std::string& path) {
  if (OnImageLetter(path)) return SysResult{false, win::kErrorAccessDenied, 0};
  return real_.MakeDirectory(path);
}
std::uint32_t MachineOverlay::FileAttributes(const std::string& path) {
  if (OnImageLetter(path)) return win::kInvalidFileAttributes;
  return real_.FileAttributes(path);
}
std::vector<std::string> MachineOverlay::ImageFiles() {
  std::vector<std::string> files = real_.ImageFiles();
  for (const ImageDrive& d : drives_) files.insert(files.end(), d.files.begin(), d.files.end());
  return files;
}

bool MachineOverlay::FindFiles(const std::string& pattern, std::vector<FindEntry>& out) {
  if (OnImageLetter(pattern)) {
    out.clear();
    return false;
  }
  return real_.FindFiles(pattern, out);
}

bool MachineOverlay::DosDeviceNames(std::vector<std::string>& names) {
  if (!real_.DosDeviceNames(names)) return false;
  if (placed_.empty()) return true;
  names.push_back("Scsi" + std::to_string(port_) + ":");
  for (const Placed& p : placed_) {
    names.push_back("CdRom" + std::to_string(p.cdromNumber));
    names.push_back(std::string(1, p.letter) + ":");
  }
  return true;
}

std::uint32_t MachineOverlay::LogicalDrives() { return real_.LogicalDrives() | imageLetters_; }

std::uint32_t MachineOverlay::DriveType(const std::string& root) {
  if (OnImageLetter(root) && (root.size() == 2 || (root.size() == 3 && (root[2] == '\\' || root[2] == '/'))))
    return win::kDriveCdrom;
  return real_.DriveType(root);
}

bool MachineOverlay::DiskFree(const std::string& root, DiskFreeSpace& out) {
  if (OnImageLetter(root)) {
    // A CD-ROM volume: nothing free.
    out = DiskFreeSpace{1, 2048, 0, 0};
    return true;
  }
  return real_.DiskFree(root, out);
}

}  // namespace deck::emu
