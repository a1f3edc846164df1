#pragma once
// One formatted Q sub-channel frame as READ CD returns it beside a sector (16 bytes):
// a position (ADR 1) with track and index, the disc's catalogue number (ADR 2) or the
// track's ISRC (ADR 3). A frame whose CRC does not hold is not taken; a drive that leaves
// the CRC bytes zero is believed.

#include <cstdint>
#include <string>

namespace deck {

struct QFrame {
  std::uint8_t controlAdr = 0;  // control in the low nibble, ADR in the high, as in the TOC
  std::uint8_t adr = 0;
  std::uint8_t track = 0, index = 0;  // ADR 1, binary (AAh = lead-out)
  std::uint32_t absoluteFrame = 0;    // ADR 1: frame number of the sector (LBA + 150)
  std::string catalog;                // ADR 2: 13 digits
  std::string isrc;                   // ADR 3: 12 characters
};

// false when the frame is damaged or not one of the three kinds.
bool DecodeQ(const std::uint8_t* q, QFrame& out);

// The CRC the Q channel carries (CRC-16 CCITT, stored inverted), over its first 10 bytes.
std::uint16_t QCrc(const std::uint8_t* q);

}  // namespace deck
