#include "testmachine/DemoDisc.h"

#include <gtest/gtest.h>

#include <cmath>

#include "cdrom/CdText.h"
#include "imagedrive/CueSheet.h"
#include "testmachine/EmulatedSystem.h"

namespace deck::emu {
namespace {

TEST(DemoDisc, LoadsAsACueImageWithTwoTextBlocksAndMusic) {
  const DemoDiscFiles files = MakeDemoDisc();
  ManualClock clock;
  EmulatedSystem sys(clock);
  sys.PutFile(std::string("C:\\demo\\") + kDemoCueName, files.cue);
  sys.PutFile(std::string("C:\\demo\\") + kDemoBinName, files.bin);
  sys.PutFile(std::string("C:\\demo\\") + kDemoCdTextName, files.cdText);
  CueLoad r = LoadCueSheet(sys, std::string("C:\\demo\\") + kDemoCueName);
  ASSERT_TRUE(r.ok()) << r.error;
  const DiscImage& disc = *r.disc;

  ASSERT_EQ(disc.tracks.size(), files.trackStarts.size());
  EXPECT_GE(disc.tracks.size(), 4u);
  EXPECT_EQ(disc.leadOut, files.leadOut);
  for (std::size_t i = 0; i < disc.tracks.size(); ++i) {
    SCOPED_TRACE("track " + std::to_string(i + 1));
    const ImageTrack& t = disc.tracks[i];
    EXPECT_EQ(t.start, files.trackStarts[i]);
    EXPECT_GE(t.length, 20u * 75);
    EXPECT_LE(t.length, 41u * 75);

    // Music, not silence: loud enough in the middle, and the two channels differ.
    std::vector<std::uint8_t> s(75 * kSectorBytes);
    ASSERT_TRUE(disc.ReadSectors(t.start + t.length / 2, 75, s.data()));
    double energy = 0;
    std::size_t differ = 0;
    for (std::size_t k = 0; k + 3 < s.size(); k += 4) {
      const auto left = static_cast<std::int16_t>(s[k] | s[k + 1] << 8);
      const auto right = static_cast<std::int16_t>(s[k + 2] | s[k + 3] << 8);
      energy += double(left) * left;
      differ += left != right;
    }
    EXPECT_GT(std::sqrt(energy / (s.size() / 4)), 1000.0);
    EXPECT_GT(differ, s.size() / 8);
  }

  CdTextResult text;
  std::vector<std::uint8_t> packs;
  for (const CdTextPack& p : disc.cdText) packs.insert(packs.end(), p.begin(), p.end());
  DecodeCdTextPacks(packs, text);
  EXPECT_EQ(text.blockMask, 3u);
  int titles[2] = {0, 0};
  for (const CdTextEntry& e : text.entries) {
    if (e.packType == 0x80) ++titles[e.block];
    EXPECT_EQ(e.doubleByte, e.block == 1 ? 1 : 0);
  }
  EXPECT_EQ(titles[0], static_cast<int>(disc.tracks.size() + 1));
  EXPECT_EQ(titles[1], static_cast<int>(disc.tracks.size() + 1));
  EXPECT_EQ(text.entries.front().text, "Harbour Lights");
}

}  // namespace
}  // namespace deck::emu
