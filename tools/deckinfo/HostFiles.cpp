#include "tools/deckinfo/HostFiles.h"

#ifdef _WIN32
#include "platform/win32/Win32System.h"

namespace deckinfo {
HostFiles::HostFiles() : sys_(std::make_unique<deck::Win32System>()) {}
HostFiles::~HostFiles() = default;
}  // namespace deckinfo

#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace deckinfo {
namespace {

using namespace deck;

std::uint32_t ErrorOf(int e) {
  switch (e) {
    case ENOENT: return win::kErrorFileNotFound;
    case EACCES: return win::kErrorAccessDenied;
    default: return win::kErrorIoDevice;
  }
}

// Reads host files by their own names; the image loader needs nothing more.
class ReadOnlyHost : public System {
 public:
  OpenResult OpenFile(const std::string& path, std::uint32_t access, std::uint32_t, std::uint32_t disposition,
                      std::uint32_t) override {
    if ((access & win::kGenericWrite) || disposition != win::kOpenExisting) return {kInvalidHandle, win::kErrorAccessDenied};
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {kInvalidHandle, ErrorOf(errno)};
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
  SysResult Seek(Handle h, std::uint64_t offset) override {
    if (::lseek(static_cast<int>(h), static_cast<off_t>(offset), SEEK_SET) < 0) return {false, ErrorOf(errno), 0};
    return {true, 0, 0};
  }
  bool FileSize(Handle h, std::uint64_t& size, std::uint32_t& error) override {
    struct stat st;
    if (::fstat(static_cast<int>(h), &st) != 0) {
      error = ErrorOf(errno);
      return false;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
  }
  std::uint32_t FileAttributes(const std::string& path) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return win::kInvalidFileAttributes;
    return S_ISDIR(st.st_mode) ? win::kFileAttributeDirectory : win::kFileAttributeNormal;
  }

  SysResult IoControl(Handle, std::uint32_t, const void*, std::uint32_t, void*, std::uint32_t) override { return No(); }
  SysResult Write(Handle, const void*, std::uint32_t) override { return No(); }
  SysResult SetEnd(Handle) override { return No(); }
  SysResult Flush(Handle) override { return No(); }
  SysResult RemoveFile(const std::string&) override { return No(); }
  SysResult RenameFile(const std::string&, const std::string&, bool) override { return No(); }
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
};

}  // namespace

HostFiles::HostFiles() : sys_(std::make_unique<ReadOnlyHost>()) {}
HostFiles::~HostFiles() = default;

}  // namespace deckinfo
#endif
