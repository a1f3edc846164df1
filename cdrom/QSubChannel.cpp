#include "cdrom/QSubChannel.h"

namespace deck {

namespace {

bool Bcd(std::uint8_t b, std::uint8_t& out) {
  if ((b >> 4) > 9 || (b & 0x0F) > 9) return false;
  out = static_cast<std::uint8_t>((b >> 4) * 10 + (b & 0x0F));
  return true;
}

char IsrcLetter(std::uint32_t code) {
  if (code <= 9) return static_cast<char>('0' + code);
  if (code >= 0x11 && code <= 0x2A) return static_cast<char>('A' + code - 0x11);
  return 0;
}

}  // namespace

std::uint16_t QCrc(const std::uint8_t* q) {
  std::uint16_t crc = 0;
  for (int i = 0; i < 10; ++i) {
    crc ^= static_cast<std::uint16_t>(q[i] << 8);
    for (int k = 0; k < 8; ++k) crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
  }
  return static_cast<std::uint16_t>(~crc);
}

bool DecodeQ(const std::uint8_t* q, QFrame& out) {
  out = QFrame{};
  const std::uint16_t stored = static_cast<std::uint16_t>(q[10] << 8 | q[11]);
  if (stored != 0 && stored != QCrc(q)) return false;
  // The drive gives control in the high nibble, as on the disc.
  out.controlAdr = static_cast<std::uint8_t>((q[0] & 0x0F) << 4 | q[0] >> 4);
  out.adr = q[0] & 0x0F;
  if (out.adr == 1) {
    std::uint8_t m, s, f;
    if (q[1] == 0xAA) {
      out.track = 0xAA;
    } else if (!Bcd(q[1], out.track)) {
      return false;
    }
    if (!Bcd(q[2], out.index) || !Bcd(q[7], m) || !Bcd(q[8], s) || !Bcd(q[9], f) || s > 59 || f > 74) return false;
    out.absoluteFrame = m * 4500u + s * 75u + f;
    return true;
  }
  if (out.adr == 2) {
    for (int i = 0; i < 13; ++i) {
      const std::uint8_t nibble = (i % 2 == 0) ? q[1 + i / 2] >> 4 : q[1 + i / 2] & 0x0F;
      if (nibble > 9) return false;
      out.catalog += static_cast<char>('0' + nibble);
    }
    return true;
  }
  if (out.adr == 3) {
    std::uint64_t bits = 0;
    for (int i = 1; i <= 8; ++i) bits = bits << 8 | q[i];
    for (int i = 0; i < 5; ++i) {
      const char c = IsrcLetter(static_cast<std::uint32_t>(bits >> (58 - 6 * i)) & 0x3F);
      if (!c) return false;
      out.isrc += c;
    }
    for (int i = 0; i < 7; ++i) {
      const auto digit = static_cast<std::uint32_t>(bits >> (28 - 4 * i)) & 0x0F;
      if (digit > 9) return false;
      out.isrc += static_cast<char>('0' + digit);
    }
    return true;
  }
  return false;
}

}  // namespace deck
