#pragma once
// The roles the transports and the drive services use (files, devices, the process,
// events, libraries): records the device and library calls they make and answers them from
// small handlers a test installs. The other file and device calls are the empty machine's.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "testmachine/NullSystem.h"

namespace deck::testing {

struct IoCall {
  Handle handle;
  std::uint32_t code;
  std::vector<std::uint8_t> in;
  std::uint32_t outSize;
  bool sameBuffer;  // input and output were the same bytes
};

struct ExportCall {
  std::string name;
  CallConv conv;
  std::vector<std::uintptr_t> args;
};

struct OpenCall {
  std::string path, directory;
  std::uint32_t access, share, disposition, flags;
};

class FakeSystem : public emu::NullFiles,
                   public emu::NullDevices,
                   public Process,
                   public Events,
                   public Libraries {
 public:
  // Answers a control call: may write into out; returns the result.
  std::function<SysResult(const IoCall&, void* out)> onIoControl = [](const IoCall&, void*) {
    return SysResult{true, 0, 0};
  };
  // Answers an export call by name.
  std::function<std::uint32_t(const ExportCall&)> onExport = [](const ExportCall&) { return 0u; };
  std::map<std::string, bool> libraries;         // name -> loads
  std::vector<std::string> missingExports;       // names FindExport does not find
  std::vector<std::string> openablePaths;        // paths OpenFile accepts
  std::string currentDirectory = "C:\\WORK\\";
  std::string modulePath = "C:\\Program Files\\DECKPLAY\\DECKPLAY.EXE";
  bool eventsFail = false;
  std::uint32_t waitResult = win::kWaitObject0;

  std::vector<IoCall> ioCalls;
  std::vector<ExportCall> exportCalls;
  std::vector<std::string> lookedUp;
  std::vector<OpenCall> opens;
  std::vector<Handle> closed;
  std::vector<std::pair<Handle, std::uint32_t>> waits;
  std::vector<Handle> clearedEvents;
  int librariesClosed = 0;

  OpenResult OpenFile(const std::string& path, std::uint32_t access, std::uint32_t share,
                      std::uint32_t disposition, std::uint32_t flags) override {
    opens.push_back({path, currentDirectory, access, share, disposition, flags});
    for (auto& p : openablePaths)
      if (p == path) return {static_cast<Handle>(100 + opens.size()), 0};
    return {kInvalidHandle, win::kErrorFileNotFound};
  }
  bool Close(Handle h) override {
    closed.push_back(h);
    return true;
  }
  SysResult IoControl(Handle h, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                      std::uint32_t outSize) override {
    IoCall c{h, code, {}, outSize, in != nullptr && in == out};
    if (in) c.in.assign(static_cast<const std::uint8_t*>(in), static_cast<const std::uint8_t*>(in) + inSize);
    ioCalls.push_back(c);
    return onIoControl(ioCalls.back(), out);
  }
  bool DosDeviceNames(std::vector<std::string>&) override { return false; }
  VersionInfo Version() override { return {4, 10, 2222, win::kPlatformWindows}; }
  std::string ModulePath() override { return modulePath; }
  std::string CurrentDirectory() override { return currentDirectory; }
  bool ChangeDirectory(const std::string& path) override {
    currentDirectory = path;
    return true;
  }
  Handle NewEvent(bool, bool) override { return eventsFail ? 0 : 0x77; }
  bool SignalEvent(Handle) override { return true; }
  bool ClearEvent(Handle h) override {
    clearedEvents.push_back(h);
    return true;
  }
  std::uint32_t WaitEvent(Handle h, std::uint32_t ms) override {
    waits.push_back({h, ms});
    return waitResult;
  }
  Handle OpenLibrary(const std::string& name) override {
    auto it = libraries.find(name);
    return it != libraries.end() && it->second ? 0x1000 : 0;
  }
  ProcAddress FindExport(Handle, const std::string& name) override {
    lookedUp.push_back(name);
    for (auto& m : missingExports)
      if (m == name) return 0;
    return static_cast<ProcAddress>(0x2000 + lookedUp.size());
  }
  bool CloseLibrary(Handle) override {
    ++librariesClosed;
    return true;
  }
  std::uint32_t CallExport(ProcAddress proc, CallConv conv, const std::uintptr_t* args,
                           std::size_t count) override {
    ExportCall c{NameOf(proc), conv, std::vector<std::uintptr_t>(args, args + count)};
    exportCalls.push_back(c);
    return onExport(exportCalls.back());
  }

 private:
  std::string NameOf(ProcAddress p) {
    std::size_t i = p - 0x2001;
    return i < lookedUp.size() ? lookedUp[i] : std::string("?");
  }
};

}  // namespace deck::testing
