#include "imagedrive/MachineAudio.h"

#include <gtest/gtest.h>

#include <vector>

#include "native/platform/SoundRecorder.h"
#include "native/testmachine/MachineFixture.h"
#include "testmachine/NullSystem.h"

namespace deck::emu::test {
namespace {

using deck::test::DiscSectors;
using deck::test::Heard;
using deck::test::SoundRecorder;

std::vector<std::uint8_t> Join(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class Feeding : public ::testing::Test {
 protected:
  ManualClock clock;
  Drive cd{clock};
  NullSystem none;
  SoundRecorder sound{none, clock};
  AudioFeeder feeder{sound};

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
  void Pause(bool pause) { Send({0x4B, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(pause ? 0 : 1), 0}); }
  void Listen(std::uint32_t ms) {
    for (std::uint32_t t = 0; t < ms; t += 200) {
      feeder.streamer().Settle();
      clock.Advance(std::min(200u, ms - t));
    }
    feeder.streamer().Settle();
  }
};

TEST_F(Feeding, TheDrivesOwnPlayIsHeardFromExactlyThePlayPositionToItsEnd) {
  Play(kTrack2 - 30, 120);
  Listen(3000);
  Heard h = sound.heard();
  EXPECT_EQ(h.bytes, DiscSectors(kTrack2 - 30, 120));  // the first sectors are not lost
  EXPECT_TRUE(h.gaps.empty() || h.gaps.front() == h.bytes.size());
}

TEST_F(Feeding, PauseResumeStopAndANewPlayReachTheSoundAtOnce) {
  Play(0, 7500);
  Listen(1000);
  Pause(true);
  Listen(2000);
  EXPECT_EQ(sound.heard().bytes.size(), std::size_t{75} * kSectorBytes);
  Pause(false);
  Listen(1000);
  EXPECT_EQ(sound.heard().bytes, DiscSectors(0, 150));
  Play(kTrack3, 300);
  Listen(1000);
  EXPECT_EQ(sound.heard().bytes, Join(DiscSectors(0, 150), DiscSectors(kTrack3, 75)));
  Send({0x1B, 0, 0, 0, 0, 0});  // stop
  Listen(1000);
  EXPECT_EQ(sound.heard().bytes.size(), std::size_t{225} * kSectorBytes);
}

TEST_F(Feeding, TheDriveKeepsQuietWhileThePlayerHoldsTheSoundDevice) {
  MutingOutput playerSound(sound, {&feeder});
  Play(0, 7500);
  Listen(400);
  ThreadEvent played;
  std::unique_ptr<PcmDevice> digital = playerSound.OpenPcm(played);
  ASSERT_NE(digital, nullptr);
  const std::size_t heard = sound.heard().bytes.size();
  Play(kTrack2, 300);  // the player's fallback would be the drive's own play
  Listen(1000);
  EXPECT_EQ(sound.heard().bytes.size(), heard);
  digital.reset();
  Play(kTrack3, 300);
  Listen(1000);
  EXPECT_EQ(sound.heard().bytes.size(), heard + std::size_t{75} * kSectorBytes);
}

TEST_F(Feeding, SilentWithoutSinkKeepsPositionFromClock) {
  cd.drive.SetAudioSink(nullptr);
  Play(0, 7500);
  clock.Advance(1000);
  EXPECT_EQ(cd.drive.HeadLba(), 75u);
  EXPECT_TRUE(sound.heard().bytes.empty());
}

}  // namespace
}  // namespace deck::emu::test
