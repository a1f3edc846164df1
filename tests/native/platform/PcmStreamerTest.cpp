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

// The device is never left to run empty right at the end (Wine stops its stream then and
// drops what PulseAudio still holds): a block of silence follows, and the play ends only
// once that has played too, never showing the end while sound is still queued.
TEST_F(Streaming, EndsOnlyAfterTheLastSectorAndTheSilenceAfterItAreHeard) {
  streamer.Play(source, 10, 40);
  Listen(30 * kSectorMs / 3);
  EXPECT_EQ(sound.heard().bytes, Sectors(10, 30));
  StreamPosition p = streamer.Where();
  EXPECT_EQ(p.state, StreamState::Playing);
  EXPECT_EQ(p.sector, 39u);
  Listen(1000);
  Heard h = sound.heard();
  EXPECT_EQ(h.bytes, ThenSilence(Sectors(10, 30)));
  EXPECT_EQ(h.resets.size(), 1u);  // the play's start only
  p = streamer.Where();
  EXPECT_EQ(p.state, StreamState::Ended);
  EXPECT_EQ(p.sector, 40u);
}

// Finishing early: what is queued before the new end plays out, nothing after it is heard,
// and the play ends there.
TEST_F(Streaming, FinishingAtASectorPlaysUpToItExactly) {
  const struct {
    const char* what;
    std::uint32_t at;  // the new end; what is read ahead reaches past 200 after the first second
    bool reset;        // sectors past the end were queued: the device is reset there
  } cases[] = {{"beyond what was read", 400, false}, {"inside what is queued", 100, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    emu::ManualClock clock;
    SoundRecorder sound{clock};
    PcmStreamer streamer{sound};
    streamer.Play(source, 0, 7500);
    auto listen = [&](std::uint32_t ms) {
      for (std::uint32_t t = 0; t < ms; t += 10) {
        streamer.Settle();
        clock.Advance(10);
      }
      streamer.Settle();
    };
    listen(1000);
    streamer.FinishAt(c.at);
    const std::uint32_t reads = source.reads;
    listen(6000);
    Heard h = sound.heard();
    const std::vector<std::uint8_t> want = Sectors(0, c.at);
    if (c.reset) {
      // Reset as soon as the thread saw the position there: at most one step later.
      ASSERT_GE(h.bytes.size(), want.size());
      EXPECT_LE(h.bytes.size(), want.size() + kPcmBytesPerSecond / 100);
      EXPECT_EQ(std::vector<std::uint8_t>(h.bytes.begin(), h.bytes.begin() + want.size()), want);
      EXPECT_EQ(h.resets.size(), 2u);
      EXPECT_EQ(source.reads, reads);
    } else {
      EXPECT_EQ(h.bytes, ThenSilence(want));
      EXPECT_EQ(h.resets.size(), 1u);
    }
    EXPECT_EQ(streamer.Where().state, StreamState::Ended);
    EXPECT_EQ(streamer.Where().sector, c.at);
  }
}

// A device whose position never moves: the cut comes once the block holding the end has
// played out, not never.
TEST_F(Streaming, FinishingOnADeviceWithoutAPositionCutsOnceTheBlockHoldingTheEndPlayed) {
  struct NoPosition : SoundOutput {
    SoundOutput& real;
    explicit NoPosition(SoundOutput& r) : real(r) {}
    struct Device : PcmDevice {
      std::unique_ptr<PcmDevice> d;
      bool Queue(const std::uint8_t* data, std::uint32_t bytes) override { return d->Queue(data, bytes); }
      std::uint32_t QueuedBlocks() override { return d->QueuedBlocks(); }
      void Pause() override { d->Pause(); }
      void Resume() override { d->Resume(); }
      void Reset() override { d->Reset(); }
      std::uint64_t PlayedBytes() override { return 0; }
    };
    std::unique_ptr<PcmDevice> OpenPcm(ThreadEvent& played) override {
      auto dev = std::make_unique<Device>();
      dev->d = real.OpenPcm(played);
      return dev;
    }
  };
  emu::ManualClock clock;
  SoundRecorder sound{clock};
  NoPosition stuck{sound};
  PcmStreamer streamer{stuck};
  streamer.Play(source, 0, 7500);
  for (int i = 0; i < 100; ++i) {
    streamer.Settle();
    clock.Advance(10);
  }
  streamer.FinishAt(100);  // in the block of sectors 85 to 111 (4, then 27 a block)
  for (int i = 0; i < 600; ++i) {
    streamer.Settle();
    clock.Advance(10);
  }
  streamer.Settle();
  const std::size_t heard = sound.heard().bytes.size();
  EXPECT_GE(heard, std::size_t{112} * kPcmSectorBytes);
  EXPECT_LE(heard, std::size_t{112} * kPcmSectorBytes + kPcmBytesPerSecond / 100);
  EXPECT_EQ(streamer.Where().state, StreamState::Ended);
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
