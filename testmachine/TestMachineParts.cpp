#include "testmachine/TestMachineParts.h"

#include <algorithm>

#include "imagedrive/Paths.h"

namespace deck::emu {

namespace {

class Extras : public MachineExtras {
 public:
  std::unique_ptr<DeviceFile> OpenWin9xDevice(Machine::Impl& m, const std::string& name,
                                              std::uint32_t& error) override {
    error = win::kErrorFileNotFound;
    if (name == "VWIN32") return MakeVwin32(m);
    if (name == "QSUPPORT.VXD") {
      // A dynamic driver is looked for in the current directory.
      std::string module = FoldPath(m.host.ModulePath());
      std::string folder = module.substr(0, LastSeparator(module));
      if (!m.d.supportDriver || FoldPath(m.host.CurrentDirectory()) != FoldPath(folder)) return nullptr;
      return MakeSupportDriver(m);
    }
    return nullptr;
  }

  bool LoadLibrary(Machine::Impl& m, const std::string& name, std::vector<LibraryExport>& exports) override {
    if (name != "DECKEX32.DLL" && name != "DECKEX32") return false;
    if (!m.d.vendor) return false;
    VendorExports(m, exports);
    std::erase_if(exports, [&](const LibraryExport& e) { return e.name == m.d.vendorMissingExport; });
    return true;
  }
};

}  // namespace

MachineExtras& TestMachineExtras() {
  static Extras extras;
  return extras;
}

}  // namespace deck::emu
