#pragma once
// A System that passes every call to another one and makes one chosen file call fail:
// the N-th file call (opens, reads, writes, seeks, truncation, flushes, sizes, removals,
// renames), counted from the start. With `crash` every file call after it fails too, as
// if the program had died there; Close still goes through so the test can go on.

#include "platform/System.h"

namespace deck::test {

class FaultySystem : public System {
 public:
  explicit FaultySystem(System& inner) : in(inner) {}

  int calls = 0;      // file calls seen so far
  int failAt = 0;     // 1-based call that fails; 0 = none
  bool crash = false;
  std::uint32_t error = win::kErrorDiskFull;

  OpenResult OpenFile(const std::string& p, std::uint32_t a, std::uint32_t s, std::uint32_t d,
                      std::uint32_t f) override {
    if (Fails()) return OpenResult{kInvalidHandle, error};
    return in.OpenFile(p, a, s, d, f);
  }
  bool Close(Handle h) override { return in.Close(h); }
  SysResult IoControl(Handle h, std::uint32_t c, const void* i, std::uint32_t is, void* o,
                      std::uint32_t os) override {
    return in.IoControl(h, c, i, is, o, os);
  }
  SysResult Read(Handle h, void* b, std::uint32_t n) override { return Fails() ? Fail() : in.Read(h, b, n); }
  SysResult Write(Handle h, const void* b, std::uint32_t n) override {
    return Fails() ? Fail() : in.Write(h, b, n);
  }
  SysResult Seek(Handle h, std::uint64_t o) override { return Fails() ? Fail() : in.Seek(h, o); }
  SysResult SetEnd(Handle h) override { return Fails() ? Fail() : in.SetEnd(h); }
  SysResult Flush(Handle h) override { return Fails() ? Fail() : in.Flush(h); }
  bool FileSize(Handle h, std::uint64_t& s, std::uint32_t& e) override {
    if (Fails()) {
      e = error;
      return false;
    }
    return in.FileSize(h, s, e);
  }
  SysResult RemoveFile(const std::string& p) override { return Fails() ? Fail() : in.RemoveFile(p); }
  SysResult RenameFile(const std::string& f, const std::string& t, bool r) override {
    return Fails() ? Fail() : in.RenameFile(f, t, r);
  }
  SysResult MakeDirectory(const std::string& p) override { return in.MakeDirectory(p); }
  std::uint32_t FileAttributes(const std::string& p) override { return in.FileAttributes(p); }
  bool FindFiles(const std::string& p, std::vector<FindEntry>& o) override { return in.FindFiles(p, o); }

  bool DosDeviceNames(std::vector<std::string>& n) override { return in.DosDeviceNames(n); }
  std::uint32_t LogicalDrives() override { return in.LogicalDrives(); }
  std::uint32_t DriveType(const std::string& r) override { return in.DriveType(r); }
  bool DiskFree(const std::string& r, DiskFreeSpace& o) override { return in.DiskFree(r, o); }
  VersionInfo Version() override { return in.Version(); }
  std::uint32_t TickCount() override { return in.TickCount(); }
  void SleepMs(std::uint32_t ms) override { in.SleepMs(ms); }
  std::string ModulePath() override { return in.ModulePath(); }
  std::string CurrentDirectory() override { return in.CurrentDirectory(); }
  bool ChangeDirectory(const std::string& p) override { return in.ChangeDirectory(p); }
  Handle NewEvent(bool m, bool i) override { return in.NewEvent(m, i); }
  bool SignalEvent(Handle h) override { return in.SignalEvent(h); }
  bool ClearEvent(Handle h) override { return in.ClearEvent(h); }
  std::uint32_t WaitEvent(Handle h, std::uint32_t ms) override { return in.WaitEvent(h, ms); }
  Handle OpenLibrary(const std::string& n) override { return in.OpenLibrary(n); }
  ProcAddress FindExport(Handle l, const std::string& n) override { return in.FindExport(l, n); }
  bool CloseLibrary(Handle l) override { return in.CloseLibrary(l); }
  std::uint32_t CallExport(ProcAddress p, CallConv c, const std::uintptr_t* a, std::size_t n) override {
    return in.CallExport(p, c, a, n);
  }
  OpenResult RegOpen(RegRoot r, const std::string& k, bool w, bool c, bool v) override {
    return in.RegOpen(r, k, w, c, v);
  }
  SysResult RegQuery(Handle k, const std::string& n, std::uint32_t& t, void* b, std::uint32_t s) override {
    return in.RegQuery(k, n, t, b, s);
  }
  SysResult RegSet(Handle k, const std::string& n, std::uint32_t t, const void* d, std::uint32_t s) override {
    return in.RegSet(k, n, t, d, s);
  }
  bool RegClose(Handle k) override { return in.RegClose(k); }

 private:
  bool Fails() {
    ++calls;
    return failAt != 0 && (calls == failAt || (crash && calls > failAt));
  }
  SysResult Fail() const { return SysResult{false, error, 0}; }

  System& in;
};

}  // namespace deck::test
