#pragma once
// A machine with nothing on it, by role: no files, devices or libraries, no sound device, and a clock that stands still. Every call fails the way the platform
// fails on a missing thing. A double derives from the null roles its code takes and
// overrides only what it serves.

#include "platform/System.h"

namespace deck::emu {

namespace null {
inline SysResult NoHandle() { return SysResult{false, win::kErrorInvalidHandle, 0}; }
inline SysResult NotFound() { return SysResult{false, win::kErrorFileNotFound, 0}; }
}  // namespace null

class NullFiles : public Files {
 public:
  OpenResult OpenFile(const std::string&, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {
    return OpenResult{kInvalidHandle, win::kErrorFileNotFound};
  }
  bool Close(Handle) override { return false; }
  SysResult Read(Handle, void*, std::uint32_t) override { return null::NoHandle(); }
  SysResult Write(Handle, const void*, std::uint32_t) override { return null::NoHandle(); }
  SysResult Seek(Handle, std::uint64_t) override { return null::NoHandle(); }
  SysResult SetEnd(Handle) override { return null::NoHandle(); }
  SysResult Flush(Handle) override { return null::NoHandle(); }
  bool FileSize(Handle, std::uint64_t&, std::uint32_t& e) override {
    e = win::kErrorInvalidHandle;
    return false;
  }
  SysResult RemoveFile(const std::string&) override { return null::NotFound(); }
  SysResult RenameFile(const std::string&, const std::string&, bool) override { return null::NotFound(); }
  SysResult MakeDirectory(const std::string&) override { return SysResult{false, win::kErrorAccessDenied, 0}; }
  std::uint32_t FileAttributes(const std::string&) override { return win::kInvalidFileAttributes; }
  bool FindFiles(const std::string&, std::vector<FindEntry>& out) override {
    out.clear();
    return false;
  }
};

class NullDevices : public Devices {
 public:
  SysResult IoControl(Handle, std::uint32_t, const void*, std::uint32_t, void*, std::uint32_t) override {
    return null::NoHandle();
  }
  bool DosDeviceNames(std::vector<std::string>& names) override {
    names.clear();
    return true;
  }
  std::uint32_t LogicalDrives() override { return 0; }
  std::uint32_t DriveType(const std::string&) override { return win::kDriveNoRootDir; }
  bool DiskFree(const std::string&, DiskFreeSpace&) override { return false; }
};

class NullProcess : public Process {
 public:
  VersionInfo Version() override { return VersionInfo{4, 0, 1381, win::kPlatformNt}; }
  std::string ModulePath() override { return "C:\\DECKPLAY\\DECKPLAY.EXE"; }
  std::string CurrentDirectory() override { return "C:\\DECKPLAY"; }
  bool ChangeDirectory(const std::string&) override { return true; }
};

class NullTiming : public Timing {
 public:
  std::uint32_t TickCount() override { return 0; }
  void SleepMs(std::uint32_t) override {}
};

class NullEvents : public Events {
 public:
  Handle NewEvent(bool, bool) override { return 0; }
  bool SignalEvent(Handle) override { return false; }
  bool ClearEvent(Handle) override { return false; }
  std::uint32_t WaitEvent(Handle, std::uint32_t) override { return win::kWaitFailed; }
};

class NullLibraries : public Libraries {
 public:
  Handle OpenLibrary(const std::string&) override { return 0; }
  ProcAddress FindExport(Handle, const std::string&) override { return 0; }
  bool CloseLibrary(Handle) override { return false; }
  std::uint32_t CallExport(ProcAddress, CallConv, const std::uintptr_t*, std::size_t) override { return 0; }
};

class NullSound : public SoundOutput {
 public:
  std::unique_ptr<PcmDevice> OpenPcm(ThreadEvent&) override { return nullptr; }
};

}  // namespace deck::emu
