#pragma once
// Files, devices and libraries passed on to a machine's, with the drive calls noted in a
// short form, so a test can see which transport an operation went through:
//   "class 24018"   a class-driver control code        "ptd A5"  pass-through, CDB opcode
//   "aspi A5"       an ASPI execute block, CDB opcode  "vendor _CallAudioPlay@16"
// Discovery calls (port scans, addresses) are noted as "ioctl 41018" and the like.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/ForwardingSystem.h"
#include "platform/Roles.h"

namespace deck::test {

class Recorder : public ForwardingFiles, public ForwardingDevices, public ForwardingLibraries {
 public:
  explicit Recorder(Roles<Files, Devices, Libraries> inner)
      : ForwardingFiles(inner.files), ForwardingDevices(inner.devices), ForwardingLibraries(inner.libraries) {}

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
  SysResult IoControl(Handle h, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                      std::uint32_t outSize) override;
  ProcAddress FindExport(Handle lib, const std::string& name) override;
  std::uint32_t CallExport(ProcAddress proc, CallConv conv, const std::uintptr_t* args,
                           std::size_t count) override;

 private:
  std::map<ProcAddress, std::string> names_;
};

}  // namespace deck::test
