#pragma once
// The emulated machine behind the seam: files and folders in memory, a registry (its own
// part, EmulatedRegistry), events, the clock, and the machine's drives and device services (see Machine.h). It never
// touches the host, so every layer above the seam runs unchanged in the native tests.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imagedrive/Machine.h"
#include "testmachine/EmulatedRegistry.h"
#include "testmachine/MachineBuilder.h"
#include "imagedrive/Paths.h"
#include "imagedrive/ScsiTarget.h"
#include "platform/System.h"
#include "platform/Thread.h"

namespace deck::emu {

// Faults the file system can be told to produce; each stays armed until cleared.
struct FileFaults {
  std::uint32_t failWriteNumber = 0;         // 1-based number of the write call (counted from arming) that fails; 0 = off
  std::uint64_t failWritesAfterBytes = ~0ull;  // bytes written (from arming) after which every write fails
  std::uint32_t writeError = win::kErrorDiskFull;
  bool failRename = false;
  std::uint32_t renameError = win::kErrorAccessDenied;
  bool failFlush = false;
  std::uint32_t flushError = win::kErrorIoDevice;
};

class EmulatedSystem : public System {
 public:
  // The clock must outlive the system. Without a machine the system is a plain NT
  // computer with a fixed disk C: and no CD-ROM drives.
  explicit EmulatedSystem(Clock& clock, MachineDescription machine = MachineBuilder().Nt().Build());
  ~EmulatedSystem() override;

  // --- Set-up and inspection for tests ------------------------------------------------
  void SetModulePath(std::string path) { modulePath_ = std::move(path); }
  void ArmFileFaults(const FileFaults& f);
  void ClearFileFaults() { ArmFileFaults(FileFaults{}); }
  std::uint32_t WriteCalls() const { return writeCalls_; }
  void SetFreeSpace(char letter, std::uint64_t freeBytes);
  std::uint64_t FreeSpace(char letter) const;
  // Creates a file (and its folders) with the given bytes, replacing any old one.
  void PutFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
  void PutFile(const std::string& path, const std::string& bytes);
  std::optional<std::vector<std::uint8_t>> FileBytes(const std::string& path) const;
  // The read-only attribute: such a file opens for reading only and is not removed.
  void SetReadOnly(const std::string& path, bool readOnly);
  // A folder and everything in it gone, as when another program removes it.
  void RemoveFolder(const std::string& path);
  bool Exists(const std::string& path) const;
  EmulatedRegistry& registry() { return registry_; }
  // Open handles of any kind (files, devices, events, libraries, keys): leak checks.
  std::size_t OpenHandleCount() const;
  Machine& machine() { return *machine_; }

  // --- System -----------------------------------------------------------------------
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

  bool DosDeviceNames(std::vector<std::string>& names) override;
  std::uint32_t LogicalDrives() override;
  std::uint32_t DriveType(const std::string& root) override;
  bool DiskFree(const std::string& root, DiskFreeSpace& out) override;

  VersionInfo Version() override;
  std::uint32_t TickCount() override;
  void SleepMs(std::uint32_t ms) override;
  std::string ModulePath() override { return modulePath_; }
  std::string CurrentDirectory() override;
  bool ChangeDirectory(const std::string& path) override;

  Handle NewEvent(bool manualReset, bool initialState) override;
  bool SignalEvent(Handle h) override;
  bool ClearEvent(Handle h) override;
  std::uint32_t WaitEvent(Handle h, std::uint32_t ms) override;

  Handle OpenLibrary(const std::string& name) override;
  ProcAddress FindExport(Handle lib, const std::string& name) override;
  bool CloseLibrary(Handle lib) override;
  // A call whose convention or argument count differs from the export's would wreck the
  // real stack; here it is refused with the result DEADh and the export is not run.
  std::uint32_t CallExport(ProcAddress proc, CallConv conv, const std::uintptr_t* args,
                           std::size_t count) override;

  OpenResult RegOpen(RegRoot root, const std::string& subKey, bool write, bool create,
                     bool volatileKey) override {
    return registry_.RegOpen(root, subKey, write, create, volatileKey);
  }
  SysResult RegQuery(Handle key, const std::string& name, std::uint32_t& type, void* buffer,
                     std::uint32_t size) override {
    return registry_.RegQuery(key, name, type, buffer, size);
  }
  SysResult RegSet(Handle key, const std::string& name, std::uint32_t type, const void* data,
                   std::uint32_t size) override {
    return registry_.RegSet(key, name, type, data, size);
  }
  bool RegClose(Handle key) override { return registry_.RegClose(key); }

 private:
  struct Node;
  struct OpenFileState;
  struct EventState;
  struct HandleObject;

  HandleObject* Find(Handle h);
  // The open file behind a handle with the access a call needs; nullptr and the error otherwise.
  HandleObject* OpenFileObject(Handle h, std::uint32_t access, std::uint32_t& error);
  Handle NewHandle(std::unique_ptr<HandleObject> obj);
  Node* Lookup(const std::string& key) const;
  std::uint32_t CheckParent(const std::string& key) const;
  bool SharingAllows(const Node& n, std::uint32_t access, std::uint32_t share) const;
  bool Openers(const Node& n) const;
  bool SharesDelete(const Node& n) const;
  void DropNode(const std::string& key);
  std::uint64_t& DiskOf(const std::string& key);
  std::uint32_t Grow(OpenFileState& f, std::uint64_t newEnd);

  mutable Mutex lock_;
  Clock& clock_;
  std::unique_ptr<MachineHost> host_;
  std::unique_ptr<Machine> machine_;
  std::string modulePath_ = "C:\\Program Files\\DECKPLAY\\DECKPLAY.EXE";
  std::string currentDirectory_ = "C:\\";
  std::map<std::string, std::unique_ptr<Node>> nodes_;  // by folded path
  std::map<char, std::uint64_t> freeBytes_;
  FileFaults faults_;
  std::uint32_t writeCalls_ = 0, faultWrites_ = 0;
  std::uint64_t faultBytes_ = 0;
  EmulatedRegistry registry_;
  std::map<Handle, std::unique_ptr<HandleObject>> handles_;
  Handle nextHandle_ = 0x100;
};

// DOS wildcard match ('*', '?'; "*.*" matches names without a dot too), case-insensitive.
bool WildcardMatch(const std::string& pattern, const std::string& name);

}  // namespace deck::emu
