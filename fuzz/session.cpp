// READ TOC format 1 (session information) replies.
#include "FuzzInput.h"
#include "cdrom/Toc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  deck::fuzz::Split in(data, size);
  int count = 0;
  deck::ParseSessionCount(in.span(), in.bytes.size(), count);
  return 0;
}
