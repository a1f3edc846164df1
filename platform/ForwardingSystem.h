#pragma once
// Calls passed on to another object: a whole System, or the files, devices or libraries
// alone. Layers over a system (the image drives' overlay) or in front of a few of its roles
// (the tests' call recorder and fault injector) derive from one or more of them and
// override only the calls they change.

#include "platform/System.h"

namespace deck {

// The file calls passed on to other files; Base is Files or a whole System.
template <class Base>
class FileForwarder : public Base {
 public:
  OpenResult OpenFile(const std::string& p, std::uint32_t a, std::uint32_t s, std::uint32_t d,
                      std::uint32_t f) override {
    return InnerFiles().OpenFile(p, a, s, d, f);
  }
  bool Close(Handle h) override { return InnerFiles().Close(h); }
  SysResult Read(Handle h, void* b, std::uint32_t n) override { return InnerFiles().Read(h, b, n); }
  SysResult Write(Handle h, const void* b, std::uint32_t n) override { return InnerFiles().Write(h, b, n); }
  SysResult Seek(Handle h, std::uint64_t o) override { return InnerFiles().Seek(h, o); }
  SysResult SetEnd(Handle h) override { return InnerFiles().SetEnd(h); }
  SysResult Flush(Handle h) override { return InnerFiles().Flush(h); }
  bool FileSize(Handle h, std::uint64_t& s, std::uint32_t& e) override { return InnerFiles().FileSize(h, s, e); }
  SysResult RemoveFile(const std::string& p) override { return InnerFiles().RemoveFile(p); }
  SysResult RenameFile(const std::string& f, const std::string& t, bool r) override {
    return InnerFiles().RenameFile(f, t, r);
  }
  SysResult MakeDirectory(const std::string& p) override { return InnerFiles().MakeDirectory(p); }
  std::uint32_t FileAttributes(const std::string& p) override { return InnerFiles().FileAttributes(p); }
  bool FindFiles(const std::string& p, std::vector<Files::FindEntry>& o) override {
    return InnerFiles().FindFiles(p, o);
  }
  NameCode Names() override { return InnerFiles().Names(); }
  FileFacts Examine(const std::string& p) override { return InnerFiles().Examine(p); }
  std::vector<std::string> ImageFiles() override { return InnerFiles().ImageFiles(); }

 protected:
  virtual Files& InnerFiles() = 0;
};

// The same for the device calls; Base is Devices or a whole System.
template <class Base>
class DeviceForwarder : public Base {
 public:
  SysResult IoControl(Handle h, std::uint32_t c, const void* i, std::uint32_t is, void* o,
                      std::uint32_t os) override {
    return InnerDevices().IoControl(h, c, i, is, o, os);
  }
  bool DosDeviceNames(std::vector<std::string>& n) override { return InnerDevices().DosDeviceNames(n); }
  std::uint32_t LogicalDrives() override { return InnerDevices().LogicalDrives(); }
  std::uint32_t DriveType(const std::string& r) override { return InnerDevices().DriveType(r); }
  bool DiskFree(const std::string& r, DiskFreeSpace& o) override { return InnerDevices().DiskFree(r, o); }

 protected:
  virtual Devices& InnerDevices() = 0;
};

// And for the library calls; Base is Libraries or a whole System.
template <class Base>
class LibraryForwarder : public Base {
 public:
  Handle OpenLibrary(const std::string& n) override { return InnerLibraries().OpenLibrary(n); }
  ProcAddress FindExport(Handle l, const std::string& n) override { return InnerLibraries().FindExport(l, n); }
  bool CloseLibrary(Handle l) override { return InnerLibraries().CloseLibrary(l); }
  std::uint32_t CallExport(ProcAddress p, CallConv c, const std::uintptr_t* a, std::size_t n) override {
    return InnerLibraries().CallExport(p, c, a, n);
  }

 protected:
  virtual Libraries& InnerLibraries() = 0;
};

class ForwardingSystem : public FileForwarder<DeviceForwarder<LibraryForwarder<System>>> {
 public:
  // The inner system must outlive this one.
  explicit ForwardingSystem(System& inner) : inner_(inner) {}

  VersionInfo Version() override { return inner_.Version(); }
  std::uint32_t TickCount() override { return inner_.TickCount(); }
  void SleepMs(std::uint32_t ms) override { inner_.SleepMs(ms); }
  std::string ModulePath() override { return inner_.ModulePath(); }
  std::string CurrentDirectory() override { return inner_.CurrentDirectory(); }
  bool ChangeDirectory(const std::string& p) override { return inner_.ChangeDirectory(p); }

  Handle NewEvent(bool m, bool i) override { return inner_.NewEvent(m, i); }
  bool SignalEvent(Handle h) override { return inner_.SignalEvent(h); }
  bool ClearEvent(Handle h) override { return inner_.ClearEvent(h); }
  std::uint32_t WaitEvent(Handle h, std::uint32_t ms) override { return inner_.WaitEvent(h, ms); }

  OpenResult RegOpen(RegRoot r, const std::string& k, bool w, bool c, bool v) override {
    return inner_.RegOpen(r, k, w, c, v);
  }
  SysResult RegQuery(Handle k, const std::string& n, std::uint32_t& t, void* b, std::uint32_t s) override {
    return inner_.RegQuery(k, n, t, b, s);
  }
  SysResult RegSet(Handle k, const std::string& n, std::uint32_t t, const void* d, std::uint32_t s) override {
    return inner_.RegSet(k, n, t, d, s);
  }
  bool RegClose(Handle k) override { return inner_.RegClose(k); }
  SysResult RegQueryRaw(Handle k, const std::string& n, std::uint32_t& t, void* b, std::uint32_t s) override {
    return inner_.RegQueryRaw(k, n, t, b, s);
  }
  SysResult RegSetRaw(Handle k, const std::string& n, std::uint32_t t, const void* d, std::uint32_t s) override {
    return inner_.RegSetRaw(k, n, t, d, s);
  }
  SysResult RegQueryName(Handle k, const std::string& n, std::string& v, std::uint32_t l) override {
    return inner_.RegQueryName(k, n, v, l);
  }
  SysResult RegSetName(Handle k, const std::string& n, const std::string& v) override {
    return inner_.RegSetName(k, n, v);
  }
  std::unique_ptr<PcmDevice> OpenPcm(ThreadEvent& played) override { return inner_.OpenPcm(played); }

 protected:
  System& inner() { return inner_; }
  Files& InnerFiles() override { return inner_; }
  Devices& InnerDevices() override { return inner_; }
  Libraries& InnerLibraries() override { return inner_; }

 private:
  System& inner_;
};

class ForwardingFiles : public FileForwarder<Files> {
 public:
  // The inner files must outlive these.
  explicit ForwardingFiles(Files& inner) : inner_(inner) {}

 protected:
  Files& inner() { return inner_; }
  Files& InnerFiles() override { return inner_; }

 private:
  Files& inner_;
};

class ForwardingDevices : public DeviceForwarder<Devices> {
 public:
  explicit ForwardingDevices(Devices& inner) : inner_(inner) {}

 protected:
  Devices& InnerDevices() override { return inner_; }

 private:
  Devices& inner_;
};

class ForwardingLibraries : public LibraryForwarder<Libraries> {
 public:
  explicit ForwardingLibraries(Libraries& inner) : inner_(inner) {}

 protected:
  Libraries& InnerLibraries() override { return inner_; }

 private:
  Libraries& inner_;
};

}  // namespace deck
