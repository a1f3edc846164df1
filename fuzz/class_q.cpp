// The class driver's IOCTL_CDROM_READ_Q_CHANNEL reply.
#include "FuzzInput.h"
#include "cdrom/Toc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  deck::fuzz::Split in(data, size);
  deck::SubChannelPosition p;
  deck::ParseClassQChannel(in.span(), in.bytes.size(), p);
  return 0;
}
