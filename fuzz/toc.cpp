// READ TOC format 0 replies, parsed directly and through the two-step read.
#include <cstdlib>

#include "FuzzInput.h"
#include "cdrom/ScsiCommands.h"
#include "tests/native/cdrom/FakeScsiDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  deck::fuzz::Split in(data, size);
  deck::TableOfContents toc = deck::ParseScsiToc(in.span(), in.bytes.size());
  if (toc.entries.size() > in.bytes.size() / 8) std::abort();
  for (auto& e : toc.entries)
    if (e.number < 1 || e.number > 99) std::abort();

  deck::testing::FakeScsiDevice dev;
  dev.answer = [&](deck::ScsiRequest& r, deck::ScsiOutcome& o) {
    std::size_t n = std::min<std::size_t>(in.bytes.size(), r.transferLength);
    std::copy_n(in.bytes.begin(), n, static_cast<std::uint8_t*>(r.buffer));
    o.transferred = static_cast<std::uint32_t>(n);
    return deck::ScsiGood;
  };
  deck::ReadTableOfContents(dev, toc);
  return 0;
}
