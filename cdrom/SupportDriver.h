#pragma once
// The support driver "qsupport.vxd" on the 95/98 family: it hands out the address of the
// I/O supervisor's device data for drive discovery. Loaded for one discovery; the
// delete-on-close flag unloads it when the handle closes.

#include <cstdint>

#include "platform/Roles.h"

namespace deck {

inline constexpr const char* kSupportDriverPath = "\\\\.\\qsupport.vxd";
inline constexpr std::uint32_t kSupportGetDeviceData = 3;
inline constexpr std::uint32_t kSupportGetVersion = 5;

class SupportDriver {
 public:
  // Opens it with the program's folder as current directory, restoring the previous one.
  using Uses = Roles<Files, Devices, Process>;
  explicit SupportDriver(Uses sys);
  ~SupportDriver();
  SupportDriver(const SupportDriver&) = delete;
  SupportDriver& operator=(const SupportDriver&) = delete;

  bool IsOpen() const { return handle_ != kInvalidHandle; }
  Handle handle() const { return handle_; }
  // Address of the I/O supervisor's device data; false when the call fails.
  bool DeviceDataAddress(std::uint32_t& address);
  // The driver's version number, 0 when the call fails.
  std::uint32_t Version();

 private:
  Uses sys_;
  Handle handle_ = kInvalidHandle;
};

}  // namespace deck
