#include "imagedrive/MachineAudio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/testmachine/MachineFixture.h"

namespace deck::emu::test {
namespace {

struct FakeOutput : PcmOutput {
  std::vector<std::string> calls;
  void Start() override { calls.push_back("start"); }
  void Pause() override { calls.push_back("pause"); }
  void Resume() override { calls.push_back("resume"); }
  void Reset() override { calls.push_back("reset"); }
};

// The sample bytes the drive reads for a sector, to check what was fed.
std::vector<std::uint8_t> SectorBytes(std::uint32_t lba) {
  std::vector<std::uint8_t> s(kSectorBytes);
  FillPatternSector(lba, s.data());
  return s;
}

class Feeding : public ::testing::Test {
 protected:
  ManualClock clock;
  Drive cd{clock};
  FakeOutput output;
  AudioFeeder feeder{output, [this] { return cd.drive.HeadLba(); }};
  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(8 * kSectorBytes);

  void SetUp() override { cd.drive.SetAudioSink(&feeder); }
  void TearDown() override { cd.drive.SetAudioSink(nullptr); }
  void Send(std::initializer_list<std::uint8_t> cdb) {
    std::vector<std::uint8_t> c(cdb);
    TargetReply r = cd.drive.Execute(c.data(), c.size(), nullptr, 0, DataDir::None);
    ASSERT_EQ(r.status, 0);
  }
  void Play(std::uint32_t lba, std::uint32_t length) {
    Send({0xA5, 0, static_cast<std::uint8_t>(lba >> 24), static_cast<std::uint8_t>(lba >> 16),
          static_cast<std::uint8_t>(lba >> 8), static_cast<std::uint8_t>(lba), static_cast<std::uint8_t>(length >> 24),
          static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 8),
          static_cast<std::uint8_t>(length), 0, 0});
  }
};

TEST_F(Feeding, FeedsTheDriveSectorsInOrderUpToTheEnd) {
  Play(kTrack2, 12);
  EXPECT_EQ(output.calls, (std::vector<std::string>{"reset", "start"}));
  ASSERT_EQ(feeder.Fill(block.data(), 8, 0), 8u);
  EXPECT_TRUE(std::equal(block.begin(), block.begin() + kSectorBytes, SectorBytes(kTrack2).begin()));
  EXPECT_TRUE(std::equal(block.begin() + 7 * kSectorBytes, block.end(), SectorBytes(kTrack2 + 7).begin()));
  EXPECT_EQ(feeder.Fill(block.data(), 8, 8), 4u);  // only what is left of the play
  EXPECT_EQ(feeder.Fill(block.data(), 8, 12), 0u);
  EXPECT_FALSE(feeder.Playing());
}

TEST_F(Feeding, PauseResumeStopReachTheOutputAtOnce) {
  Play(0, 7500);
  output.calls.clear();
  Send({0x4B, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // pause
  EXPECT_EQ(feeder.Fill(block.data(), 8, 0), 0u);  // nothing new while paused
  Send({0x4B, 0, 0, 0, 0, 0, 0, 0, 1, 0});  // resume
  EXPECT_EQ(feeder.Fill(block.data(), 8, 0), 8u);
  Send({0x1B, 0, 0, 0, 0, 0});  // stop
  EXPECT_EQ(output.calls, (std::vector<std::string>{"pause", "resume", "reset"}));
  EXPECT_EQ(feeder.Fill(block.data(), 8, 0), 0u);
}

TEST_F(Feeding, SeekingPlayRestartsFromTheNewPlace) {
  Play(0, 7500);
  feeder.Fill(block.data(), 8, 0);
  output.calls.clear();
  Play(kTrack3, 300);
  ASSERT_GE(output.calls.size(), 2u);
  EXPECT_EQ(output.calls.back(), "start");
  EXPECT_EQ(output.calls[output.calls.size() - 2], "reset");
  EXPECT_EQ(feeder.NextLba(), kTrack3);
}

TEST_F(Feeding, FollowsTheDriveClockWhenItDrifts) {
  Play(0, 7500);
  ASSERT_EQ(feeder.Fill(block.data(), 8, 0), 8u);
  // The sound device stalled for two seconds (150 sectors) while the drive moved on.
  clock.Advance(2000);
  ASSERT_EQ(feeder.Fill(block.data(), 8, 0), 8u);
  EXPECT_TRUE(std::equal(block.begin(), block.begin() + kSectorBytes, SectorBytes(150).begin()));
  // Small differences are left alone: no audible jumps.
  clock.Advance(200);  // 15 sectors
  feeder.Fill(block.data(), 8, 0);
  EXPECT_EQ(feeder.NextLba(), 166u);
}

TEST_F(Feeding, SilentWithoutSinkKeepsPositionFromClock) {
  cd.drive.SetAudioSink(nullptr);
  Play(0, 7500);
  clock.Advance(1000);
  EXPECT_EQ(cd.drive.HeadLba(), 75u);
  EXPECT_TRUE(output.calls.empty());
}

}  // namespace
}  // namespace deck::emu::test
