#pragma once
// Image drives over a real machine: a System that passes every call to the real one
// except what belongs to its virtual drives. On the NT family the drives sit on one extra
// SCSI port after the real ones ("\\.\ScsiK:" with K the first port the real machine
// lacks), as the next CD-ROM devices ("\\.\CdRomN" after the real ones) and under drive
// letters no real drive uses, so discovery and the engine reach them on exactly the paths
// of a real NT drive (port scan, class driver, pass-through). On the 95/98 family they are
// one more ASPI host adapter after the real ones, without drive letters. Every other call
// goes to the real system. Portable: the tests lay it over an emulated machine.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "imagedrive/Machine.h"
#include "imagedrive/VirtualDrive.h"
#include "platform/ForwardingSystem.h"
#include "platform/Roles.h"
#include "platform/Thread.h"

namespace deck::emu {

// A clock reading the system's tick count.
class SystemClock : public Clock {
 public:
  explicit SystemClock(Timing& timing) : timing_(timing) {}
  std::uint32_t NowMs() override { return timing_.TickCount(); }
  void SleepMs(std::uint32_t ms) override { timing_.SleepMs(ms); }

 private:
  Timing& timing_;
};

class MachineOverlay : public ForwardingSystem {
 public:
  struct ImageDrive {
    std::shared_ptr<VirtualDrive> drive;
    std::string source;  // what it was made from (the image path), for messages
    std::vector<std::string> files{};  // the host files its disc is read from
  };

  // The real system must outlive the overlay. Drives that find no free letter (D: to Z:)
  // are left out.
  MachineOverlay(System& real, std::vector<ImageDrive> drives);
  ~MachineOverlay() override;

  struct Placed {
    char letter;
    int port, target, cdromNumber;
    std::string source;
  };
  const std::vector<Placed>& placed() const { return placed_; }

  OpenResult OpenFile(const std::string& path, std::uint32_t access, std::uint32_t share,
                      std::uint32_t disposition, std::uint32_t flags) override;
  bool Close(Handle h) override;
  SysResult IoControl(Handle h, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                      std::uint32_t outSize) override;
  SysResult Read(Handle h, void* buffer, std::uint32_t size) override;
  SysResult Write(Handle h, const void* data, std::uint32_t size) override;
  SysResult Seek(Handle h, std::uint64_t offset) override;
  SysResult SetEnd(Handle h) override;
  SysResult Flush(Handle h) override;
  bool FileSize(Handle h, std::uint64_t& size, std::uint32_t& error) override;
  SysResult RemoveFile(const std::string& path) override;
  SysResult RenameFile(const std::string& from, const std::string& to, bool replace) override;
  SysResult MakeDirectory(const std::string& path) override;
  std::uint32_t FileAttributes(const std::string& path) override;
  bool FindFiles(const std::string& pattern, std::vector<FindEntry>& out) override;
  std::vector<std::string> ImageFiles() override;

  bool DosDeviceNames(std::vector<std::string>& names) override;
  std::uint32_t LogicalDrives() override;
  std::uint32_t DriveType(const std::string& root) override;
  bool DiskFree(const std::string& root, DiskFreeSpace& out) override;

  Handle OpenLibrary(const std::string& name) override;
  ProcAddress FindExport(Handle lib, const std::string& name) override;
  bool CloseLibrary(Handle lib) override;
  std::uint32_t CallExport(ProcAddress proc, CallConv conv, const std::uintptr_t* args,
                           std::size_t count) override;

 private:
  class Host;
  void PlaceOnAspi();
  std::uint32_t AspiSupport();
  std::uint32_t AspiSend(std::uintptr_t block);
  bool IsAspiHandle(Handle lib);
  bool IsImageLetter(char letter) const;
  bool OnImageLetter(const std::string& path) const;
  std::shared_ptr<DeviceFile> Own(Handle h);

  System& real_;
  std::vector<ImageDrive> drives_;
  std::vector<Placed> placed_;
  std::uint32_t imageLetters_ = 0;
  int port_ = 0;  // NT: the extra SCSI port; 95/98: the extra ASPI host adapter
  bool win9x_ = false;
  Handle realAspi_ = 0;
  ProcAddress realSupport_ = 0, realSend_ = 0;
  std::vector<LibraryExport> aspiExports_;
  std::vector<Handle> aspiHandles_;
  static constexpr ProcAddress kAspiSupportProc = 0x7FE00010u, kAspiSendProc = 0x7FE00020u;
  std::unique_ptr<Host> host_;
  MachineDescription description_;
  std::unique_ptr<Machine> machine_;
  Mutex lock_;
  std::map<Handle, std::shared_ptr<DeviceFile>> open_;  // shared: a call in progress outlives Close
  Handle next_ = kFirstHandle;
  static constexpr Handle kFirstHandle = 0x7FF00000u;  // far above the platform's handle values
};

}  // namespace deck::emu
