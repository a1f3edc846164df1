#pragma once
// The real seam: every call goes to the Win32 API, texts in the text form of the machine
// (wide with code page 932 converted on the NT family, ANSI bytes as they are on 95/98/Me)
// and file names in that form's code (UTF-8 on the NT family, the bytes on 95/98/Me).

#include "platform/System.h"
#include "platform/TextForm.h"

namespace deck {

class Win32System : public System {
 public:
  Win32System();  // the form of the machine it runs on
  explicit Win32System(TextForm form) : form_(form) {}
  TextForm Form() const { return form_; }

  OpenResult OpenFile(const std::string& path, std::uint32_t access, std::uint32_t share,
                        std::uint32_t disposition, std::uint32_t flags) override;
  bool Close(Handle h) override;
  SysResult IoControl(Handle h, std::uint32_t code, const void* in, std::uint32_t inSize,
                            void* out, std::uint32_t outSize) override;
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
  FileFacts Examine(const std::string& path) override;
  NameCode Names() override;

  bool DosDeviceNames(std::vector<std::string>& names) override;
  std::uint32_t LogicalDrives() override;
  std::uint32_t DriveType(const std::string& root) override;
  bool DiskFree(const std::string& root, DiskFreeSpace& out) override;

  VersionInfo Version() override;
  std::uint32_t TickCount() override;
  void SleepMs(std::uint32_t ms) override;
  std::string ModulePath() override;
  std::string CurrentDirectory() override;
  bool ChangeDirectory(const std::string& path) override;

  Handle NewEvent(bool manualReset, bool initialState) override;
  bool SignalEvent(Handle h) override;
  bool ClearEvent(Handle h) override;
  std::uint32_t WaitEvent(Handle h, std::uint32_t ms) override;

  Handle OpenLibrary(const std::string& name) override;
  ProcAddress FindExport(Handle lib, const std::string& name) override;
  bool CloseLibrary(Handle lib) override;
  std::uint32_t CallExport(ProcAddress proc, CallConv conv, const std::uintptr_t* args,
                         std::size_t count) override;

  OpenResult RegOpen(RegRoot root, const std::string& subKey, bool write, bool create,
                        bool volatileKey) override;
  SysResult RegQuery(Handle key, const std::string& name, std::uint32_t& type, void* buffer,
                          std::uint32_t size) override;
  SysResult RegSet(Handle key, const std::string& name, std::uint32_t type, const void* data,
                        std::uint32_t size) override;
  bool RegClose(Handle key) override;
  SysResult RegQueryRaw(Handle key, const std::string& name, std::uint32_t& type, void* buffer,
                        std::uint32_t size) override;
  SysResult RegSetRaw(Handle key, const std::string& name, std::uint32_t type, const void* data,
                      std::uint32_t size) override;
  SysResult RegQueryName(Handle key, const std::string& name, std::string& value, std::uint32_t limit) override;
  SysResult RegSetName(Handle key, const std::string& name, const std::string& value) override;
  std::unique_ptr<PcmDevice> OpenPcm(ThreadEvent& played) override;

 private:
  TextForm form_;
};

}  // namespace deck
