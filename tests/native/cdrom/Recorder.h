#pragma once
// A System that passes every call to another one and notes the drive calls in a short
// form, so a test can see which transport an operation went through:
//   "class 24018"   a class-driver control code        "ptd A5"  pass-through, CDB opcode
//   "aspi A5"       an ASPI execute block, CDB opcode  "vendor _CallAudioPlay@16"
// Discovery calls (port scans, addresses) are noted as "ioctl 41018" and the like.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/System.h"

namespace deck::test {

class Recorder : public System {
 public:
  explicit Recorder(System& inner) : in_(inner) {}

  std::vector<std::string> calls;
  // Calls noted since the last Take, then forgotten.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(calls);
    return out;
  }
  // Only the calls that reach a drive (class, ptd, aspi, vendor).
  std::vector<std::string> TakeDriveCalls();
  // Every command block sent over pass-through or ASPI, whole.
  std::vector<std::vector<std::uint8_t>> cdbs;
  // Paths opened, with their access rights ("\\.\D: rw", "\\.\D: r").
  std::vector<std::string> opens;

  OpenResult OpenFile(const std::string& path, std::uint32_t access, std::uint32_t share,
                      std::uint32_t disposition, std::uint32_t flags) override;
  bool Close(Handle h) override { return in_.Close(h); }
  SysResult IoControl(Handle h, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                      std::uint32_t outSize) override;
  SysResult Read(Handle h, void* b, std::uint32_t s) override { return in_.Read(h, b, s); }
  SysResult Write(Handle h, const void* d, std::uint32_t s) override { return in_.Write(h, d, s); }
  SysResult Seek(Handle h, std::uint64_t o) override { return in_.Seek(h, o); }
  SysResult SetEnd(Handle h) override { return in_.SetEnd(h); }
  SysResult Flush(Handle h) override { return in_.Flush(h); }
  bool FileSize(Handle h, std::uint64_t& s, std::uint32_t& e) override { return in_.FileSize(h, s, e); }
  SysResult RemoveFile(const std::string& p) override { return in_.RemoveFile(p); }
  SysResult RenameFile(const std::string& f, const std::string& t, bool r) override {
    return in_.RenameFile(f, t, r);
  }
  SysResult MakeDirectory(const std::string& p) override { return in_.MakeDirectory(p); }
  std::uint32_t FileAttributes(const std::string& p) override { return in_.FileAttributes(p); }
  bool FindFiles(const std::string& p, std::vector<FindEntry>& o) override { return in_.FindFiles(p, o); }
  bool DosDeviceNames(std::vector<std::string>& n) override { return in_.DosDeviceNames(n); }
  std::uint32_t LogicalDrives() override { return in_.LogicalDrives(); }
  std::uint32_t DriveType(const std::string& r) override { return in_.DriveType(r); }
  bool DiskFree(const std::string& r, DiskFreeSpace& o) override { return in_.DiskFree(r, o); }
  VersionInfo Version() override { return in_.Version(); }
  std::uint32_t TickCount() override { return in_.TickCount(); }
  void SleepMs(std::uint32_t ms) override { in_.SleepMs(ms); }
  std::string ModulePath() override { return in_.ModulePath(); }
  std::string CurrentDirectory() override { return in_.CurrentDirectory(); }
  bool ChangeDirectory(const std::string& p) override { return in_.ChangeDirectory(p); }
  Handle NewEvent(bool m, bool i) override { return in_.NewEvent(m, i); }
  bool SignalEvent(Handle h) override { return in_.SignalEvent(h); }
  bool ClearEvent(Handle h) override { return in_.ClearEvent(h); }
  std::uint32_t WaitEvent(Handle h, std::uint32_t ms) override { return in_.WaitEvent(h, ms); }
  Handle OpenLibrary(const std::string& n) override { return in_.OpenLibrary(n); }
  ProcAddress FindExport(Handle lib, const std::string& name) override;
  bool CloseLibrary(Handle lib) override { return in_.CloseLibrary(lib); }
  std::uint32_t CallExport(ProcAddress proc, CallConv conv, const std::uintptr_t* args,
                           std::size_t count) override;
  OpenResult RegOpen(RegRoot r, const std::string& k, bool w, bool c, bool v) override {
    return in_.RegOpen(r, k, w, c, v);
  }
  SysResult RegQuery(Handle k, const std::string& n, std::uint32_t& t, void* b, std::uint32_t s) override {
    return in_.RegQuery(k, n, t, b, s);
  }
  SysResult RegSet(Handle k, const std::string& n, std::uint32_t t, const void* d, std::uint32_t s) override {
    return in_.RegSet(k, n, t, d, s);
  }
  bool RegClose(Handle k) override { return in_.RegClose(k); }

 private:
  System& in_;
  std::map<ProcAddress, std::string> names_;
};

}  // namespace deck::test
