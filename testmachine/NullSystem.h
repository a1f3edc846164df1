#pragma once
// A machine with nothing on it: no files, devices, libraries or registry keys, and a clock
// that stands still. Every call fails the way the platform fails on a missing thing. Test
// doubles that serve one part of the seam derive from it and override only that part.

#include "platform/System.h"

namespace deck::emu {

class NullSystem : public System {
 public:
  OpenResult OpenFile(const std::string&, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {
    return OpenResult{kInvalidHandle, win::kErrorFileNotFound};
  }
  bool Close(Handle) override { return false; }
  SysResult IoControl(Handle, std::uint32_t, const void*, std::uint32_t, void*, std::uint32_t) override {
    return NoHandle();
  }
  SysResult Read(Handle, void*, std::uint32_t) override { return NoHandle(); }
  SysResult Write(Handle, const void*, std::uint32_t) override { return NoHandle(); }
  SysResult Seek(Handle, std::uint64_t) override { return NoHandle(); }
  SysResult SetEnd(Handle) override { return NoHandle(); }
  SysResult Flush(Handle) override { return NoHandle(); }
  bool FileSize(Handle, std::uint64_t&, std::uint32_t& e) override {
    e = win::kErrorInvalidHandle;
    return false;
  }
  SysResult RemoveFile(const std::string&) override { return NotFound(); }
  SysResult RenameFile(const std::string&, const std::string&, bool) override { return NotFound(); }
  SysResult MakeDirectory(const std::string&) override { return SysResult{false, win::kErrorAccessDenied, 0}; }
  std::uint32_t FileAttributes(const std::string&) override { return win::kInvalidFileAttributes; }
  bool FindFiles(const std::string&, std::vector<FindEntry>& out) override {
    out.clear();
    return false;
  }

  bool DosDeviceNames(std::vector<std::string>& names) override {
    names.clear();
    return true;
  }
  std::uint32_t LogicalDrives() override { return 0; }
  std::uint32_t DriveType(const std::string&) override { return win::kDriveNoRootDir; }
  bool DiskFree(const std::string&, DiskFreeSpace&) override { return false; }

  VersionInfo Version() override { return VersionInfo{4, 0, 1381, win::kPlatformNt}; }
  std::uint32_t TickCount() override { return 0; }
  void SleepMs(std::uint32_t) override {}
  std::string ModulePath() override { return "C:\\DECKPLAY\\DECKPLAY.EXE"; }
  std::string CurrentDirectory() override { return "C:\\DECKPLAY"; }
  bool ChangeDirectory(const std::string&) override { return true; }

  Handle NewEvent(bool, bool) override { return 0; }
  bool SignalEvent(Handle) override { return false; }
  bool ClearEvent(Handle) override { return false; }
  std::uint32_t WaitEvent(Handle, std::uint32_t) override { return win::kWaitFailed; }

  Handle OpenLibrary(const std::string&) override { return 0; }
  ProcAddress FindExport(Handle, const std::string&) override { return 0; }
  bool CloseLibrary(Handle) override { return false; }
  std::uint32_t CallExport(ProcAddress, CallConv, const std::uintptr_t*, std::size_t) override { return 0; }

  OpenResult RegOpen(RegRoot, const std::string&, bool, bool, bool) override {
    return OpenResult{kInvalidHandle, win::kErrorFileNotFound};
  }
  SysResult RegQuery(Handle, const std::string&, std::uint32_t&, void*, std::uint32_t) override { return NotFound(); }
  SysResult RegSet(Handle, const std::string&, std::uint32_t, const void*, std::uint32_t) override {
    return NoHandle();
  }
  bool RegClose(Handle) override { return false; }

 private:
  static SysResult NoHandle() { return SysResult{false, win::kErrorInvalidHandle, 0}; }
  static SysResult NotFound() { return SysResult{false, win::kErrorFileNotFound, 0}; }
};

}  // namespace deck::emu
