#pragma once
// An independent reading of CD-TEXT packs for the tests: every terminator ends a text and
// moves to the next track (empty texts included), a TAB text repeats the previous track.
// It also checks each pack's CRC, sequence number, track field and character position.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "imagedrive/CdTextEncoder.h"

namespace deck::emu::testing {

using TextKey = std::tuple<int, int, int>;  // block, pack type, track

// firstTrack: the track whose text follows the album's.
inline std::map<TextKey, std::string> ReferenceTexts(const std::vector<CdTextPack>& packs,
                                                     int firstTrack = 1) {
  std::map<TextKey, std::string> texts;
  std::string current, previous;
  int type = -1, block = -1, track = 0, sequence = 0;
  bool skip = false;
  for (std::size_t i = 0; i < packs.size(); ++i) {
    SCOPED_TRACE("pack " + std::to_string(i));
    const CdTextPack& p = packs[i];
    EXPECT_EQ(p[16] << 8 | p[17], CdTextCrc(p.data(), 16));
    const int b = (p[3] >> 4) & 7;
    if (b != block) sequence = 0;
    EXPECT_EQ(p[2], sequence++);
    if (p[0] == 0x8F) {
      block = b;
      type = -1;
      continue;
    }
    const bool dbcs = p[3] & 0x80;
    const std::size_t width = dbcs ? 2 : 1;
    if (p[0] != type || b != block) {
      type = p[0];
      block = b;
      track = p[1];
      current.clear();
      previous.clear();
      skip = false;
    }
    if (!skip) {
      EXPECT_EQ(p[1], track);
      EXPECT_EQ(p[3] & 0x0F, std::min<std::size_t>(15, current.size() / width));
    }
    for (int k = 4; k < 16; ++k) {
      if (skip) {
        skip = false;
        continue;
      }
      if (p[k] != 0) {
        current.push_back(static_cast<char>(p[k]));
        continue;
      }
      if (current == std::string(width, '\t')) current = previous;
      if (!current.empty()) texts[{block, type, track}] = current;
      previous = current;
      current.clear();
      track = track == 0 ? firstTrack : track + 1;
      skip = dbcs;
    }
  }
  return texts;
}

}  // namespace deck::emu::testing
