#include "testmachine/EmulatedSystem.h"

#include <algorithm>
#include <cstring>

#include "platform/Cp932LeadByte.h"
#include "testmachine/TestMachineParts.h"

namespace deck::emu {

namespace {

constexpr std::uint64_t kClusterBytes = 4096;

// "C:\a\b" -> "C:\a"; "C:\a" -> "C:\"; "C:\" -> "".
std::string ParentOf(const std::string& folded) {
  std::size_t cut = LastSeparator(folded);
  if (cut == std::string::npos) return {};
  if (cut + 1 == folded.size()) return {};  // a root
  if (cut == 2) return folded.substr(0, 3);
  return folded.substr(0, cut);
}

bool IsRoot(const std::string& folded) { return folded.size() == 3 && folded[1] == ':' && folded[2] == '\\'; }

}  // namespace

bool WildcardMatch(const std::string& pattern, const std::string& name) {
  std::string p = FoldPath(pattern), n = FoldPath(name);
  if (p == "*.*") return true;
  // Iterative '*' backtracking; double-byte characters compare as byte pairs.
  std::size_t pi = 0, ni = 0, starP = std::string::npos, starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starN = ni;
    } else if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
      bool dbcs = IsCp932LeadByte(static_cast<unsigned char>(n[ni])) && ni + 1 < n.size();
      if (p[pi] == '?' || !dbcs) {
        ++pi;
        ni += (p[pi - 1] == '?' && dbcs) ? 2 : 1;
      } else if (pi + 1 < p.size() && p[pi + 1] == n[ni + 1]) {
        pi += 2;
        ni += 2;
      } else if (starP != std::string::npos) {
        pi = starP + 1;
        ni = ++starN;
      } else {
        return false;
      }
    } else if (starP != std::string::npos) {
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && (p[pi] == '*' || (p[pi] == '.' && pi + 1 < p.size() && p[pi + 1] == '*'))) ++pi;
  return pi == p.size();
}

struct EmulatedSystem::Node {
  std::string name;  // as created, for FindFiles
  bool directory = false;
  std::vector<std::uint8_t> data;
  std::uint32_t attributes = win::kFileAttributeNormal;
  int openCount = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> opens;  // (access, share) of each opener
  bool deletePending = false;
};

struct EmulatedSystem::OpenFileState {
  std::string key;
  std::uint32_t access = 0, share = 0;
  std::uint64_t position = 0;
  bool deleteOnClose = false;
};

struct EmulatedSystem::EventState {
  bool manualReset = false;
  bool signalled = false;
};

struct EmulatedSystem::HandleObject {
  enum class Kind { File, Device, Event, Library } kind;
  OpenFileState file;
  std::shared_ptr<DeviceFile> device;  // shared: a call in progress keeps it alive past Close
  EventState event;
  std::vector<LibraryExport> exports;
};

namespace {
struct HostOf : MachineHost {
  EmulatedSystem& sys;
  Clock& c;
  HostOf(EmulatedSystem& s, Clock& cl) : sys(s), c(cl) {}
  bool SignalEvent(Handle h) override { return sys.SignalEvent(h); }
  std::string CurrentDirectory() override { return sys.CurrentDirectory(); }
  std::string ModulePath() override { return sys.ModulePath(); }
  bool DiskBytes(char letter, std::uint64_t& freeBytes, std::uint64_t& totalBytes) override {
    const FixedDiskDesc* d = sys.machine().Disk(letter);
    if (!d) return false;
    freeBytes = sys.FreeSpace(letter);
    totalBytes = std::max(d->totalBytes, freeBytes);
    return true;
  }
  Clock& clock() override { return c; }
};
}  // namespace

EmulatedSystem::EmulatedSystem(Clock& clock, MachineDescription machine)
    : clock_(clock), host_(std::make_unique<HostOf>(*this, clock)) {
  for (const FixedDiskDesc& d : machine.disks) {
    std::string root = FoldPath(std::string(1, d.letter) + ":\\");
    auto n = std::make_unique<Node>();
    n->name = root;
    n->directory = true;
    n->attributes = win::kFileAttributeDirectory;
    nodes_[root] = std::move(n);
    freeBytes_[root[0]] = d.freeBytes;
  }
  machine_ = std::make_unique<Machine>(std::move(machine), *host_, &TestMachineExtras());
}

EmulatedSystem::~EmulatedSystem() {
  handles_.clear();
  machine_.reset();
}

// --- Set-up -----------------------------------------------------------------------------

void EmulatedSystem::ArmFileFaults(const FileFaults& f) {
  Lock g(lock_);
  faults_ = f;
  faultWrites_ = 0;
  faultBytes_ = 0;
}

void EmulatedSystem::SetFreeSpace(char letter, std::uint64_t freeBytes) {
  Lock g(lock_);
  freeBytes_[FoldPath(std::string(1, letter))[0]] = freeBytes;
}

std::uint64_t EmulatedSystem::FreeSpace(char letter) const {
  Lock g(lock_);
  auto it = freeBytes_.find(FoldPath(std::string(1, letter))[0]);
  return it == freeBytes_.end() ? 0 : it->second;
}

void EmulatedSystem::PutFile(const std::string& path, const std::string& bytes) {
  PutFile(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

void EmulatedSystem::PutFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  Lock g(lock_);
  std::string key = FoldPath(path);
  // Make the folders on the way.
  std::vector<std::string> missing;
  for (std::string p = ParentOf(key); !p.empty() && !Lookup(p); p = ParentOf(p)) missing.push_back(p);
  std::string original = path;
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    auto n = std::make_unique<Node>();
    n->directory = true;
    n->attributes = win::kFileAttributeDirectory;
    n->name = it->substr(LastSeparator(*it) + 1);
    if (IsRoot(*it)) n->name = *it;
    nodes_[*it] = std::move(n);
  }
  auto& slot = nodes_[key];
  if (!slot) slot = std::make_unique<Node>();
  slot->name = original.substr(LastSeparator(original) + 1);
  slot->directory = false;
  slot->attributes = win::kFileAttributeNormal;
  slot->data = bytes;
}

void EmulatedSystem::RemoveFolder(const std::string& path) {
  Lock g(lock_);
  const std::string key = FoldPath(path);
  std::vector<std::string> gone;
  for (const auto& [k, n] : nodes_)
    if (k == key || k.rfind(key + "\\", 0) == 0) gone.push_back(k);
  for (const std::string& k : gone) DropNode(k);
}

std::optional<std::vector<std::uint8_t>> EmulatedSystem::FileBytes(const std::string& path) const {
  Lock g(lock_);
  Node* n = Lookup(FoldPath(path));
  if (!n || n->directory) return std::nullopt;
  return n->data;
}

void EmulatedSystem::SetReadOnly(const std::string& path, bool readOnly) {
  Lock g(lock_);
  Node* n = Lookup(FoldPath(path));
  if (n && !n->directory) n->attributes = readOnly ? win::kFileAttributeReadOnly : win::kFileAttributeNormal;
}

bool EmulatedSystem::Exists(const std::string& path) const {
  Lock g(lock_);
  return Lookup(FoldPath(path)) != nullptr;
}

std::size_t EmulatedSystem::OpenHandleCount() const {
  Lock g(lock_);
  return handles_.size() + registry_.OpenKeyCount();
}

// --- Handles ----------------------------------------------------------------------------

EmulatedSystem::HandleObject* EmulatedSystem::Find(Handle h) {
  auto it = handles_.find(h);
  return it == handles_.end() ? nullptr : it->second.get();
}

Handle EmulatedSystem::NewHandle(std::unique_ptr<HandleObject> obj) {
  Handle h = nextHandle_;
  nextHandle_ += 4;  // handle values are multiples of 4, as the platform's
  handles_[h] = std::move(obj);
  return h;
}

EmulatedSystem::Node* EmulatedSystem::Lookup(const std::string& key) const {
  auto it = nodes_.find(key);
  return it == nodes_.end() ? nullptr : it->second.get();
}

std::uint32_t EmulatedSystem::CheckParent(const std::string& key) const {
  std::string parent = ParentOf(key);
  if (parent.empty()) return win::kErrorPathNotFound;
  Node* p = Lookup(parent);
  if (!p || !p->directory) return win::kErrorPathNotFound;
  return 0;
}

bool EmulatedSystem::SharingAllows(const Node& n, std::uint32_t access, std::uint32_t share) const {
  bool wantRead = access & win::kGenericRead, wantWrite = access & win::kGenericWrite;
  for (auto [a, s] : n.opens) {
    if (wantRead && !(s & win::kFileShareRead)) return false;
    if (wantWrite && !(s & win::kFileShareWrite)) return false;
    if ((a & win::kGenericRead) && !(share & win::kFileShareRead)) return false;
    if ((a & win::kGenericWrite) && !(share & win::kFileShareWrite)) return false;
  }
  return true;
}

bool EmulatedSystem::Openers(const Node& n) const { return !n.opens.empty(); }

bool EmulatedSystem::SharesDelete(const Node& n) const {
  for (auto [a, s] : n.opens)
    if (!(s & win::kFileShareDelete)) return false;
  return true;
}

std::uint64_t& EmulatedSystem::DiskOf(const std::string& key) { return freeBytes_[key.empty() ? 'C' : key[0]]; }

// Grows a file to newEnd, taking the space from its disk.
std::uint32_t EmulatedSystem::Grow(OpenFileState& f, std::uint64_t newEnd) {
  Node* n = Lookup(f.key);
  if (newEnd <= n->data.size()) return 0;
  auto clusters = [](std::uint64_t b) { return (b + kClusterBytes - 1) / kClusterBytes; };
  std::uint64_t need = (clusters(newEnd) - clusters(n->data.size())) * kClusterBytes;
  std::uint64_t& free = DiskOf(f.key);
  if (need > free) return win::kErrorDiskFull;
  free -= need;
  n->data.resize(newEnd);
  return 0;
}

void EmulatedSystem::DropNode(const std::string& key) {
  Node* n = Lookup(key);
  if (!n) return;
  if (!n->directory) {
    auto clusters = (n->data.size() + kClusterBytes - 1) / kClusterBytes;
    DiskOf(key) += clusters * kClusterBytes;
  }
  nodes_.erase(key);
}

// --- Files ------------------------------------------------------------------------------

OpenResult EmulatedSystem::OpenFile(const std::string& path, std::uint32_t access, std::uint32_t share,
                                    std::uint32_t disposition, std::uint32_t flags) {
  if (path.rfind("\\\\.\\", 0) == 0) {
    // Opening a device may talk to drives: outside the system's lock, like every device call.
    std::uint32_t error = win::kErrorFileNotFound;
    auto dev = machine_->OpenDevice(path.substr(4), access, share, disposition, flags, error);
    if (!dev) return OpenResult{kInvalidHandle, error};
    Lock g(lock_);
    auto obj = std::make_unique<HandleObject>();
    obj->kind = HandleObject::Kind::Device;
    obj->device = std::move(dev);
    return OpenResult{NewHandle(std::move(obj)), 0};
  }
  Lock g(lock_);
  std::string key = FoldPath(path);
  if (key.size() < 3 || key[1] != ':' || key[2] != '\\') return OpenResult{kInvalidHandle, win::kErrorPathNotFound};
  if (std::uint32_t e = CheckParent(key)) return OpenResult{kInvalidHandle, e};
  Node* n = Lookup(key);
  if (n && n->directory) return OpenResult{kInvalidHandle, win::kErrorAccessDenied};
  if (n && n->deletePending) return OpenResult{kInvalidHandle, win::kErrorAccessDenied};
  if (n && (n->attributes & win::kFileAttributeReadOnly) && (access & win::kGenericWrite || disposition == win::kCreateAlways))
    return OpenResult{kInvalidHandle, win::kErrorAccessDenied};
  std::uint32_t reportError = 0;
  bool truncate = false;
  switch (disposition) {
    case win::kCreateNew:
      if (n) return OpenResult{kInvalidHandle, win::kErrorFileExists};
      break;
    case win::kCreateAlways:
      if (n) reportError = win::kErrorAlreadyExists, truncate = true;
      break;
    case win::kOpenExisting:
      if (!n) return OpenResult{kInvalidHandle, win::kErrorFileNotFound};
      break;
    case win::kOpenAlways:
      if (n) reportError = win::kErrorAlreadyExists;
      break;
    case win::kTruncateExisting:
      if (!n) return OpenResult{kInvalidHandle, win::kErrorFileNotFound};
      if (!(access & win::kGenericWrite)) return OpenResult{kInvalidHandle, win::kErrorInvalidParameter};
      truncate = true;
      break;
    default:
      return OpenResult{kInvalidHandle, win::kErrorInvalidParameter};
  }
  if (n && !SharingAllows(*n, access, share)) return OpenResult{kInvalidHandle, win::kErrorSharingViolation};
  if (!n) {
    auto fresh = std::make_unique<Node>();
    fresh->name = path.substr(LastSeparator(path) + 1);
    n = fresh.get();
    nodes_[key] = std::move(fresh);
  }
  if (truncate) {
    DiskOf(key) += (n->data.size() + kClusterBytes - 1) / kClusterBytes * kClusterBytes;
    n->data.clear();
  }
  n->opens.emplace_back(access, share);
  auto obj = std::make_unique<HandleObject>();
  obj->kind = HandleObject::Kind::File;
  obj->file = OpenFileState{key, access, share, 0, (flags & win::kFileFlagDeleteOnClose) != 0};
  return OpenResult{NewHandle(std::move(obj)), reportError};
}

bool EmulatedSystem::Close(Handle h) {
  std::unique_ptr<HandleObject> obj;
  {
    Lock g(lock_);
    auto it = handles_.find(h);
    if (it == handles_.end() || it->second->kind == HandleObject::Kind::Library)
      return false;
    obj = std::move(it->second);
    handles_.erase(it);
    if (obj->kind == HandleObject::Kind::File) {
      Node* n = Lookup(obj->file.key);
      if (n) {
        auto& o = n->opens;
        auto pos = std::find(o.begin(), o.end(), std::make_pair(obj->file.access, obj->file.share));
        if (pos != o.end()) o.erase(pos);
        if (obj->file.deleteOnClose) n->deletePending = true;
        if (o.empty() && n->deletePending) DropNode(obj->file.key);
      }
    }
  }
  return true;  // device objects are destroyed outside the lock
}

SysResult EmulatedSystem::IoControl(Handle h, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                                    std::uint32_t outSize) {
  std::shared_ptr<DeviceFile> dev;
  {
    Lock g(lock_);
    HandleObject* o = Find(h);
    if (!o) return SysResult{false, win::kErrorInvalidHandle, 0};
    if (o->kind != HandleObject::Kind::Device) return SysResult{false, win::kErrorInvalidFunction, 0};
    dev = o->device;
  }
  // Outside the lock: a device may take a while and calls back into the system (events).
  return dev->IoControl(code, in, inSize, out, outSize);
}

EmulatedSystem::HandleObject* EmulatedSystem::OpenFileObject(Handle h, std::uint32_t access,
                                                              std::uint32_t& error) {
  HandleObject* o = Find(h);
  if (!o) error = win::kErrorInvalidHandle;
  else if (o->kind != HandleObject::Kind::File) error = win::kErrorInvalidFunction;
  else if ((o->file.access & access) != access) error = win::kErrorAccessDenied;
  else return o;
  return nullptr;
}

SysResult EmulatedSystem::Read(Handle h, void* buffer, std::uint32_t size) {
  Lock g(lock_);
  std::uint32_t error = 0;
  HandleObject* o = OpenFileObject(h, win::kGenericRead, error);
  if (!o) return SysResult{false, error, 0};
  Node* n = Lookup(o->file.key);
  std::uint64_t pos = o->file.position;
  std::uint32_t got = pos >= n->data.size() ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(size, n->data.size() - pos));
  if (got) std::memcpy(buffer, n->data.data() + pos, got);
  o->file.position += got;
  return SysResult{true, 0, got};
}

SysResult EmulatedSystem::Write(Handle h, const void* data, std::uint32_t size) {
  Lock g(lock_);
  std::uint32_t error = 0;
  HandleObject* o = OpenFileObject(h, win::kGenericWrite, error);
  if (!o) return SysResult{false, error, 0};
  ++writeCalls_;
  ++faultWrites_;
  if (faults_.failWriteNumber != 0 && faultWrites_ == faults_.failWriteNumber)
    return SysResult{false, faults_.writeError, 0};
  if (faultBytes_ + size > faults_.failWritesAfterBytes) {
    faultBytes_ = faults_.failWritesAfterBytes;  // every later write fails as well
    return SysResult{false, faults_.writeError, 0};
  }
  std::uint64_t end = o->file.position + size;
  if (std::uint32_t e = Grow(o->file, end)) return SysResult{false, e, 0};
  Node* n = Lookup(o->file.key);
  if (size) std::memcpy(n->data.data() + o->file.position, data, size);
  o->file.position = end;
  faultBytes_ += size;
  return SysResult{true, 0, size};
}

SysResult EmulatedSystem::Seek(Handle h, std::uint64_t offset) {
  Lock g(lock_);
  std::uint32_t error = 0;
  HandleObject* o = OpenFileObject(h, 0, error);
  if (!o) return SysResult{false, error, 0};
  if (offset >= (1ull << 63)) return SysResult{false, win::kErrorInvalidParameter, 0};
  o->file.position = offset;
  return SysResult{true, 0, 0};
}

SysResult EmulatedSystem::SetEnd(Handle h) {
  Lock g(lock_);
  std::uint32_t error = 0;
  HandleObject* o = OpenFileObject(h, win::kGenericWrite, error);
  if (!o) return SysResult{false, error, 0};
  Node* n = Lookup(o->file.key);
  std::uint64_t end = o->file.position;
  if (end > n->data.size()) {
    if (std::uint32_t e = Grow(o->file, end)) return SysResult{false, e, 0};
  } else {
    auto clusters = [](std::uint64_t b) { return (b + kClusterBytes - 1) / kClusterBytes; };
    DiskOf(o->file.key) += (clusters(n->data.size()) - clusters(end)) * kClusterBytes;
    n->data.resize(end);
  }
  return SysResult{true, 0, 0};
}

SysResult EmulatedSystem::Flush(Handle h) {
  Lock g(lock_);
  HandleObject* o = Find(h);
  if (!o) return SysResult{false, win::kErrorInvalidHandle, 0};
  if (o->kind == HandleObject::Kind::File && !(o->file.access & win::kGenericWrite))
    return SysResult{false, win::kErrorAccessDenied, 0};
  if (faults_.failFlush) return SysResult{false, faults_.flushError, 0};
  return SysResult{true, 0, 0};
}

bool EmulatedSystem::FileSize(Handle h, std::uint64_t& size, std::uint32_t& error) {
  Lock g(lock_);
  HandleObject* o = Find(h);
  if (!o || o->kind != HandleObject::Kind::File) {
    error = win::kErrorInvalidHandle;
    return false;
  }
  size = Lookup(o->file.key)->data.size();
  error = 0;
  return true;
}

SysResult EmulatedSystem::RemoveFile(const std::string& path) {
  Lock g(lock_);
  std::string key = FoldPath(path);
  if (std::uint32_t e = CheckParent(key)) return SysResult{false, e, 0};
  Node* n = Lookup(key);
  if (!n) return SysResult{false, win::kErrorFileNotFound, 0};
  if (n->directory || (n->attributes & win::kFileAttributeReadOnly)) return SysResult{false, win::kErrorAccessDenied, 0};
  if (Openers(*n)) {
    if (!SharesDelete(*n)) return SysResult{false, win::kErrorSharingViolation, 0};
    n->deletePending = true;  // gone when the last handle closes
    return SysResult{true, 0, 0};
  }
  DropNode(key);
  return SysResult{true, 0, 0};
}

SysResult EmulatedSystem::RenameFile(const std::string& from, const std::string& to, bool replace) {
  Lock g(lock_);
  std::string src = FoldPath(from), dst = FoldPath(to);
  if (std::uint32_t e = CheckParent(src)) return SysResult{false, e, 0};
  Node* s = Lookup(src);
  if (!s) return SysResult{false, win::kErrorFileNotFound, 0};
  if (std::uint32_t e = CheckParent(dst)) return SysResult{false, e, 0};
  if (faults_.failRename) return SysResult{false, faults_.renameError, 0};
  if (Openers(*s) && !SharesDelete(*s)) return SysResult{false, win::kErrorSharingViolation, 0};
  if (src == dst) {
    s->name = to.substr(LastSeparator(to) + 1);
    return SysResult{true, 0, 0};
  }
  if (Node* d = Lookup(dst)) {
    if (!replace) return SysResult{false, win::kErrorAlreadyExists, 0};
    if (d->directory || s->directory || (d->attributes & win::kFileAttributeReadOnly))
      return SysResult{false, win::kErrorAccessDenied, 0};
    if (Openers(*d)) return SysResult{false, win::kErrorAccessDenied, 0};
    DropNode(dst);
  }
  if (s->directory && dst.rfind(src + "\\", 0) == 0) return SysResult{false, win::kErrorAccessDenied, 0};
  // Moves the node and, for a folder, everything below it.
  std::vector<std::pair<std::string, std::unique_ptr<Node>>> moved;
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    if (it->first == src || (s->directory && it->first.rfind(src + "\\", 0) == 0)) {
      moved.emplace_back(dst + it->first.substr(src.size()), std::move(it->second));
      it = nodes_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& [k, n] : moved) nodes_[k] = std::move(n);
  nodes_[dst]->name = to.substr(LastSeparator(to) + 1);
  for (auto& [h, o] : handles_)
    if (o->kind == HandleObject::Kind::File && o->file.key.rfind(src, 0) == 0)
      o->file.key = dst + o->file.key.substr(src.size());
  return SysResult{true, 0, 0};
}

SysResult EmulatedSystem::MakeDirectory(const std::string& path) {
  Lock g(lock_);
  std::string key = FoldPath(path);
  if (Lookup(key)) return SysResult{false, win::kErrorAlreadyExists, 0};
  if (std::uint32_t e = CheckParent(key)) return SysResult{false, e, 0};
  auto n = std::make_unique<Node>();
  n->directory = true;
  n->attributes = win::kFileAttributeDirectory;
  std::string trimmed = path;
  while (trimmed.size() > 1 && (trimmed.back() == '\\' || trimmed.back() == '/') &&
         LastSeparator(trimmed) == trimmed.size() - 1)
    trimmed.pop_back();
  n->name = trimmed.substr(LastSeparator(trimmed) + 1);
  nodes_[key] = std::move(n);
  return SysResult{true, 0, 0};
}

std::uint32_t EmulatedSystem::FileAttributes(const std::string& path) {
  Lock g(lock_);
  Node* n = Lookup(FoldPath(path));
  return n ? n->attributes : win::kInvalidFileAttributes;
}

bool EmulatedSystem::FindFiles(const std::string& pattern, std::vector<FindEntry>& out) {
  Lock g(lock_);
  out.clear();
  std::size_t cut = LastSeparator(pattern);
  if (cut == std::string::npos) return false;
  std::string dir = FoldPath(pattern.substr(0, cut + 1));
  std::string mask = pattern.substr(cut + 1);
  Node* d = Lookup(dir);
  if (!d || !d->directory) return false;
  if (!IsRoot(dir)) {
    for (const char* dot : {".", ".."})
      if (WildcardMatch(mask, dot)) out.push_back(FindEntry{dot, win::kFileAttributeDirectory, 0});
  }
  std::string prefix = IsRoot(dir) ? dir : dir + "\\";
  for (auto it = nodes_.lower_bound(prefix); it != nodes_.end() && it->first.rfind(prefix, 0) == 0; ++it) {
    if (it->first == dir || LastSeparator(it->first) != prefix.size() - 1) continue;
    if (!WildcardMatch(mask, it->second->name)) continue;
    out.push_back(FindEntry{it->second->name, it->second->attributes, it->second->data.size()});
  }
  return true;  // like FindFirstFile failing with "file not found": nothing matched
}

// --- Drives -----------------------------------------------------------------------------

bool EmulatedSystem::DosDeviceNames(std::vector<std::string>& names) {
  Lock g(lock_);
  names = machine_->DosDeviceNames();
  return machine_->description().family == Family::Nt;  // the 95/98 family has no such call
}

std::uint32_t EmulatedSystem::LogicalDrives() {
  Lock g(lock_);
  return machine_->LogicalDrives();
}

std::uint32_t EmulatedSystem::DriveType(const std::string& root) {
  Lock g(lock_);
  std::string f = FoldPath(root);
  if (f.size() != 3 || f[1] != ':' || f[0] < 'A' || f[0] > 'Z') return win::kDriveNoRootDir;
  return machine_->DriveType(f[0]);
}

bool EmulatedSystem::DiskFree(const std::string& root, DiskFreeSpace& out) {
  Lock g(lock_);
  std::string f = FoldPath(root);
  if (f.size() != 3 || f[1] != ':') return false;
  const FixedDiskDesc* d = machine_->Disk(f[0]);
  if (!d) {
    if (machine_->TargetOfLetter(f[0]) < 0) return false;
    out = DiskFreeSpace{1, 2048, 0, 0};  // a CD-ROM volume: nothing free
    return true;
  }
  // GetDiskFreeSpace caps its counts at 2 GB worth of clusters, as on the 95/98 family.
  constexpr std::uint64_t kCap = 0x7FFFFFFFull;
  std::uint64_t free = freeBytes_[f[0]];
  std::uint64_t total = std::max(d->totalBytes, free);
  out.bytesPerSector = 512;
  out.sectorsPerCluster = kClusterBytes / 512;
  out.freeClusters = static_cast<std::uint32_t>(std::min(free, kCap) / kClusterBytes);
  out.totalClusters = static_cast<std::uint32_t>(std::min(total, kCap) / kClusterBytes);
  return true;
}

// --- Process ----------------------------------------------------------------------------

VersionInfo EmulatedSystem::Version() { return machine_->description().version; }
std::uint32_t EmulatedSystem::TickCount() { return clock_.NowMs(); }
void EmulatedSystem::SleepMs(std::uint32_t ms) { clock_.SleepMs(ms); }

std::string EmulatedSystem::CurrentDirectory() {
  Lock g(lock_);
  return currentDirectory_;
}

bool EmulatedSystem::ChangeDirectory(const std::string& path) {
  Lock g(lock_);
  Node* n = Lookup(FoldPath(path));
  if (!n || !n->directory) return false;
  currentDirectory_ = path;
  if (currentDirectory_.size() > 3 && (currentDirectory_.back() == '\\') &&
      LastSeparator(currentDirectory_) == currentDirectory_.size() - 1)
    currentDirectory_.pop_back();
  return true;
}

// --- Events -----------------------------------------------------------------------------

Handle EmulatedSystem::NewEvent(bool manualReset, bool initialState) {
  Lock g(lock_);
  auto obj = std::make_unique<HandleObject>();
  obj->kind = HandleObject::Kind::Event;
  obj->event = EventState{manualReset, initialState};
  return NewHandle(std::move(obj));
}

bool EmulatedSystem::SignalEvent(Handle h) {
  Lock g(lock_);
  HandleObject* o = Find(h);
  if (!o || o->kind != HandleObject::Kind::Event) return false;
  o->event.signalled = true;
  return true;
}

bool EmulatedSystem::ClearEvent(Handle h) {
  Lock g(lock_);
  HandleObject* o = Find(h);
  if (!o || o->kind != HandleObject::Kind::Event) return false;
  o->event.signalled = false;
  return true;
}

std::uint32_t EmulatedSystem::WaitEvent(Handle h, std::uint32_t ms) {
  {
    Lock g(lock_);
    HandleObject* o = Find(h);
    if (!o || o->kind != HandleObject::Kind::Event) return win::kWaitFailed;
  }
  machine_->CompletePending(h);
  Lock g(lock_);
  HandleObject* o = Find(h);
  if (!o) return win::kWaitFailed;
  if (o->event.signalled) {
    if (!o->event.manualReset) o->event.signalled = false;
    return win::kWaitObject0;
  }
  // Nothing on the machine will signal it any more: the wait runs out (an endless wait
  // returns at once rather than hang the test).
  clock_.SleepMs(ms == win::kInfinite ? 0 : ms);
  return win::kWaitTimeout;
}

// --- Libraries --------------------------------------------------------------------------

Handle EmulatedSystem::OpenLibrary(const std::string& name) {
  Lock g(lock_);
  std::vector<LibraryExport> exports;
  if (!machine_->LoadLibrary(name, exports)) return 0;
  auto obj = std::make_unique<HandleObject>();
  obj->kind = HandleObject::Kind::Library;
  obj->exports = std::move(exports);
  return NewHandle(std::move(obj));
}

ProcAddress EmulatedSystem::FindExport(Handle lib, const std::string& name) {
  Lock g(lock_);
  HandleObject* o = Find(lib);
  if (!o || o->kind != HandleObject::Kind::Library) return 0;
  for (std::size_t i = 0; i < o->exports.size(); ++i)
    if (o->exports[i].name == name) return (lib << 12) | (i + 1);  // library handle and export index
  return 0;
}

bool EmulatedSystem::CloseLibrary(Handle lib) {
  Lock g(lock_);
  auto it = handles_.find(lib);
  if (it == handles_.end() || it->second->kind != HandleObject::Kind::Library) return false;
  handles_.erase(it);
  return true;
}

std::uint32_t EmulatedSystem::CallExport(ProcAddress proc, CallConv conv, const std::uintptr_t* args,
                                         std::size_t count) {
  std::function<std::uint32_t(const std::uintptr_t*)> fn;
  {
    Lock g(lock_);
    HandleObject* o = Find(proc >> 12);
    std::size_t index = proc & 0xFFF;
    if (!o || o->kind != HandleObject::Kind::Library || index == 0 || index > o->exports.size()) return 0;
    const LibraryExport& e = o->exports[index - 1];
    if (e.conv != conv || e.argCount != count) return 0xDEADu;
    fn = e.call;
  }
  std::vector<std::uintptr_t> a(args, args + count);
  a.resize(std::max<std::size_t>(a.size(), 1));
  return fn(a.data());
}

}  // namespace deck::emu
