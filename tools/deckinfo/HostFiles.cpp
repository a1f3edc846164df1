#include "tools/deckinfo/HostFiles.h"

#include <algorithm>

#include "tools/deckinfo/DeckInfo.h"

#ifdef _WIN32
#include "platform/win32/Win32System.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#endif

namespace deckinfo {

using namespace deck;

#ifdef _WIN32
HostFiles::HostFiles() : sys_(std::make_unique<Win32System>()) {}
#else
namespace {

// Not a Win32 code a real file call gives for a file; stands for "not a regular file".
constexpr std::uint32_t kNotRegularFile = win::kErrorNotSupported;

std::uint32_t ErrorOf(int e) {
  switch (e) {
    case ENOENT: return win::kErrorFileNotFound;
    case ENOTDIR: return win::kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return win::kErrorAccessDenied;
    case EEXIST: return win::kErrorFileExists;
    case ENOSPC: return win::kErrorDiskFull;
    default: return win::kErrorIoDevice;
  }
}

// Plain files by their own names: what loading an image and writing a result need.
class PosixFiles : public System {
 public:
  OpenResult OpenFile(const std::string& path, std::uint32_t access, std::uint32_t, std::uint32_t disposition,
                      std::uint32_t) override {
    int flags = O_CLOEXEC | O_NONBLOCK | ((access & win::kGenericWrite) ? O_RDWR : O_RDONLY);
    switch (disposition) {
      case win::kCreateNew: flags |= O_CREAT | O_EXCL; break;
      case win::kCreateAlways: flags |= O_CREAT | O_TRUNC; break;
      case win::kOpenAlways: flags |= O_CREAT; break;
      case win::kTruncateExisting: flags |= O_TRUNC; break;
      default: break;
    }
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused just below.
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return {kInvalidHandle, ErrorOf(errno)};
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      const bool folder = S_ISDIR(st.st_mode);
      ::close(fd);
      return {kInvalidHandle, folder ? win::kErrorAccessDenied : kNotRegularFile};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return {static_cast<Handle>(fd), 0};
  }
  bool Close(Handle h) override { return ::close(static_cast<int>(h)) == 0; }
  SysResult Read(Handle h, void* buffer, std::uint32_t size) override {
    std::uint32_t done = 0;
    while (done < size) {
      ssize_t n = ::read(static_cast<int>(h), static_cast<char*>(buffer) + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return {false, ErrorOf(errno), done};
      if (n == 0) break;
      done += static_cast<std::uint32_t>(n);
    }
    return {true, 0, done};
  }
  SysResult Write(Handle h, const void* data, std::uint32_t size) override {
    std::uint32_t done = 0;
    while (done < size) {
      ssize_t n = ::write(static_cast<int>(h), static_cast<const char*>(data) + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return {false, n < 0 ? ErrorOf(errno) : win::kErrorDiskFull, done};
      done += static_cast<std::uint32_t>(n);
    }
    return {true, 0, done};
  }
  SysResult Seek(Handle h, std::uint64_t offset) override {
    if (::lseek(static_cast<int>(h), static_cast<off_t>(offset), SEEK_SET) < 0) return {false, ErrorOf(errno), 0};
    return {true, 0, 0};
  }
  SysResult Flush(Handle h) override { return Done(::fsync(static_cast<int>(h)) == 0); }
  bool FileSize(Handle h, std::uint64_t& size, std::uint32_t& error) override {
    struct stat st;
    if (::fstat(static_cast<int>(h), &st) != 0) {
      error = ErrorOf(errno);
      return false;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
  }
  SysResult RemoveFile(const std::string& path) override { return Done(::unlink(path.c_str()) == 0); }
  SysResult RenameFile(const std::string& from, const std::string& to, bool replace) override {
    if (!replace && ::access(to.c_str(), F_OK) == 0) return {false, win::kErrorAlreadyExists, 0};
    return Done(::rename(from.c_str(), to.c_str()) == 0);
  }
  std::uint32_t FileAttributes(const std::string& path) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return win::kInvalidFileAttributes;
    return S_ISDIR(st.st_mode) ? win::kFileAttributeDirectory : win::kFileAttributeNormal;
  }

  SysResult IoControl(Handle, std::uint32_t, const void*, std::uint32_t, void*, std::uint32_t) override { return No(); }
  SysResult SetEnd(Handle) override { return No(); }
  SysResult MakeDirectory(const std::string&) override { return No(); }
  bool FindFiles(const std::string&, std::vector<FindEntry>&) override { return false; }
  bool DosDeviceNames(std::vector<std::string>&) override { return false; }
  std::uint32_t LogicalDrives() override { return 0; }
  std::uint32_t DriveType(const std::string&) override { return win::kDriveNoRootDir; }
  bool DiskFree(const std::string&, DiskFreeSpace&) override { return false; }
  VersionInfo Version() override { return {}; }
  std::uint32_t TickCount() override { return 0; }
  void SleepMs(std::uint32_t) override {}
  std::string ModulePath() override { return {}; }
  std::string CurrentDirectory() override { return {}; }
  bool ChangeDirectory(const std::string&) override { return false; }
  Handle NewEvent(bool, bool) override { return kInvalidHandle; }
  bool SignalEvent(Handle) override { return false; }
  bool ClearEvent(Handle) override { return false; }
  std::uint32_t WaitEvent(Handle, std::uint32_t) override { return win::kWaitFailed; }
  Handle OpenLibrary(const std::string&) override { return 0; }
  ProcAddress FindExport(Handle, const std::string&) override { return 0; }
  bool CloseLibrary(Handle) override { return false; }
  std::uint32_t CallExport(ProcAddress, CallConv, const std::uintptr_t*, std::size_t) override { return 0; }
  OpenResult RegOpen(RegRoot, const std::string&, bool, bool, bool) override { return {kInvalidHandle, win::kErrorFileNotFound}; }
  SysResult RegQuery(Handle, const std::string&, std::uint32_t&, void*, std::uint32_t) override { return No(); }
  SysResult RegSet(Handle, const std::string&, std::uint32_t, const void*, std::uint32_t) override { return No(); }
  bool RegClose(Handle) override { return false; }

 private:
  static SysResult No() { return {false, win::kErrorNotSupported, 0}; }
  static SysResult Done(bool ok) { return {ok, ok ? 0u : ErrorOf(errno), 0}; }
};

}  // namespace

HostFiles::HostFiles() : sys_(std::make_unique<PosixFiles>()) {}
#endif

HostFiles::~HostFiles() = default;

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
