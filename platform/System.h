#pragma once
// The one seam between the player and the operating system, by role: files (and the
// device files' control calls), the machine's drives, the process, timing, events,
// dynamic libraries, the registry and the sound device (platform/SoundOutput.h). A user
// takes the role it uses, or several as Roles<...> (platform/Roles.h); System is all of
// them, as the real machine and the emulated one provide them. Win32System passes each
// call to the Win32 API unchanged; the emulated machine serves the same calls from
// virtual drives. No logic lives here: byte layouts of request blocks are built above.
//
// Texts (registry keys and values, library exports) are code page 932 byte strings; the
// Win32 side hands them to the API in the machine's text form (wide, converted, on the NT
// family; the bytes as they are on 95/98/Me). File names are in the code their side says
// (Files::Names()): UTF-8 on the NT family and the host, code page 932 bytes on 95/98/Me
// and the emulated machine.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/FileNames.h"
#include "platform/SoundOutput.h"

namespace deck {

using Handle = std::uintptr_t;
inline constexpr Handle kInvalidHandle = ~Handle{0};  // INVALID_HANDLE_VALUE

// Win32 constants the callers pass through unchanged (values as the platform defines them).
namespace win {
inline constexpr std::uint32_t kGenericRead = 0x80000000u;
inline constexpr std::uint32_t kGenericWrite = 0x40000000u;
inline constexpr std::uint32_t kFileShareRead = 1, kFileShareWrite = 2, kFileShareDelete = 4;
inline constexpr std::uint32_t kCreateNew = 1, kCreateAlways = 2, kOpenExisting = 3,
                               kOpenAlways = 4, kTruncateExisting = 5;
inline constexpr std::uint32_t kFileFlagDeleteOnClose = 0x04000000u;
inline constexpr std::uint32_t kFileAttributeNormal = 0x80;
inline constexpr std::uint32_t kFileAttributeReadOnly = 0x01;
inline constexpr std::uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;
inline constexpr std::uint32_t kFileAttributeDirectory = 0x10;

inline constexpr std::uint32_t kErrorSuccess = 0;
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidHandle = 6;
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrorBadLength = 24;
inline constexpr std::uint32_t kErrorNotReady = 21;
inline constexpr std::uint32_t kErrorWriteProtect = 19;
inline constexpr std::uint32_t kErrorSharingViolation = 32;
inline constexpr std::uint32_t kErrorLockViolation = 33;
inline constexpr std::uint32_t kErrorHandleDiskFull = 39;
inline constexpr std::uint32_t kErrorNotSupported = 50;
inline constexpr std::uint32_t kErrorFileExists = 80;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorDiskFull = 112;
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122;
inline constexpr std::uint32_t kErrorAlreadyExists = 183;
inline constexpr std::uint32_t kErrorFileTooLarge = 223;
inline constexpr std::uint32_t kErrorMoreData = 234;
inline constexpr std::uint32_t kErrorNoMoreItems = 259;
inline constexpr std::uint32_t kErrorIoDevice = 1117;
inline constexpr std::uint32_t kErrorInvalidFunction = 1;
inline constexpr std::uint32_t kErrorBusy = 170;
inline constexpr std::uint32_t kErrorMediaChanged = 1110;
inline constexpr std::uint32_t kErrorNoMediaInDrive = 1112;
inline constexpr std::uint32_t kErrorUnrecognizedMedia = 1785;
inline constexpr std::uint32_t kErrorVerifyRequired = 0x80000016u;  // STATUS_VERIFY_REQUIRED as Win32 sees it
inline constexpr std::uint32_t kErrorNoSystemResources = 1450;
inline constexpr std::uint32_t kErrorTimeout = 1460;
inline constexpr std::uint32_t kErrorSemTimeout = 121;

inline constexpr std::uint32_t kDriveUnknown = 0, kDriveNoRootDir = 1, kDriveRemovable = 2,
                               kDriveFixed = 3, kDriveRemote = 4, kDriveCdrom = 5, kDriveRamdisk = 6;

inline constexpr std::uint32_t kWaitObject0 = 0, kWaitTimeout = 0x102, kWaitFailed = 0xFFFFFFFFu;
inline constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

inline constexpr std::uint32_t kPlatformWin32s = 0, kPlatformWindows = 1, kPlatformNt = 2;

inline constexpr std::uint32_t kRegSz = 1, kRegBinary = 3, kRegDword = 4;
}  // namespace win

// A call that fails carries the error code the platform's GetLastError would give.
struct SysResult {
  bool ok = false;
  std::uint32_t error = 0;
  std::uint32_t bytes = 0;  // bytes returned or transferred
  explicit operator bool() const { return ok; }
};

struct OpenResult {
  Handle handle = kInvalidHandle;
  std::uint32_t error = 0;
  bool ok() const { return handle != kInvalidHandle; }
};

struct VersionInfo {
  std::uint32_t major = 0, minor = 0, build = 0, platformId = 0;
};

struct DiskFreeSpace {
  std::uint32_t sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
};

// What a path names. Only a regular file is ever read as data or written over; the rest
// (a folder, a symbolic link, a device such as NUL or /dev/null, a pipe) is refused by name.
enum class FileKind : std::uint8_t { Missing, Regular, Folder, Link, Device, Pipe, Other };

struct FileFacts {
  FileKind kind = FileKind::Missing;
  // With identified, volume and index name the file itself, whatever path reaches it
  // (device and inode; on Windows the volume serial number and the file index).
  bool identified = false;
  std::uint64_t volume = 0, index = 0;
};

// Registry roots, as the platform names them.
enum class RegRoot : std::uint32_t { ClassesRoot, CurrentUser, LocalMachine };

// How a library export is called. ASPI's entry points are cdecl, the vendor library's
// are stdcall (their decorated names give the argument bytes).
enum class CallConv { Cdecl, Stdcall };
using ProcAddress = std::uintptr_t;  // 0 = not found

class Files {
 public:
  virtual ~Files() = default;

  virtual OpenResult OpenFile(const std::string& path, std::uint32_t access,
                                std::uint32_t share, std::uint32_t disposition,
                                std::uint32_t flags) = 0;
  virtual bool Close(Handle h) = 0;
  virtual SysResult Read(Handle h, void* buffer, std::uint32_t size) = 0;
  virtual SysResult Write(Handle h, const void* data, std::uint32_t size) = 0;
  // Moves the file pointer to an absolute offset (FILE_BEGIN); bytes is unused.
  virtual SysResult Seek(Handle h, std::uint64_t offset) = 0;
  virtual SysResult SetEnd(Handle h) = 0;
  virtual SysResult Flush(Handle h) = 0;
  // Size of an open file; false with the error when it cannot be read.
  virtual bool FileSize(Handle h, std::uint64_t& size, std::uint32_t& error) = 0;
  virtual SysResult RemoveFile(const std::string& path) = 0;
  // MoveFileEx with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH when replace is set.
  virtual SysResult RenameFile(const std::string& from, const std::string& to, bool replace) = 0;
  virtual SysResult MakeDirectory(const std::string& path) = 0;
  virtual std::uint32_t FileAttributes(const std::string& path) = 0;
  // Names (not paths) of the entries of a folder matching a pattern such as "C:\dir\*".
  struct FindEntry {
    std::string name;
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;
  };
  virtual bool FindFiles(const std::string& pattern, std::vector<FindEntry>& out) = 0;
  // The character code the names of this side are in.
  virtual NameCode Names() { return NameCode::Cp932; }
  // What path names, found without reading from it or waiting on it. Systems that know
  // only files and folders answer from FileAttributes, without an identity.
  virtual FileFacts Examine(const std::string& path) {
    const std::uint32_t a = FileAttributes(path);
    FileFacts f;
    f.kind = a == win::kInvalidFileAttributes      ? FileKind::Missing
             : (a & win::kFileAttributeDirectory) ? FileKind::Folder
                                                   : FileKind::Regular;
    return f;
  }
  // The host files the machine's image drives read their discs from (none on a real
  // machine): nothing saved may be written over one of them.
  virtual std::vector<std::string> ImageFiles() { return {}; }
};

// Device control on a device file opened through Files, and the machine's drives.
class Devices {
 public:
  virtual ~Devices() = default;

  virtual SysResult IoControl(Handle h, std::uint32_t code, const void* in,
                                    std::uint32_t inSize, void* out, std::uint32_t outSize) = 0;
  // QueryDosDeviceA with no name: every DOS device name, in the platform's order.
  virtual bool DosDeviceNames(std::vector<std::string>& names) = 0;
  virtual std::uint32_t LogicalDrives() = 0;
  virtual std::uint32_t DriveType(const std::string& root) = 0;
  virtual bool DiskFree(const std::string& root, DiskFreeSpace& out) = 0;
};

class Process {
 public:
  virtual ~Process() = default;

  virtual VersionInfo Version() = 0;
  virtual std::string ModulePath() = 0;  // the program's own full path
  virtual std::string CurrentDirectory() = 0;
  virtual bool ChangeDirectory(const std::string& path) = 0;
};

class Timing {
 public:
  virtual ~Timing() = default;

  virtual std::uint32_t TickCount() = 0;
  virtual void SleepMs(std::uint32_t ms) = 0;
};

// ASPI posts command completion to one; an event is closed through Files::Close.
class Events {
 public:
  virtual ~Events() = default;

  virtual Handle NewEvent(bool manualReset, bool initialState) = 0;
  virtual bool SignalEvent(Handle h) = 0;
  virtual bool ClearEvent(Handle h) = 0;
  virtual std::uint32_t WaitEvent(Handle h, std::uint32_t ms) = 0;
};

// ASPI and the vendor library.
class Libraries {
 public:
  virtual ~Libraries() = default;

  virtual Handle OpenLibrary(const std::string& name) = 0;  // 0 = not loaded
  virtual ProcAddress FindExport(Handle lib, const std::string& name) = 0;
  virtual bool CloseLibrary(Handle lib) = 0;
  // Calls an export with 32-bit arguments (pointers passed as their integer value).
  virtual std::uint32_t CallExport(ProcAddress proc, CallConv conv, const std::uintptr_t* args,
                                 std::size_t count) = 0;
};

// The settings store and the shell's play command.
class Registry {
 public:
  virtual ~Registry() = default;

  // Opens (or, with create, creates) a key; volatileKey creates it REG_OPTION_VOLATILE.
  virtual OpenResult RegOpen(RegRoot root, const std::string& subKey, bool write,
                                bool create, bool volatileKey) = 0;
  // Reads a value into buffer; bytes = the size the platform reports, type set.
  virtual SysResult RegQuery(Handle key, const std::string& name, std::uint32_t& type,
                                  void* buffer, std::uint32_t size) = 0;
  virtual SysResult RegSet(Handle key, const std::string& name, std::uint32_t type,
                                const void* data, std::uint32_t size) = 0;
  virtual bool RegClose(Handle key) = 0;
  // A value's bytes as the platform keeps them, unconverted, for values that are only put
  // back (a string is UTF-16 on the NT family). Where strings are kept as code page 932
  // bytes anyway, the converted calls serve.
  virtual SysResult RegQueryRaw(Handle key, const std::string& name, std::uint32_t& type, void* buffer,
                                std::uint32_t size) {
    return RegQuery(key, name, type, buffer, size);
  }
  virtual SysResult RegSetRaw(Handle key, const std::string& name, std::uint32_t type, const void* data,
                              std::uint32_t size) {
    return RegSet(key, name, type, data, size);
  }
  // A string value that holds a file name, in the code of the machine's file names
  // (Files::Names()), so a name of any character comes back as it went. limit bounds the
  // stored text with its terminator as the store counts it (bytes, or UTF-16 units where
  // strings are kept so); a longer one fails with kErrorMoreData. The text ends at its
  // first zero. Where names are code page 932, the converted calls serve.
  virtual SysResult RegQueryName(Handle key, const std::string& name, std::string& value, std::uint32_t limit) {
    std::string buffer(limit, '\0');
    std::uint32_t type = 0;
    const SysResult r = RegQuery(key, name, type, buffer.data(), limit);
    if (r.ok) value = buffer.substr(0, buffer.find('\0'));
    return r;
  }
  virtual SysResult RegSetName(Handle key, const std::string& name, const std::string& value) {
    return RegSet(key, name, win::kRegSz, value.data(), static_cast<std::uint32_t>(value.size()));
  }
};

// Every role: the whole machine. One without a sound device unless its system has one.
class System : public Files,
               public Devices,
               public Process,
               public Timing,
               public Events,
               public Libraries,
               public Registry,
               public SoundOutput {
 public:
  std::unique_ptr<PcmDevice> OpenPcm(ThreadEvent&) override { return nullptr; }
};

}  // namespace deck
