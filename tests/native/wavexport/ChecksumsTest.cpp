// CRC-32 and AccurateRip track checksums against values from independent tools:
// Python's zlib.crc32 and whipper's accuraterip-checksum (v1 and v2) over the same PCM
// bytes written as WAV files by Python's wave module.

#include <gtest/gtest.h>

#include <vector>

#include "platform/CpuFeatures.h"
#include "testmachine/DemoDisc.h"
#include "wavexport/RipChecksums.h"

namespace deck::test {
namespace {

// The bytes both sides generate: x = x * 1103515245 + 12345, byte = (x >> 16) & 0xFF.
std::vector<std::uint8_t> LcgBytes(std::size_t n, std::uint32_t seed) {
  std::vector<std::uint8_t> out(n);
  std::uint32_t x = seed;
  for (auto& b : out) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return out;
}

// Each case runs on the processor's own paths and again on the plain ones.
class Checksums : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { AllowCpuVectorPaths(GetParam()); }
  void TearDown() override { AllowCpuVectorPaths(true); }
};
INSTANTIATE_TEST_SUITE_P(Paths, Checksums, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Vector" : "Plain"; });

struct Sums {
  std::uint32_t crc, v1, v2;
};

Sums Compute(const std::uint8_t* data, std::uint32_t sectors, bool first, bool last, std::size_t step) {
  Crc32 crc;
  AccurateRipSums ar(sectors * kSamplesPerSector, first, last);
  const std::size_t bytes = std::size_t{sectors} * 2352;
  for (std::size_t at = 0; at < bytes; at += step) {
    const std::size_t n = std::min(step, bytes - at);
    crc.Update(data + at, n);
    ar.Update(data + at, n);
  }
  return {crc.Value(), ar.V1(), ar.V2()};
}

TEST_P(Checksums, Crc32KnownValues) {
  EXPECT_EQ(Crc32Of("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32Of("", 0), 0u);
  // Pieces of 13 bytes go a byte at a time, those of 100 and the whole also 64 bytes at a
  // time where the processor has carry-less multiplication: all agree.
  std::vector<std::uint8_t> b = LcgBytes(1000, 7);
  for (std::size_t piece : {std::size_t{13}, std::size_t{100}, std::size_t{64}}) {
    Crc32 c;
    for (std::size_t at = 0; at < b.size(); at += piece) c.Update(b.data() + at, std::min(piece, b.size() - at));
    EXPECT_EQ(c.Value(), Crc32Of(b.data(), b.size())) << piece;
  }
  EXPECT_EQ(Crc32Of(b.data(), b.size()), 0xBEB7EBE8u);  // zlib.crc32 of the same bytes
}

TEST_P(Checksums, TracksOfGeneratedBytes) {
  struct Case {
    std::uint32_t sectors;
    bool first, last;
    Sums expected;
  };
  // accuraterip-checksum FILE N TOTAL: track 1 of 1 is first and last, 1 of 2 first,
  // 2 of 2 last, 2 of 3 neither. 12 sectors are shorter than both skipped ends together.
  const Case cases[] = {
      {12, true, true, {0x106BE436, 0xD70E040E, 0xD72E292F}},
      {12, true, false, {0x106BE436, 0x67D1EEB0, 0x686EACD4}},
      {12, false, true, {0x106BE436, 0x6F72BC74, 0x6FB3A8CE}},
      {12, false, false, {0x106BE436, 0x0036A716, 0x00F42C73}},
      {30, true, true, {0xBC9F9489, 0x1E3B51C0, 0x21554998}},
      {30, true, false, {0xBC9F9489, 0xA188B012, 0xA60DC22E}},
      {30, false, true, {0xBC9F9489, 0x5C81BA4A, 0x5FBD8B20}},
      {30, false, false, {0xBC9F9489, 0xDFCF189C, 0xE47603B6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sectors) + (c.first ? " first" : "") + (c.last ? " last" : ""));
    std::vector<std::uint8_t> pcm = LcgBytes(std::size_t{c.sectors} * 2352, c.sectors);
    for (std::size_t step : {std::size_t{30576}, std::size_t{2352}, std::size_t{4}}) {
      Sums s = Compute(pcm.data(), c.sectors, c.first, c.last, step);
      EXPECT_EQ(s.crc, c.expected.crc) << step;
      EXPECT_EQ(s.v1, c.expected.v1) << step;
      EXPECT_EQ(s.v2, c.expected.v2) << step;
    }
  }
}

#ifndef _WIN32
// The demo disc's tracks, cut from its BIN at the TOC's starts. Its synthesis takes the
// host's libm; the Windows runtime rounds some sines otherwise, so these values are the
// host build's.
TEST_P(Checksums, DemoDiscTracks) {
  const Sums expected[] = {{0x8C60FAE9, 0xFA190726, 0xDC6335F4}, {0xC19A2FF5, 0x29A4306B, 0xEDD02338},
                           {0x50399B12, 0xCCC16EEF, 0xF9C3480D}, {0xE7FAB9BF, 0x07D92DD8, 0x26850429},
                           {0xF79E3DCE, 0x2BA8BB87, 0xCB9043E8}};
  emu::DemoDiscFiles demo = emu::MakeDemoDisc();
  ASSERT_EQ(demo.trackStarts.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    const std::uint32_t start = demo.trackStarts[i], end = i + 1 < 5 ? demo.trackStarts[i + 1] : demo.leadOut;
    Sums s = Compute(demo.bin.data() + std::size_t{start} * 2352, end - start, i == 0, i == 4, 30576);
    EXPECT_EQ(s.crc, expected[i].crc) << i;
    EXPECT_EQ(s.v1, expected[i].v1) << i;
    EXPECT_EQ(s.v2, expected[i].v2) << i;
  }
}
#endif

}  // namespace
}  // namespace deck::test
