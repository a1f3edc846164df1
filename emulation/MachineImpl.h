#pragma once
// Inside of the emulated machine: the device files and libraries it serves. Not for
// callers above the seam; the transports' tests reach all of it through System.

#include <string>
#include <vector>

#include "emulation/Machine.h"

namespace deck::emu {

struct Machine::Impl {
  // One "\\.\" name of the machine.
  struct Device {
    enum class Kind { ScsiPort, CdRom, PhysicalDrive, Letter, SupportDriver, Vwin32 } kind;
    int number = 0;        // port number, N of CdRomN / PhysicalDriveN
    int target = -1;       // index into the description's targets
    char letter = 0;
    std::string openName;  // folded name after "\\.\"
    std::string dosName;   // as listed by DosDeviceNames, empty when not listed
  };

  Impl(const MachineDescription& d, MachineHost& host);
  std::unique_ptr<DeviceFile> OpenDevice(const std::string& name, std::uint32_t access, std::uint32_t share,
                                         std::uint32_t disposition, std::uint32_t flags, std::uint32_t& error);
  bool LoadLibrary(const std::string& name, std::vector<LibraryExport>& exports);
  void CompletePending(Handle event);

  const MachineDescription& d;
  MachineHost& host;
  std::vector<Device> devices;
};

}  // namespace deck::emu
