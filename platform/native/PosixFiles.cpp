#include "platform/native/PosixFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ErrorText.h"

namespace deck {

namespace {

// errno values and the Windows codes the seam speaks, both ways: the first row of a code
// is the errno its text is taken from.
struct ErrnoRow {
  int errnoValue;
  std::uint32_t code;
};
constexpr ErrnoRow kErrnoRows[] = {
    {ENOENT, win::kErrorFileNotFound},   {ENOENT, win::kErrorPathNotFound},   {ENOTDIR, win::kErrorPathNotFound},
    {EACCES, win::kErrorAccessDenied},   {EPERM, win::kErrorAccessDenied},     {EISDIR, win::kErrorAccessDenied},
    {EEXIST, win::kErrorFileExists},     {EEXIST, win::kErrorAlreadyExists},  {ENOSPC, win::kErrorDiskFull},
    {ENOSPC, win::kErrorHandleDiskFull}, {EDQUOT, win::kErrorDiskFull},       {EROFS, 19 /* write protect */},
    {ENAMETOOLONG, 206 /* filename exceeds range */}, {EMFILE, 4 /* too many open files */},
    {EBUSY, win::kErrorBusy},            {EXDEV, 17 /* not the same device */}, {EFBIG, 223 /* file too large */},
    {ELOOP, 1921 /* cannot resolve name */}, {ENOMEM, win::kErrorNotEnoughMemory},
    {EINVAL, win::kErrorInvalidParameter}, {EIO, win::kErrorIoDevice},
};

std::uint32_t ErrorOf(int e) {
  for (const ErrnoRow& r : kErrnoRows) {
    if (r.errnoValue == e) return r.code;
  }
  return win::kErrorIoDevice;
}

class PosixFiles : public Files {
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
      return {kInvalidHandle, folder ? win::kErrorAccessDenied : kErrorNotRegularFile};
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
  SysResult SetEnd(Handle h) override {
    const off_t at = ::lseek(static_cast<int>(h), 0, SEEK_CUR);
    return Done(at >= 0 && ::ftruncate(static_cast<int>(h), at) == 0);
  }
  // The data and what reading it back needs (its size), not the times: a save's two
  // flushes then cost what one plain flushed write costs, with the same order on disk.
  SysResult Flush(Handle h) override { return Done(::fdatasync(static_cast<int>(h)) == 0); }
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
    if (!replace) {
      // In one step where the file system can: a file appearing meanwhile is never replaced.
      if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {true, 0, 0};
      if (errno == EEXIST) return {false, win::kErrorAlreadyExists, 0};
      if (errno != EINVAL && errno != ENOSYS) return {false, ErrorOf(errno), 0};
      if (::access(to.c_str(), F_OK) == 0) return {false, win::kErrorAlreadyExists, 0};
    }
    return Done(::rename(from.c_str(), to.c_str()) == 0);
  }
  std::uint32_t FileAttributes(const std::string& path) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return win::kInvalidFileAttributes;
    return S_ISDIR(st.st_mode) ? win::kFileAttributeDirectory : win::kFileAttributeNormal;
  }
  // The kind by lstat: a symbolic link is a link, not whatever it names. The identity is
  // that of the file reached through it, the one a reader of the path reads.
  FileFacts Examine(const std::string& path) override {
    struct stat st;
    FileFacts f;
    if (::lstat(path.c_str(), &st) != 0) {
      // Nothing can stand under a name too long, nor be reached through a folder closed to
      // us: writing there fails with the system's own words for it.
      f.kind = errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG || errno == EACCES ? FileKind::Missing
                                                                                             : FileKind::Other;
      return f;
    }
    f.kind = S_ISREG(st.st_mode)    ? FileKind::Regular
             : S_ISDIR(st.st_mode)  ? FileKind::Folder
             : S_ISLNK(st.st_mode)  ? FileKind::Link
             : S_ISFIFO(st.st_mode) ? FileKind::Pipe
             : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? FileKind::Device
                                                          : FileKind::Other;
    if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) return f;
    f.identified = true;
    f.volume = static_cast<std::uint64_t>(st.st_dev);
    f.index = static_cast<std::uint64_t>(st.st_ino);
    return f;
  }

  SysResult MakeDirectory(const std::string&) override { return No(); }
  bool FindFiles(const std::string&, std::vector<FindEntry>&) override { return false; }
  NameCode Names() override { return NameCode::Utf8; }

 private:
  static SysResult No() { return {false, win::kErrorNotSupported, 0}; }
  static SysResult Done(bool ok) { return {ok, ok ? 0u : ErrorOf(errno), 0}; }
};

}  // namespace

std::string SystemErrorText(std::uint32_t error) {
  for (const ErrnoRow& r : kErrnoRows) {
    if (r.code == error) return std::strerror(r.errnoValue);
  }
  if (error == kErrorNotRegularFile) return "not a regular file";
  return "error " + std::to_string(error);
}

std::unique_ptr<Files> MakePosixFiles() { return std::make_unique<PosixFiles>(); }

}  // namespace deck
