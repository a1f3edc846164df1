// IOCTL_SCSI_GET_INQUIRY_DATA replies as drive discovery walks them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cdrom/DriveDiscovery.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes give the count the call claims to have returned; the buffer holds
  // only what really came, so a read past it is caught.
  std::size_t claimed = data[0] | data[1] << 8;
  std::vector<std::uint8_t> reply(data + 2, data + 2 + std::min(claimed, size - 2));
  deck::ParseInquiryData(reply, claimed, 0);
  return 0;
}
