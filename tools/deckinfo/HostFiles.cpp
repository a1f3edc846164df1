#include "tools/deckinfo/HostFiles.h"

#include <algorithm>

#include "tools/deckinfo/DeckInfo.h"

#ifdef _WIN32
#include "platform/win32/Win32System.h"
#else
#include "platform/native/PosixFiles.h"
#endif

namespace deckinfo {

using namespace deck;

#ifdef _WIN32
HostFiles::HostFiles() : sys_(std::make_unique<Win32System>()) {}
#else
HostFiles::HostFiles() : sys_(MakePosixFiles()) {}
#endif

HostFiles::~HostFiles() = default;

deck::NameCode HostNameCode() { return HostFiles().system().Names(); }

namespace {

std::string Why(std::uint32_t error) {
  switch (error) {
    case win::kErrorFileNotFound:
    case win::kErrorPathNotFound: return "no such file";
    case win::kErrorAccessDenied: return "access denied";
    case win::kErrorSharingViolation: return "in use by another program";
    case win::kErrorNotSupported: return "not a regular file";
    case win::kErrorDiskFull:
    case win::kErrorHandleDiskFull: return "the disk is full";
    default: return "error " + std::to_string(error);
  }
}

bool IsFolder(System& sys, const std::string& path) {
  const std::uint32_t attributes = sys.FileAttributes(path);
  return attributes != win::kInvalidFileAttributes && (attributes & win::kFileAttributeDirectory);
}

std::string OpenFailure(System& sys, const std::string& path, std::uint32_t error) {
  return "cannot open " + QuotedPath(path) + ": " + (IsFolder(sys, path) ? "it is a folder" : Why(error));
}

}  // namespace

std::vector<std::uint8_t> ReadHostFile(const std::string& path, std::uint64_t limit) {
  HostFiles files;
  System& sys = files.system();
  const OpenResult f = sys.OpenFile(path, win::kGenericRead, win::kFileShareRead | win::kFileShareWrite |
                                    win::kFileShareDelete, win::kOpenExisting, 0);
  if (!f.ok()) throw CommandError(OpenFailure(sys, path, f.error));
  struct Closer {
    System& sys;
    Handle h;
    ~Closer() { sys.Close(h); }
  } closer{sys, f.handle};
  std::uint64_t size = 0;
  std::uint32_t error = 0;
  // A device or pipe that slipped through has no size: refused rather than read forever.
  if (!sys.FileSize(f.handle, size, error)) throw CommandError("cannot read " + QuotedPath(path) + ": not a regular file");
  if (size > limit) {
    throw CommandError(QuotedPath(path) + " is too large (" + std::to_string(size) + " bytes; at most " +
                       std::to_string(limit) + ")");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto want = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    const SysResult r = sys.Read(f.handle, bytes.data() + done, want);
    if (!r) throw CommandError("cannot read " + QuotedPath(path) + ": " + Why(r.error));
    if (r.bytes == 0) break;  // shrunk while being read
    done += r.bytes;
  }
  bytes.resize(done);
  return bytes;
}

HostOutputFile::HostOutputFile(std::string path) : path_(std::move(path)), temporary_(path_ + ".part") {
  System& sys = files_.system();
  if (IsFolder(sys, path_)) {
    throw CommandError("cannot write " + QuotedPath(path_) + ": it is a folder");
  }
  const OpenResult f = sys.OpenFile(temporary_, win::kGenericWrite, 0, win::kCreateAlways, 0);
  if (!f.ok()) throw CommandError(OpenFailure(sys, temporary_, f.error));
  handle_ = f.handle;
}

HostOutputFile::~HostOutputFile() { Discard(); }

void HostOutputFile::Discard() {
  if (handle_ == kInvalidHandle) return;
  files_.system().Close(handle_);
  handle_ = kInvalidHandle;
  files_.system().RemoveFile(temporary_);
}

void HostOutputFile::Write(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(size, 1u << 20));
    const SysResult r = files_.system().Write(handle_, p, n);
    if (!r || r.bytes != n) {
      Discard();
      throw CommandError("cannot write " + QuotedPath(path_) + ": " + Why(r.ok ? win::kErrorDiskFull : r.error));
    }
    p += n;
    size -= n;
  }
}

void HostOutputFile::Commit() {
  System& sys = files_.system();
  const bool closed = sys.Close(handle_);
  handle_ = kInvalidHandle;
  const SysResult r = closed ? sys.RenameFile(temporary_, path_, true) : SysResult{false, win::kErrorIoDevice, 0};
  if (!r) {
    sys.RemoveFile(temporary_);
    throw CommandError("cannot write " + QuotedPath(path_) + ": " + Why(r.error));
  }
}

}  // namespace deckinfo
