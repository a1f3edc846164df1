// Digital playback on the engine: what the sound device is handed against the disc's own
// bytes, and the position the engine reports against what was heard.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Rig.h"
#include "cdrom/DigitalPlayback.h"
#include "cdrom/RawRead.h"
#include "imagedrive/MachineAudio.h"
#include "platform/PcmStreamer.h"

namespace deck::test {
namespace {

// SmallDisc: tracks of 3000, 4500 and 2250 audio sectors from LBA 0, then a data track.
constexpr std::uint32_t kTrack2 = 3000, kTrack3 = 7500, kDataTrack = 9750;


struct Digital {
  Rig rig;
  DiscInfo disc;
  std::uint32_t base = 0;  // the engine's address of LBA 0: 150 where the class driver gave the TOC

  explicit Digital(Profile p, std::string_view model = "mmc") : rig(p, model) {
    rig.engine->ReadDiscInfo(disc, 0);
    base = static_cast<std::uint32_t>(disc.tracks.at(0).start);
    rig.engine->SetDigitalPlayback(true);
  }
  CdEngine& engine() { return *rig.engine; }
  CdResult Play(std::uint32_t lba) { return engine().Play(base + lba, static_cast<std::uint32_t>(disc.endOfDisc) - base - lba); }
  // Lets the clock run in steps the read-ahead easily covers.
  void Listen(std::uint32_t ms) {
    PcmStreamer* s = engine().Streamer();
    for (std::uint32_t t = 0; t < ms; t += 200) {
      s->Settle();
      rig.clock.Advance(std::min(200u, ms - t));
    }
    s->Settle();
  }
  DriveStatus Status() {
    DriveStatus st;
    engine().GetStatus(st);
    return st;
  }
  Heard heard() { return rig.sound->heard(); }
};

constexpr Profile kProfiles[] = {Profile::NtClassAndPassThrough, Profile::Win98AspiAndVendor};

TEST(DigitalPlayback, HandsTheDeviceTheDiscBytesFromThePlayPositionAcrossTrackBoundaries) {
  for (Profile p : kProfiles) {
    SCOPED_TRACE(static_cast<int>(p));
    Digital d(p);
    ASSERT_EQ(d.Play(kTrack2 - 150), CdSuccess);
    d.Listen(4000);  // 300 sectors: two seconds of track 1, two of track 2
    Heard h = d.heard();
    EXPECT_EQ(h.bytes, DiscSectors(kTrack2 - 150, 300));
    EXPECT_TRUE(h.gaps.empty());
    // The drive itself does not play: the sound is the engine's.
    EXPECT_NE(d.rig.drive.PeekAudioStatus(), emu::AudioStatus::Playing);
    EXPECT_EQ(d.rig.drive.ReadSpeed(), DiscAudioSource::kPlaySpeed);
  }
}

TEST(DigitalPlayback, PositionIsWhatWasHeardInTheEnginesAddressUnits) {
  for (Profile p : kProfiles) {
    SCOPED_TRACE(static_cast<int>(p));
    Digital d(p);
    d.Play(kTrack2 - 75);
    d.Listen(2000);  // 150 sectors
    DriveStatus s = d.Status();
    EXPECT_EQ(s.state, StatePlaying);
    EXPECT_EQ(s.absolute, static_cast<std::int32_t>(d.base + kTrack2 + 75));
    EXPECT_EQ(s.track, 2);
    EXPECT_EQ(s.relative, 75);
    EXPECT_EQ(s.controlAdr, d.disc.tracks[1].controlAdr);
    // Far more was read than heard; the position does not run ahead with it.
    EXPECT_GT(d.engine().Streamer()->ReadAhead(), 75u);

    ASSERT_EQ(d.engine().Pause(1), CdSuccess);
    d.Listen(3000);
    s = d.Status();
    EXPECT_EQ(s.state, StatePaused);
    EXPECT_EQ(s.absolute, static_cast<std::int32_t>(d.base + kTrack2 + 75));
    ASSERT_EQ(d.engine().Pause(0), CdSuccess);
    d.Listen(1000);
    EXPECT_EQ(d.Status().absolute, static_cast<std::int32_t>(d.base + kTrack2 + 150));
    EXPECT_EQ(d.heard().bytes, DiscSectors(kTrack2 - 75, 225));  // nothing lost or doubled by the pause
  }
}

TEST(DigitalPlayback, NextTrackStartedNearTheEndGoesOnWithoutAGapAndAJumpStartsAnew) {
  Digital d(Profile::NtClassAndPassThrough);
  d.Play(kTrack2 - 300);
  d.Listen(4000 - 40);  // 3 sectors before track 2, as the poll does it
  ASSERT_EQ(d.Play(kTrack2), CdSuccess);
  d.Listen(2000);
  Heard h = d.heard();
  EXPECT_EQ(h.bytes, DiscSectors(kTrack2 - 300, 447));
  EXPECT_EQ(h.resets.size(), 1u);  // only the first play's
  EXPECT_TRUE(h.gaps.empty());

  // Elsewhere: the queue goes and the sound starts exactly at the new place.
  const std::size_t before = h.bytes.size();
  ASSERT_EQ(d.Play(kTrack3 + 1000), CdSuccess);
  EXPECT_EQ(d.Status().absolute, static_cast<std::int32_t>(d.base + kTrack3 + 1000));
  d.Listen(1000);
  h = d.heard();
  EXPECT_EQ(std::vector<std::uint8_t>(h.bytes.begin() + before, h.bytes.end()), DiscSectors(kTrack3 + 1000, 75));
}

TEST(DigitalPlayback, AnUnreadableSectorIsSilenceOfExactlyItsLength) {
  Digital d(Profile::NtClassAndPassThrough);
  d.rig.drive.AddReadFault({.firstLba = 500, .count = 1, .times = 1000});
  d.Play(450);
  d.Listen(2000);
  std::vector<std::uint8_t> want = DiscSectors(450, 150);
  std::fill(want.begin() + 50 * kPcmSectorBytes, want.begin() + 51 * kPcmSectorBytes, 0);
  EXPECT_EQ(d.heard().bytes, want);
  EXPECT_EQ(d.engine().Digital()->source().UnreadableSectors(), 1u);
  EXPECT_EQ(d.Status().state, StatePlaying);
}

// Damage the drive's error pointers flag is heard as silence, as the drive's own output
// conceals it, never as the wrong samples; a scratch that reads right now and then is
// either right or silent. The block that starts at 301 holds 9 flagged sectors of 27
// and reads in two requests under 64 KB with the pointers.
TEST(DigitalPlayback, SamplesTheErrorPointersFlagAreHeardAsSilence) {
  for (const auto& [p, kind] : {std::pair{Profile::NtClassAndPassThrough, emu::DamageKind::C2},
                                 std::pair{Profile::Win98AspiAndVendor, emu::DamageKind::C2},
                                 std::pair{Profile::NtClassAndPassThrough, emu::DamageKind::Unstable}}) {
    SCOPED_TRACE(static_cast<int>(p) * 10 + static_cast<int>(kind));
    Digital d(p);
    d.rig.drive.SetDamage({{.lba = 300, .count = 10, .kind = kind}});
    d.Play(0);
    d.Listen(6000);
    const Heard h = d.heard();
    const std::vector<std::uint8_t> disc = DiscSectors(0, 450);
    ASSERT_EQ(h.bytes.size(), disc.size());
    for (std::uint32_t s = 0; s < 450; ++s) {
      const auto at = h.bytes.begin() + std::ptrdiff_t{s} * kPcmSectorBytes;
      const std::vector<std::uint8_t> heard(at, at + kPcmSectorBytes);
      const std::vector<std::uint8_t> right(disc.begin() + (at - h.bytes.begin()), disc.begin() + (at - h.bytes.begin()) + kPcmSectorBytes);
      const bool silent = std::all_of(heard.begin(), heard.end(), [](std::uint8_t b) { return b == 0; });
      if (s < 300 || s >= 310 || kind == emu::DamageKind::Unstable)
        EXPECT_TRUE(heard == right || (s >= 300 && s < 310 && silent)) << s;
      else
        EXPECT_TRUE(silent) << s;
    }
    EXPECT_EQ(d.Status().state, StatePlaying);
  }
}

TEST(DigitalPlayback, PlayEndsBeforeTheDataTrackAndThenReadsAsStopped) {
  Digital d(Profile::NtClassAndPassThrough);
  d.Play(kDataTrack - 75);
  d.Listen(3000);
  Heard h = d.heard();
  EXPECT_EQ(h.bytes, ThenSilence(DiscSectors(kDataTrack - 75, 75)));
  DriveStatus s = d.Status();
  EXPECT_EQ(s.state, StateStopped);
  EXPECT_EQ(s.absolute, static_cast<std::int32_t>(d.base + kDataTrack));
  EXPECT_EQ(d.Status().state, StateStopped);  // from the drive now
  EXPECT_EQ(d.engine().Play(d.base + kDataTrack + 10, 100), CdInvalidRequest);
}

TEST(DigitalPlayback, TheTrayOpenedDuringPlayStopsItAndTheDriveReadsNotReady) {
  Digital d(Profile::NtClassAndPassThrough);
  d.Play(0);
  d.Listen(1000);
  d.rig.drive.OpenTray();
  d.Listen(5000);  // the read-ahead runs out of what it had
  EXPECT_EQ(d.Status().state, StateNotReady);
  EXPECT_LT(d.heard().bytes.size(), std::size_t{6 * 75} * kPcmSectorBytes);
}

TEST(DigitalPlayback, StopAndSeekSilenceAtOnceAndLeaveTheRestToTheDrive) {
  Digital d(Profile::NtClassAndPassThrough);
  d.Play(0);
  d.Listen(1000);
  ASSERT_EQ(d.engine().Seek(d.base + kTrack3), CdSuccess);
  const std::size_t heard = d.heard().bytes.size();
  d.Listen(1000);
  EXPECT_EQ(d.heard().bytes.size(), heard);
  EXPECT_EQ(d.Status().state, StateStopped);
  EXPECT_EQ(d.rig.drive.HeadLba(), kTrack3);  // the drive's own seek moved the head
}

// Turning digital playback on leaves the device closed: the first play opens it and is
// heard through it from its first sample; later plays keep it.
TEST(DigitalPlayback, TheSoundDeviceIsOpenedByTheFirstPlay) {
  Digital d(Profile::NtClassAndPassThrough);
  EXPECT_EQ(d.heard().opens, 0);
  EXPECT_EQ(d.engine().Digital(), nullptr);
  EXPECT_EQ(d.Status().state, StateStopped);  // the drive's own transport answers meanwhile
  ASSERT_EQ(d.Play(kTrack3 - 75), CdSuccess);
  EXPECT_EQ(d.heard().opens, 1);
  d.Listen(3000);
  Heard h = d.heard();
  EXPECT_EQ(h.bytes, DiscSectors(kTrack3 - 75, 225));
  EXPECT_NE(d.rig.drive.PeekAudioStatus(), emu::AudioStatus::Playing);
  EXPECT_EQ(d.Status().track, 3);  // the disc's tracks reached the transport made late

  ASSERT_EQ(d.engine().Stop(), CdSuccess);
  ASSERT_EQ(d.Play(0), CdSuccess);
  EXPECT_EQ(d.heard().opens, 1);
  // Off and on again: closed, and opened anew by the next play.
  d.engine().SetDigitalPlayback(false);
  d.engine().SetDigitalPlayback(true);
  EXPECT_EQ(d.rig.sound->openNow(), 0u);
  ASSERT_EQ(d.Play(0), CdSuccess);
  EXPECT_EQ(d.heard().opens, 2);
}

TEST(DigitalPlayback, WithoutASoundDeviceOrAudioReadsTheDrivePlaysByItself) {
  {
    Rig rig(Profile::NtClassAndPassThrough);
    Rig* r = &rig;
    // A machine without a sound device: one notice, and the drive's own play.
    SoundRecorder none(r->clock, /*hasDevice=*/false);
    CdEngine engine({none, r->front()}, *r->titles);
    engine.SelectDrive(r->device);
    engine.SetDigitalPlayback(true);
    EXPECT_FALSE(engine.TakeNoSoundNotice());  // nothing was tried before a play
    EXPECT_EQ(engine.Play(150, 3000), CdSuccess);
    EXPECT_EQ(r->drive.PeekAudioStatus(), emu::AudioStatus::Playing);
    EXPECT_TRUE(engine.TakeNoSoundNotice());
    EXPECT_FALSE(engine.TakeNoSoundNotice());
    EXPECT_EQ(engine.Play(1500, 3000), CdSuccess);  // not tried again at each play
    EXPECT_FALSE(engine.TakeNoSoundNotice());
    EXPECT_FALSE(engine.DigitalPlayback());
  }
  {
    Digital d(Profile::NtClassAndPassThrough, "no-audio");
    ASSERT_EQ(d.Play(0), CdSuccess);
    EXPECT_EQ(d.engine().ReadMethod(), ReadMethodNone);
    EXPECT_EQ(d.rig.drive.PeekAudioStatus(), emu::AudioStatus::Playing);
    EXPECT_EQ(d.Status().state, StatePlaying);
    EXPECT_EQ(d.engine().Pause(1), CdSuccess);
    EXPECT_EQ(d.rig.drive.PeekAudioStatus(), emu::AudioStatus::Paused);
  }
}

TEST(DigitalPlayback, TurningItOffStopsTheStreamAndTheDriveTakesOver) {
  Digital d(Profile::NtClassAndPassThrough);
  d.Play(0);
  d.Listen(500);
  d.engine().SetDigitalPlayback(false);
  EXPECT_EQ(d.engine().Streamer(), nullptr);
  EXPECT_EQ(d.Status().state, StateStopped);
  d.Play(0);
  EXPECT_EQ(d.rig.drive.PeekAudioStatus(), emu::AudioStatus::Playing);
}

// A machine with one sound device that cannot mix two: the image drive that was heard by
// itself gives the device up when digital playback is turned on, so the player is heard
// instead of falling back to the drive with the no-sound notice, and gets it back after.
TEST(DigitalPlayback, AnImageDriveGivesTheOneSoundDeviceToThePlayer) {
  Rig rig(Profile::NtClassAndPassThrough);
  rig.sound->LimitDevices(1);
  emu::AudioFeeder feeder(*rig.sound);
  rig.drive.SetAudioSink(&feeder);
  // As the program's machine: the sound device the player is given mutes the image drive
  // while the player holds it.
  emu::MutingOutput muting(*rig.sound, {&feeder});
  CdEngine engine({muting, rig.front()}, *rig.titles);
  engine.SelectDrive(rig.device);
  engine.IsUnitReady();
  DiscInfo disc;
  engine.ReadDiscInfo(disc, 0);
  const std::uint32_t base = static_cast<std::uint32_t>(disc.tracks.at(0).start);
  auto listen = [&](std::uint32_t ms) {
    for (std::uint32_t t = 0; t < ms; t += 200) {
      if (PcmStreamer* s = feeder.streamer()) s->Settle();
      if (PcmStreamer* s = engine.Streamer()) s->Settle();
      rig.clock.Advance(200);
      DriveStatus st;
      engine.GetStatus(st);
    }
  };

  ASSERT_EQ(engine.Play(base, 3000), CdSuccess);  // the drive's own play, heard through its own device
  listen(1000);
  EXPECT_EQ(rig.sound->heard().bytes, DiscSectors(0, 75));
  engine.SetDigitalPlayback(true);
  ASSERT_EQ(engine.Play(base + kTrack2, 3000), CdSuccess);
  EXPECT_FALSE(engine.TakeNoSoundNotice());
  listen(1000);
  Heard h = rig.sound->heard();
  ASSERT_GE(h.resets.size(), 1u);
  EXPECT_EQ(std::vector<std::uint8_t>(h.bytes.begin() + h.resets.back(), h.bytes.end()), DiscSectors(kTrack2, 75));
  EXPECT_EQ(rig.sound->openNow(), 1u);

  engine.SetDigitalPlayback(false);
  const std::size_t before = rig.sound->heard().bytes.size();
  ASSERT_EQ(engine.Play(base + kTrack3, 1000), CdSuccess);
  listen(1000);
  h = rig.sound->heard();
  EXPECT_EQ(std::vector<std::uint8_t>(h.bytes.begin() + before, h.bytes.end()), DiscSectors(kTrack3, 75));
  engine.Stop();
  rig.drive.SetAudioSink(nullptr);
}

}  // namespace
}  // namespace deck::test
