#pragma once
// Image files for cue-sheet tests, made at test time: every sector tells which file and
// which sector of it it is, so a test sees where each part of the disc came from.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imagedrive/DiscImage.h"

namespace deck::emu::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Sectors(std::uint8_t tag, std::uint32_t count, std::uint32_t extraBytes = 0) {
  Bytes b(std::size_t{count} * kSectorBytes + extraBytes);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const std::size_t sector = i / kSectorBytes;
    switch (i % 4) {
      case 0: b[i] = tag; break;
      case 1: b[i] = static_cast<std::uint8_t>(sector >> 8); break;
      case 2: b[i] = static_cast<std::uint8_t>(sector); break;
      default: b[i] = static_cast<std::uint8_t>(i % kSectorBytes / 4); break;
    }
  }
  return b;
}

inline void PutLe32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A RIFF WAVE file of 16-bit stereo 44.1 kHz PCM holding samples, with the chunks given
// (whole chunks, header included) between the format and the samples.
inline Bytes Wave(const Bytes& samples, const Bytes& chunksBefore = {}) {
  Bytes w = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
             'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0,
             0x10, 0xB1, 0x02, 0, 4, 0, 16, 0};
  w.insert(w.end(), chunksBefore.begin(), chunksBefore.end());
  w.insert(w.end(), {'d', 'a', 't', 'a', 0, 0, 0, 0});
  PutLe32(w, w.size() - 4, static_cast<std::uint32_t>(samples.size()));
  w.insert(w.end(), samples.begin(), samples.end());
  PutLe32(w, 4, static_cast<std::uint32_t>(w.size() - 8));
  return w;
}

struct SectorId {
  std::uint8_t tag;  // 0 = silence
  std::uint32_t sector;
  bool operator==(const SectorId&) const = default;
};

inline SectorId IdAt(const DiscImage& disc, std::uint32_t lba) {
  std::uint8_t s[kSectorBytes];
  EXPECT_TRUE(disc.ReadSectors(lba, 1, s)) << "lba " << lba;
  return {s[0], static_cast<std::uint32_t>(s[1] << 8 | s[2])};
}

}  // namespace deck::emu::testing
