// A drive's replies to every command the engine's SCSI path sends: standard INQUIRY,
// MODE SENSE page 31h, TOC, sessions, CD-TEXT, Q sub-channel, raw reads, with any status,
// any sense data and any count of bytes moved, all from the input.
#include <vector>

#include "cdrom/CdText.h"
#include "cdrom/RawRead.h"
#include "cdrom/ScsiCommands.h"
#include "cdrom/Toc.h"
#include "fuzz/FuzzStream.h"
#include "tests/native/cdrom/FakeScsiDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace deck;
  fuzz::Stream in(data, size);
  testing::FakeScsiDevice dev;
  dev.answer = [&](ScsiRequest& r, ScsiOutcome& o) {
    const std::uint8_t how = in.Byte();
    o.transferred = std::min<std::uint32_t>(r.transferLength, in.U32() % (r.transferLength + 1));
    if (r.direction == kScsiDirIn && r.buffer) in.Take(r.buffer, o.transferred);
    in.Take(o.sense.data(), o.sense.size());
    o.targetStatus = in.Byte();
    const ScsiCompletion c{.kind = static_cast<ScsiCompletion::Kind>(how % 4), .targetStatus = o.targetStatus};
    return ClassifyCompletion(c, o.sense);
  };
  std::uint8_t inquiry[36];
  Inquiry(dev, inquiry, sizeof inquiry);
  UnitReadyWithRetries(dev, 3);
  int sessions = 0;
  ReadSessionCount(dev, sessions);
  TableOfContents toc;
  ReadTableOfContents(dev, toc);
  CdTextResult text;
  ReadCdText(dev, text);
  SubChannelPosition position;
  ReadCurrentPosition(dev, position);
  int method = ReadMethodUnprobed;
  SetDriveReadSpeed(&dev, method, in.Byte() & 1 ? kFastestSpeed : 0);
  std::vector<std::uint8_t> buffer(13 * kCdDaSubQSectorSize);
  for (int i = 0; i < 3; ++i) {
    const bool q = in.Byte() & 1;
    ReadAudioSectors(&dev, method, {.startLba = in.U32(), .sectorCount = 13, .buffer = buffer.data(),
                                    .bufferSize = static_cast<std::uint32_t>(buffer.size()), .subChannel = q});
  }
  return 0;
}
