// Q frames: positions as the image drive gives them beside its sectors, and catalogue and
// ISRC frames laid out by hand from their bit layout.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "Rig.h"
#include "cdrom/QSubChannel.h"

namespace deck::test {
namespace {

using Q = std::array<std::uint8_t, 16>;

Q WithCrc(Q q) {
  const std::uint16_t crc = QCrc(q.data());
  q[10] = static_cast<std::uint8_t>(crc >> 8);
  q[11] = static_cast<std::uint8_t>(crc);
  return q;
}

TEST(QSubChannel, PositionsFromTheDrive) {
  // Track 2 has a 2-second pregap: its index 00 runs from 2850 to 3000.
  Rig rig(Profile::Win98AspiOnly, "mmc", emu::GeneratedDisc({{.length = 3000}, {.length = 4500, .pregap = 150}}));
  struct Case {
    std::uint32_t lba;
    std::uint8_t track, index;
  };
  for (Case c : {Case{0, 1, 1}, Case{2849, 1, 1}, Case{2850, 2, 0}, Case{2999, 2, 0}, Case{3000, 2, 1}}) {
    std::vector<std::uint8_t> buf(2368);
    ASSERT_EQ(rig.engine->ReadAudio({.startLba = c.lba, .sectorCount = 1, .buffer = buf.data(), .bufferSize = 2368, .subChannel = 1}),
              CdSuccess);
    QFrame f;
    ASSERT_TRUE(DecodeQ(buf.data() + 2352, f)) << c.lba;
    EXPECT_EQ(f.adr, 1);
    EXPECT_EQ(f.controlAdr, 0x10);
    EXPECT_EQ(f.track, c.track) << c.lba;
    EXPECT_EQ(f.index, c.index) << c.lba;
    EXPECT_EQ(f.absoluteFrame, c.lba + 150);
  }
}

TEST(QSubChannel, CatalogIsrcAndDamage) {
  QFrame f;
  // Catalogue 4988001234567 as 13 BCD nibbles and a zero nibble.
  ASSERT_TRUE(DecodeQ(WithCrc({0x02, 0x49, 0x88, 0x00, 0x12, 0x34, 0x56, 0x70}).data(), f));
  EXPECT_EQ(f.catalog, "4988001234567");
  // ISRC JPAB09912345: J P A B 0 as 6-bit codes (letters from 11h), then 9912345 in BCD.
  const std::uint64_t chars[] = {0x11 + 'J' - 'A', 0x11 + 'P' - 'A', 0x11, 0x12, 0x00};
  std::uint64_t bits = 0;
  for (std::uint64_t c : chars) bits = bits << 6 | c;
  bits = bits << 2;  // two zero bits
  for (int d : {9, 9, 1, 2, 3, 4, 5}) bits = bits << 4 | static_cast<std::uint64_t>(d);
  bits <<= 4;
  Q isrc{0x03};
  for (int i = 0; i < 8; ++i) isrc[1 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  ASSERT_TRUE(DecodeQ(WithCrc(isrc).data(), f));
  EXPECT_EQ(f.isrc, "JPAB09912345");

  Q position = WithCrc({0x01, 0x02, 0x01, 0, 0, 0, 0, 0x01, 0x02, 0x03});
  ASSERT_TRUE(DecodeQ(position.data(), f));
  EXPECT_EQ(f.absoluteFrame, 4500u + 2 * 75 + 3);
  position[9] ^= 1;  // the CRC no longer holds
  EXPECT_FALSE(DecodeQ(position.data(), f));
  Q noCrc = {0x01, 0x02, 0x01, 0, 0, 0, 0, 0x01, 0x02, 0x03};  // a drive that gives none
  EXPECT_TRUE(DecodeQ(noCrc.data(), f));
  EXPECT_FALSE(DecodeQ(WithCrc({0x01, 0x1A, 0x01}).data(), f));  // not BCD
  EXPECT_FALSE(DecodeQ(WithCrc({0x05}).data(), f));              // no such ADR
}

}  // namespace
}  // namespace deck::test
