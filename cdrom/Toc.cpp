#include "cdrom/Toc.h"

#include <algorithm>

#include "platform/ByteOrder.h"
#include "cdrom/CdTypes.h"

namespace deck {

namespace {
std::size_t Limit(std::span<const std::uint8_t> reply, std::size_t returned) {
  return std::min(reply.size(), returned);
}

std::int32_t MsfFrames(const std::uint8_t* p) {
  return static_cast<std::int32_t>(Msf::ToFrames(p[0], p[1], p[2]));
}
}  // namespace

void ComputeLengths(TableOfContents& toc) {
  std::int32_t next = toc.leadOut;
  for (std::size_t i = toc.entries.size(); i-- > 0;) {
    TocEntry& e = toc.entries[i];
    bool last = i + 1 == toc.entries.size();
    // Addresses come from the drive unchecked; wrap rather than overflow.
    e.length = (last && !toc.hasLeadOut)
                   ? 0
                   : static_cast<std::int32_t>(static_cast<std::uint32_t>(next) -
                                               static_cast<std::uint32_t>(e.start));
    next = e.start;
  }
}

TableOfContents ParseScsiToc(std::span<const std::uint8_t> reply, std::size_t returned) {
  TableOfContents toc;
  std::size_t limit = Limit(reply, returned);
  if (limit < 4) return toc;
  std::size_t n = static_cast<std::uint16_t>(GetBe16(reply.data()) + 2);
  limit = std::min(limit, n);
  for (std::size_t off = 4; off + 8 <= limit; off += 8) {
    const std::uint8_t* d = reply.data() + off;
    std::uint8_t number = d[2];
    std::int32_t start = static_cast<std::int32_t>(GetBe32(d + 4));
    if (number == kLeadOutTrack) {
      toc.leadOut = start;
      toc.hasLeadOut = true;
    } else if (number >= 1 && number <= 99) {
      toc.entries.push_back({.number = number, .controlAdr = d[1], .start = start});
    }
  }
  ComputeLengths(toc);
  return toc;
}

bool ParseSessionCount(std::span<const std::uint8_t> reply, std::size_t returned, int& count) {
  if (Limit(reply, returned) < 4) return false;
  count = reply[3] - reply[2] + 1;
  return true;
}

TableOfContents ParseClassToc(std::span<const std::uint8_t> reply, std::size_t returned) {
  TableOfContents toc;
  std::size_t limit = Limit(reply, returned);
  if (limit < 4) return toc;
  std::size_t length = GetBe16(reply.data());
  std::size_t count = length >= 2 ? (length - 2) / 8 : 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t off = 4 + i * 8;
    if (off + 8 > limit) break;
    const std::uint8_t* d = reply.data() + off;
    std::int32_t start = MsfFrames(d + 5);
    if (d[2] == kLeadOutTrack) {
      toc.leadOut = start;
      toc.hasLeadOut = true;
    } else if (d[2] >= 1 && d[2] <= 99) {
      toc.entries.push_back({.number = d[2], .controlAdr = d[1], .start = start});
    }
  }
  if (!toc.hasLeadOut) return TableOfContents{};
  ComputeLengths(toc);
  return toc;
}

bool ParseSubChannelPosition(std::span<const std::uint8_t> reply, std::size_t returned,
                             SubChannelPosition& out) {
  if (Limit(reply, returned) < 16) return false;
  const std::uint8_t* p = reply.data();
  out.audioStatus = p[1];
  out.controlAdr = p[5];
  out.track = p[6];
  out.absolute = static_cast<std::int32_t>(GetBe32(p + 8));
  out.relative = static_cast<std::int32_t>(GetBe32(p + 12));
  return true;
}

bool ParseClassQChannel(std::span<const std::uint8_t> reply, std::size_t returned,
                        SubChannelPosition& out) {
  if (Limit(reply, returned) < 16) return false;
  const std::uint8_t* p = reply.data();
  out.audioStatus = p[1];
  out.controlAdr = p[5];
  out.track = p[6];
  out.absolute = MsfFrames(p + 9);
  out.relative = MsfFrames(p + 13);
  return true;
}

}  // namespace deck
