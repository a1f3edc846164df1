#pragma once
// The parts of the emulated machine that only tests and tools use: the 95/98 drivers and
// the vendor library, plugged into a Machine as its extras.

#include <memory>
#include <vector>

#include "imagedrive/MachineImpl.h"

namespace deck::emu {

std::unique_ptr<DeviceFile> MakeSupportDriver(Machine::Impl& m);
std::unique_ptr<DeviceFile> MakeVwin32(Machine::Impl& m);
void VendorExports(Machine::Impl& m, std::vector<LibraryExport>& out);

// Stateless: every machine keeps its own state in its Impl.
MachineExtras& TestMachineExtras();

}  // namespace deck::emu
