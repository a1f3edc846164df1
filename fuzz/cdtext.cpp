// CD-TEXT replies (READ TOC format 5) and bare pack runs.
#include <cstdlib>

#include "FuzzInput.h"
#include "cdrom/CdText.h"

namespace {
void Check(const deck::CdTextResult& r, std::size_t bytes) {
  if (r.blockMask > 0xFF) std::abort();
  for (auto& e : r.entries) {
    if (e.block > 7 || (e.doubleByte != 0 && e.doubleByte != 1)) std::abort();
    if (!(e.packType >= 0x80 && e.packType <= 0x87) && e.packType != 0x8E) std::abort();
  }
  // Every entry ends at a terminator or TAB byte of some pack.
  if (r.entries.size() > bytes) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  deck::fuzz::Split in(data, size);
  deck::CdTextResult r;
  deck::ParseCdTextReply(in.span(), in.bytes.size(), r);
  Check(r, in.bytes.size());
  deck::DecodeCdTextPacks(in.span(), r);
  Check(r, in.bytes.size());
  return 0;
}
