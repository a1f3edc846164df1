#pragma once
// Plain host files through the seam, for the native tools and benchmarks: open, read,
// write, size, end, flush, rename and remove by the host's own names in UTF-8 (share modes are not
// enforced); folders are neither made nor listed. Whatever is not a
// regular file (a FIFO, a device, a folder) is refused when opened, so no caller blocks
// on a pipe or reads a device.

#include <memory>

#include "platform/System.h"

namespace deck {

// The error a refused non-regular file gives (a folder gives access denied, as on Windows).
inline constexpr std::uint32_t kErrorNotRegularFile = win::kErrorNotSupported;

std::unique_ptr<Files> MakePosixFiles();

}  // namespace deck
