// IOCTL_SCSI_GET_INQUIRY_DATA replies as drive discovery walks them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cdrom/DriveDiscovery.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose how much of the buffer the call claims to have filled.
  std::size_t returned = (data[0] | data[1] << 8) % 10241;
  std::vector<std::uint8_t> reply(data + 2, data + size);
  deck::ParseInquiryData(reply, returned, 0);
  return 0;
}
