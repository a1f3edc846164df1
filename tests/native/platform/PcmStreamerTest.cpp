#include "platform/PcmStreamer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "native/platform/SoundRecorder.h"

namespace deck::test {
namespace {

// Each sector's bytes say which sector it is.
void Pattern(std::uint32_t lba, std::uint8_t* out) {
  for (std::uint32_t i = 0; i < kPcmSectorBytes; ++i) out[i] = static_cast<std::uint8_t>(lba * 7 + i / 4);
}
std::vector<std::uint8_t> Sectors(std::uint32_t first, std::uint32_t count) {
  std::vector<std::uint8_t> v(std::size_t{count} * kPcmSectorBytes);
  for (std::uint32_t i = 0; i < count; ++i) Pattern(first + i, v.data() + std::size_t{i} * kPcmSectorBytes);
  return v;
}

struct PatternSource : SectorSource {
  Mutex m;
  std::set<std::uint32_t> gone;  // reading this sector finds the disc gone
  std::uint32_t reads = 0;
  bool ReadSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) override {
    Lock g(m);
    ++reads;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (gone.count(lba + i)) return false;
      Pattern(lba + i, out + std::size_t{i} * kPcmSectorBytes);
    }
    return true;
  }
};

constexpr std::uint32_t kSectorMs = 40;  // 3 sectors, exactly

class Streaming : public ::testing::Test {
 protected:
  emu::ManualClock clock;
  SoundRecorder sound{clock};
  PatternSource source;
  PcmStreamer streamer{sound};

  // Plays on in steps the read-ahead easily covers.
  void Listen(std::uint32_t ms) {
    for (std::uint32_t t = 0; t < ms; t += kSectorMs * 10) {
      streamer.Settle();
      clock.Advance(std::min(kSectorMs * 10, ms - t));
    }
    streamer.Settle();
  }
};

TEST_F(Streaming, PlaysTheSectorsFromTheStartInOrderAndReadsInLargeBlocks) {
  streamer.Play(source, 1000, 1300);
  Listen(3 * 1000);  // 225 sectors
  Heard h = sound.heard();
  EXPECT_EQ(h.bytes, Sectors(1000, 225));
  EXPECT_TRUE(h.gaps.empty());
  EXPECT_EQ(streamer.Where().sector, 1225u);
  EXPECT_EQ(streamer.Where().state, StreamState::Playing);
  // A short first block, then blocks of 27: far fewer reads than sectors.
  EXPECT_LE(source.reads, 2 + (225 + kPcmBlocks * PcmStreamer::kBlockSectors) / PcmStreamer::kBlockSectors);
}

TEST_F(Streaming, EndsAfterTheLastSectorIsHeard) {
  streamer.Play(source, 10, 40);
  Listen(1000);
  EXPECT_EQ(sound.heard().bytes, Sectors(10, 30));
  const StreamPosition p = streamer.Where();
  EXPECT_EQ(p.state, StreamState::Ended);
  EXPECT_EQ(p.sector, 40u);
}

TEST_F(Streaming, PauseHoldsThePositionAndResumeLosesAndDoublesNothing) {
  streamer.Play(source, 0, 7500);
  Listen(2000);
  streamer.Pause();
  const std::uint32_t at = streamer.Where().sector;
  EXPECT_EQ(at, 150u);
  Listen(5000);
  EXPECT_EQ(streamer.Where().sector, at);
  EXPECT_EQ(streamer.Where().state, StreamState::Paused);
  streamer.Resume();
  Listen(2000);
  Heard h = sound.heard();
  EXPECT_EQ(h.bytes, Sectors(0, 300));
  EXPECT_TRUE(h.gaps.empty());
}

TEST_F(Streaming, ANewPlayReplacesWhatIsQueuedAndStartsExactlyThere) {
  streamer.Play(source, 0, 7500);
  Listen(1000);
  streamer.Play(source, 5000, 7500);
  EXPECT_EQ(streamer.Where().sector, 5000u);
  Listen(1000);
  std::vector<std::uint8_t> want = Sectors(0, 75);
  std::vector<std::uint8_t> then = Sectors(5000, 75);
  want.insert(want.end(), then.begin(), then.end());
  EXPECT_EQ(sound.heard().bytes, want);
}

TEST_F(Streaming, StopSilencesAtOnceAndReadsNoMore) {
  streamer.Play(source, 0, 7500);
  Listen(400);
  streamer.Stop();
  const std::uint32_t reads = source.reads;
  const std::size_t heard = sound.heard().bytes.size();
  Listen(2000);
  EXPECT_EQ(source.reads, reads);
  EXPECT_EQ(sound.heard().bytes.size(), heard);
  EXPECT_EQ(streamer.Where().state, StreamState::Idle);
}

TEST_F(Streaming, ADiscGoneEndsPlayAtOnce) {
  source.gone.insert(300);
  streamer.Play(source, 0, 7500);
  Listen(3000);
  EXPECT_EQ(streamer.Where().state, StreamState::Gone);
  // What was read before the block that found it gone was dropped with the queue.
  EXPECT_LT(sound.heard().bytes.size(), std::size_t{300} * kPcmSectorBytes);
}

TEST(StreamingWithoutDevice, EveryCommandDoesNothing) {
  emu::ManualClock clock;
  SoundRecorder sound{clock, /*hasDevice=*/false};
  PatternSource source;
  PcmStreamer streamer{sound};
  EXPECT_FALSE(streamer.HasDevice());
  streamer.Play(source, 0, 100);
  streamer.Settle();
  EXPECT_EQ(source.reads, 0u);
  EXPECT_EQ(streamer.Where().state, StreamState::Idle);
}

}  // namespace
}  // namespace deck::test
