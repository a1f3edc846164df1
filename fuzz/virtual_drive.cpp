// Command blocks of any content against the virtual drive, each with a buffer of exactly
// the transfer length, interleaved with tray actions and clock steps: a reply must never
// be written past the buffer nor claim more bytes than it has.
#include <cstdint>
#include <vector>

#include "imagedrive/CdTextEncoder.h"
#include "imagedrive/VirtualDrive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace deck::emu;
  ManualClock clock;
  const auto models = DriveModels();
  if (size < 1) return 0;
  VirtualDrive drive(models[data[0] % models.size()], clock, {.spinUpMs = 500});
  auto disc = std::make_shared<DiscImage>(GeneratedDisc({{.length = 300}, {.length = 200, .pregap = 150},
                                                         {.length = 100, .control = kControlData}}));
  CdTextBlock block;
  block.Set(0x80, 0, "Album");
  block.Set(0x80, 1, "One");
  disc->cdText = EncodeCdText({block}, 1, 3).packs;
  drive.LoadAtPowerOn(disc);
  drive.AddReadFault({.firstLba = 10, .count = 5, .times = 2});
  // Records: action, 12 CDB bytes, 2 bytes of transfer length.
  for (std::size_t at = 1; at + 15 <= size; at += 15) {
    const std::uint8_t action = data[at];
    switch (action & 0x07) {
      case 0: drive.OpenTray(); break;
      case 1: drive.CloseTray(); break;
      case 2: drive.InsertDisc(disc); break;
      case 3: drive.RemoveDisc(); break;
      default: break;
    }
    clock.Advance((action >> 3) * 100u);
    const std::uint8_t* cdb = data + at + 1;
    const std::uint32_t length = (data[at + 13] << 8 | data[at + 14]) % 20000;
    std::vector<std::uint8_t> buffer(length);
    const DataDir dir = cdb[0] == 0x15 ? DataDir::Out : length ? DataDir::In : DataDir::None;
    TargetReply r = drive.Execute(cdb, 12, length ? buffer.data() : nullptr, length, dir);
    if (r.transferred > length) __builtin_trap();
  }
  return 0;
}
