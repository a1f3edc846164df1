#include "cdrom/CdText.h"

#include <algorithm>

#include "cdrom/BigEndian.h"

namespace deck {

namespace {
bool Decoded(std::uint8_t type) { return (type >= 0x80 && type <= 0x87) || type == 0x8E; }
}  // namespace

void DecodeCdTextPacks(std::span<const std::uint8_t> packs, CdTextResult& out) {
  out = CdTextResult{};
  std::string current, previous;
  // A two-byte terminator or TAB may straddle two packs; its second byte is still skipped.
  bool skipNext = false;
  // Discs write a TAB as a text of its own, followed by its terminator; that terminator
  // belongs to the TAB and must not count as one more (empty) track.
  bool afterTab = false;
  for (std::size_t off = 0; off + kCdTextPackSize <= packs.size(); off += kCdTextPackSize) {
    const std::uint8_t* p = packs.data() + off;
    std::uint8_t type = p[0];
    if (!Decoded(type)) continue;
    std::uint8_t track = p[1];
    std::uint8_t block = (p[3] >> 4) & 0x07;
    int doubleByte = (p[3] & 0x80) ? 1 : 0;
    out.blockMask |= 1u << block;
    for (int i = 4; i < 16; ++i) {
      if (skipNext) {
        skipNext = false;
        continue;
      }
      std::uint8_t c = p[i];
      if (c != 0x00 && c != 0x09) {
        current.push_back(static_cast<char>(c));
        afterTab = false;
        continue;
      }
      if (c == 0x00 && current.empty()) {
        // An empty text is a track without this field: no entry, but the next text
        // belongs to the next track, or every later text in the pack lands too early.
        if (!afterTab) {
          ++track;
          previous.clear();
        }
        afterTab = false;
        skipNext = doubleByte != 0;
        continue;
      }
      // TAB repeats the previous track's text, even an empty one.
      const std::string& text = c == 0x09 ? previous : current;
      out.entries.push_back({.packType = type, .track = track, .block = block,
                             .doubleByte = doubleByte, .text = text});
      ++track;
      previous = out.entries.back().text;
      current.clear();
      afterTab = c == 0x09;
      skipNext = doubleByte != 0;
    }
  }
}

void ParseCdTextReply(std::span<const std::uint8_t> reply, std::size_t returned, CdTextResult& out) {
  out = CdTextResult{};
  std::size_t limit = std::min(reply.size(), returned);
  if (limit < 4) return;
  std::size_t n = static_cast<std::uint16_t>(GetBe16(reply.data()) + 2);
  std::size_t count = n >= 2 ? (n - 2) / kCdTextPackSize : 0;
  count = std::min(count, (limit - 4) / kCdTextPackSize);
  if (count == 0) return;
  DecodeCdTextPacks(reply.subspan(4, count * kCdTextPackSize), out);
}

}  // namespace deck
