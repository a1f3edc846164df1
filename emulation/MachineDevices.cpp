#include "emulation/MachineImpl.h"

namespace deck::emu {

Machine::Impl::Impl(const MachineDescription& desc, MachineHost& h) : d(desc), host(h) {}

std::unique_ptr<DeviceFile> Machine::Impl::OpenDevice(const std::string&, std::uint32_t, std::uint32_t,
                                                      std::uint32_t, std::uint32_t, std::uint32_t& error) {
  error = win::kErrorFileNotFound;
  return nullptr;
}

bool Machine::Impl::LoadLibrary(const std::string&, std::vector<LibraryExport>&) { return false; }

void Machine::Impl::CompletePending(Handle) {}

}  // namespace deck::emu
