#include "imagedrive/MachineAudio.h"

#include <gtest/gtest.h>

#include <vector>

#include "SheetFiles.h"
#include "imagedrive/CueSheet.h"
#include "native/platform/SoundRecorder.h"
#include "native/testmachine/MachineFixture.h"

namespace deck::emu::test {
namespace {

using deck::test::DiscSectors;
using deck::test::ThenSilence;
using deck::test::Heard;
using deck::test::SoundRecorder;

std::vector<std::uint8_t> Join(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::uint8_t> Command(VirtualDrive& drive, std::vector<std::uint8_t> cdb, std::uint32_t length = 0) {
  std::vector<std::uint8_t> data(length);
  TargetReply r = drive.Execute(cdb.data(), cdb.size(), data.data(), length, length ? DataDir::In : DataDir::None);
  EXPECT_EQ(r.status, 0);
  return data;
}

void Play(VirtualDrive& drive, std::uint32_t lba, std::uint32_t length) {
  Command(drive, {0xA5, 0, static_cast<std::uint8_t>(lba >> 24), static_cast<std::uint8_t>(lba >> 16),
                  static_cast<std::uint8_t>(lba >> 8), static_cast<std::uint8_t>(lba),
                  static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                  static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0, 0});
}

// Lets the clock run in steps the read-ahead easily covers, the drive asked after each as
// the player's poll does (poll: false leaves it to the sound's own reads).
void Listen(ManualClock& clock, VirtualDrive& drive, AudioFeeder& feeder, std::uint32_t ms, bool poll = true) {
  auto settle = [&] {
    if (PcmStreamer* s = feeder.streamer()) s->Settle();
  };
  for (std::uint32_t t = 0; t < ms; t += 200) {
    settle();
    clock.Advance(std::min(200u, ms - t));
    if (poll) drive.PeekAudioStatus();
  }
  settle();
}

class Feeding : public ::testing::Test {
 protected:
  ManualClock clock;
  Drive cd{clock};
  SoundRecorder sound{clock};
  AudioFeeder feeder{sound};

  void SetUp() override { cd.drive.SetAudioSink(&feeder); }
  void TearDown() override { cd.drive.SetAudioSink(nullptr); }
  void Play(std::uint32_t lba, std::uint32_t length) { test::Play(cd.drive, lba, length); }
  void Pause(bool pause) { Command(cd.drive, {0x4B, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(pause ? 0 : 1), 0}); }
  void Listen(std::uint32_t ms) { test::Listen(clock, cd.drive, feeder, ms); }
};

TEST_F(Feeding, TheDrivesOwnPlayIsHeardFromExactlyThePlayPositionToItsEndAndHoldsTheDeviceOnlyMeanwhile) {
  EXPECT_EQ(sound.openNow(), 0u);
  Play(kTrack2 - 30, 120);
  EXPECT_EQ(sound.openNow(), 1u);
  Listen(3000);
  Heard h = sound.heard();
  EXPECT_EQ(h.bytes, ThenSilence(DiscSectors(kTrack2 - 30, 120)));  // the first sectors are not lost
  EXPECT_TRUE(h.gaps.empty() || h.gaps.front() == h.bytes.size());
  EXPECT_EQ(cd.drive.PeekAudioStatus(), AudioStatus::Completed);
  EXPECT_EQ(sound.openNow(), 0u);  // an idle drive holds no device
}

TEST_F(Feeding, PauseResumeStopAndANewPlayReachTheSoundAtOnce) {
  Play(0, 7500);
  Listen(1000);
  Pause(true);
  Listen(2000);
  EXPECT_EQ(sound.heard().bytes.size(), std::size_t{75} * kSectorBytes);
  EXPECT_EQ(cd.drive.HeadLba(), 75u);
  Pause(false);
  Listen(1000);
  EXPECT_EQ(sound.heard().bytes, DiscSectors(0, 150));
  Play(kTrack3, 300);
  Listen(1000);
  EXPECT_EQ(sound.heard().bytes, Join(DiscSectors(0, 150), DiscSectors(kTrack3, 75)));
  Command(cd.drive, {0x1B, 0, 0, 0, 0, 0});  // stop
  Listen(1000);
  EXPECT_EQ(sound.heard().bytes.size(), std::size_t{225} * kSectorBytes);
  EXPECT_EQ(sound.openNow(), 0u);
}

// A machine too busy to read for a while: the device runs dry, nothing is skipped, and the
// position the drive reports (and the end of its play) is what was heard, not its clock.
TEST_F(Feeding, WhenTheSoundTrailsTheClockThePositionFollowsTheSound) {
  Play(kTrack2, 300);
  feeder.streamer()->Settle();  // 4 + 7 * 27 sectors read ahead, then the reading thread starves
  clock.Advance(5000);          // the clock alone would have ended the play
  EXPECT_EQ(cd.drive.HeadLba(), kTrack2 + 193);
  EXPECT_EQ(cd.drive.PeekAudioStatus(), AudioStatus::Playing);
  Listen(1000);
  EXPECT_EQ(cd.drive.HeadLba(), kTrack2 + 268);
  Listen(1000);
  EXPECT_EQ(cd.drive.PeekAudioStatus(), AudioStatus::Completed);
  Heard h = sound.heard();
  EXPECT_EQ(h.bytes, ThenSilence(DiscSectors(kTrack2, 300)));
  EXPECT_EQ(h.gaps, (std::vector<std::size_t>{std::size_t{193} * kSectorBytes, h.bytes.size()}));  // and at the end
}

// On a machine that cannot mix two devices the player's digital playback still gets the
// one there is: the drive lets go of its own, keeps quiet while the player holds it, and
// its position goes on by the clock meanwhile.
TEST_F(Feeding, TheDriveHoldsNoDeviceWhileThePlayerHoldsOne) {
  sound.LimitDevices(1);
  MutingOutput playerSound(sound, {&feeder});
  Play(0, 7500);
  Listen(400);
  ASSERT_EQ(sound.openNow(), 1u);
  ThreadEvent played;
  std::unique_ptr<PcmDevice> digital = playerSound.OpenPcm(played);
  ASSERT_NE(digital, nullptr);
  EXPECT_EQ(sound.openNow(), 1u);
  const std::size_t heard = sound.heard().bytes.size();
  Play(kTrack2, 300);  // the player's fallback would be the drive's own play
  Listen(1000);
  EXPECT_EQ(sound.heard().bytes.size(), heard);
  EXPECT_EQ(cd.drive.HeadLba(), kTrack2 + 75);
  EXPECT_EQ(feeder.streamer(), nullptr);
  digital.reset();
  Play(kTrack3, 300);
  Listen(1000);
  EXPECT_EQ(sound.heard().bytes.size(), heard + std::size_t{75} * kSectorBytes);
  EXPECT_EQ(sound.openNow(), 1u);
}

TEST_F(Feeding, SilentWithoutASinkOrADeviceWhileThePositionFollowsTheClock) {
  SoundRecorder noDevice(clock, /*hasDevice=*/false);
  AudioFeeder deviceless(noDevice);
  for (AudioSink* sink : {static_cast<AudioSink*>(nullptr), static_cast<AudioSink*>(&deviceless)}) {
    SCOPED_TRACE(sink ? "no device" : "no sink");
    cd.drive.SetAudioSink(sink);
    Play(0, 7500);
    clock.Advance(1000);
    EXPECT_EQ(cd.drive.HeadLba(), 75u);
    EXPECT_EQ(deviceless.streamer(), nullptr);
  }
  cd.drive.SetAudioSink(nullptr);
  EXPECT_TRUE(sound.heard().bytes.empty());
}

// The image file cut short while it plays: the drive finds out on its own reads for the
// sound as well, and the end of play they cause must not be delivered on the sound's own
// reading thread (which would wait for itself).
TEST(FeedingFromFiles, AnImageFileCutShortEndsPlayWithAnError) {
  ManualClock clock;
  EmulatedSystem sys{clock};
  sys.PutFile("C:\\discs\\a.bin", testing::Sectors(1, 1800));
  sys.PutFile("C:\\discs\\a.cue", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  CueLoad load = LoadCueSheet(sys, "C:\\discs\\a.cue");
  ASSERT_TRUE(load.ok()) << load.error;
  SoundRecorder sound{clock};
  AudioFeeder feeder{sound};
  VirtualDrive drive(DriveModelOrDie("mmc"), clock);
  drive.LoadAtPowerOn(load.disc);
  drive.SetAudioSink(&feeder);
  Play(drive, 0, 1800);
  Listen(clock, drive, feeder, 1000);
  sys.PutFile("C:\\discs\\a.bin", testing::Sectors(1, 600));
  Listen(clock, drive, feeder, 10000, /*poll=*/false);
  EXPECT_EQ(drive.PeekAudioStatus(), AudioStatus::Error);
  EXPECT_LE(drive.HeadLba(), 600u);
  EXPECT_EQ(sound.openNow(), 0u);
  drive.SetAudioSink(nullptr);
}

}  // namespace
}  // namespace deck::emu::test
