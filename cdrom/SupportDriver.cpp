#include "cdrom/SupportDriver.h"

#include <cstring>
#include <string>

#include "platform/ByteOrder.h"

namespace deck {

SupportDriver::SupportDriver(Uses sys) : sys_(sys) {
  // The driver file is looked for in the current directory, so it must be the program's.
  std::string previous = sys_.process.CurrentDirectory();
  std::string module = sys_.process.ModulePath();
  std::size_t slash = LastSeparator(sys_.files.Names(), module);
  std::string folder = slash == std::string::npos ? std::string() : module.substr(0, slash + 1);
  bool moved = !folder.empty() && sys_.process.ChangeDirectory(folder);
  OpenResult r = sys_.files.OpenFile(kSupportDriverPath, 0, 0, 0, win::kFileFlagDeleteOnClose);
  if (moved) sys_.process.ChangeDirectory(previous);
  if (r.ok()) handle_ = r.handle;
}

SupportDriver::~SupportDriver() {
  if (handle_ != kInvalidHandle) sys_.files.Close(handle_);
}

bool SupportDriver::DeviceDataAddress(std::uint32_t& address) {
  if (handle_ == kInvalidHandle) return false;
  std::uint8_t out[4] = {};
  if (!sys_.devices.IoControl(handle_, kSupportGetDeviceData, nullptr, 0, out, sizeof out).ok) return false;
  address = GetLe32(out);
  return true;
}

std::uint32_t SupportDriver::Version() {
  if (handle_ == kInvalidHandle) return 0;
  std::uint8_t out[4] = {};
  if (!sys_.devices.IoControl(handle_, kSupportGetVersion, nullptr, 0, out, sizeof out).ok) return 0;
  return GetLe32(out);
}

}  // namespace deck
