// The class driver's IOCTL_CDROM_READ_TOC reply.
#include <cstdlib>

#include "FuzzInput.h"
#include "cdrom/Toc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  deck::fuzz::Split in(data, size);
  deck::TableOfContents toc = deck::ParseClassToc(in.span(), in.bytes.size());
  if (!toc.hasLeadOut && !toc.entries.empty()) std::abort();
  return 0;
}
