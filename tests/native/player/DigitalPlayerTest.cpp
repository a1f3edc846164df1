// The player in digital playback over an emulated machine: the poll, the play orders and
// the faults as the sound device hears them, on a controlled clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "cdrom/DigitalPlayback.h"
#include "discinfo/TitleStore.h"
#include "imagedrive/DiscImage.h"
#include "imagedrive/VirtualDrive.h"
#include "native/platform/SoundRecorder.h"
#include "native/player/RecordingView.h"
#include "platform/PcmStreamer.h"
#include "player/PlayerModel.h"
#include "testmachine/EmulatedSystem.h"

namespace deck {
namespace {

using test::DiscSectors;
using test::Heard;
using test::SoundRecorder;
using test::ThenSilence;

// Tracks of 20, 30 and 25 seconds from LBA 0; drive D: on Windows 2000 (the class driver
// gives the TOC, so addresses are LBA + 150).
constexpr std::uint32_t kTrack2 = 1500, kTrack3 = 3750, kLeadOut = 5625;

std::vector<std::uint8_t> Bytes(const std::vector<std::uint8_t>& v, std::size_t from, std::size_t count) {
  const std::size_t a = std::min(v.size(), from), b = std::min(v.size(), from + count);
  return std::vector<std::uint8_t>(v.begin() + a, v.begin() + b);
}

std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& v, std::size_t fromSector, std::size_t sectors) {
  return Bytes(v, fromSector * kPcmSectorBytes, sectors * kPcmSectorBytes);
}

// The second drive's disc: one track of 40 s whose sectors differ from the first drive's.
constexpr std::uint32_t kOtherPattern = 100000;
void OtherSector(std::uint32_t lba, std::uint8_t* sector) { emu::FillPatternSector(lba + kOtherPattern, sector); }

// A drive that takes its time over a read it fails, as real drives retry a bad spot
// themselves before they answer: the clock moves on by failedMs meanwhile.
struct SlowToFail : emu::ScsiTarget {
  emu::VirtualDrive& drive;
  emu::ManualClock& clock;
  std::atomic<std::uint32_t> failedMs{0};
  SlowToFail(emu::VirtualDrive& d, emu::ManualClock& c) : drive(d), clock(c) {}
  emu::TargetReply Execute(const std::uint8_t* cdb, std::size_t n, std::uint8_t* data, std::uint32_t length,
                           emu::DataDir dir) override {
    emu::TargetReply r = drive.Execute(cdb, n, data, length, dir);
    if (r.status != 0) clock.Advance(failedMs);
    return r;
  }
};

struct DigitalPlayer {
  emu::ManualClock clock;
  emu::VirtualDrive d{emu::DriveModelOrDie("mmc"), clock};
  SlowToFail slowD{d, clock};
  emu::VirtualDrive e{emu::DriveModelOrDie("mmc"), clock};  // E:, with twoDrives
  std::unique_ptr<emu::EmulatedSystem> machine;
  std::unique_ptr<SoundRecorder> recorder;
  std::unique_ptr<Settings> settings;
  std::unique_ptr<DatabaseTitleStore> titles;
  std::unique_ptr<CdEngine> engine;
  test::RecordingView view;
  std::unique_ptr<PlayerModel> model;

  explicit DigitalPlayer(bool sound = true, bool twoDrives = false) {
    d.LoadAtPowerOn(std::make_shared<emu::DiscImage>(emu::GeneratedDisc({kTrack2, kTrack3 - kTrack2, kLeadOut - kTrack3})));
    e.LoadAtPowerOn(std::make_shared<emu::DiscImage>(emu::GeneratedDisc({{.length = 3000}}, OtherSector)));
    emu::MachineBuilder b;
    b.Nt().ScsiPort(0).Target(0, slowD).Letter('D');
    if (twoDrives) b.Target(1, e).Letter('E');
    machine = std::make_unique<emu::EmulatedSystem>(clock, b.Build());
    recorder = std::make_unique<SoundRecorder>(clock, sound);
    settings = std::make_unique<Settings>(*machine, WindowsPlaysDigitally(machine->Version()));  // Windows 2000: on
    titles = std::make_unique<DatabaseTitleStore>(*machine);
    engine = std::make_unique<CdEngine>(CdEngine::Uses{*recorder, *machine}, *titles);
    model = std::make_unique<PlayerModel>(*machine, *settings, *engine, view);
    EXPECT_EQ(model->BuildDriveList(), twoDrives ? 2u : 1u);
    model->ChooseInitialDrive();
    model->Poll();
  }
  // The 200 ms poll; the streamer's thread is caught up every kStepMs, as often as a
  // thread waiting for a time is woken.
  static constexpr std::uint32_t kStepMs = 20;
  void Run(std::uint32_t ms) {
    for (std::uint32_t t = 0; t < ms; t += 200) {
      for (std::uint32_t step = 0; step < 200; step += kStepMs) {
        if (PcmStreamer* s = engine->Streamer()) s->Settle();
        clock.Advance(kStepMs);
      }
      if (PcmStreamer* s = engine->Streamer()) s->Settle();
      model->Poll();
    }
  }
  Heard heard() { return recorder->heard(); }
};

TEST(DigitalPlayer, NormalOrderPlaysTheDiscBytesWithoutAGapAndTheTimeFollowsWhatWasHeard) {
  DigitalPlayer p;
  EXPECT_EQ(p.heard().opens, 0);  // the start leaves the device to the first play
  p.model->Play();
  ASSERT_NE(p.engine->Digital(), nullptr);
  p.Run(5000);
  EXPECT_EQ(p.view.status, "StatusPlay");
  EXPECT_EQ(p.view.minutes, 0);
  EXPECT_EQ(p.view.seconds, 5);
  EXPECT_EQ(p.d.PeekAudioStatus(), emu::AudioStatus::NoStatus);  // the drive does not play itself

  p.Run(18000);  // on into track 2, through the poll's move to the next entry
  EXPECT_EQ(p.view.trackNumber, 2);
  EXPECT_EQ(p.model->playListPosition, 1);
  Heard h = p.heard();
  const std::size_t sectors = h.bytes.size() / kPcmSectorBytes;
  EXPECT_GT(sectors, kTrack2 + 150u);
  EXPECT_EQ(Slice(h.bytes, 0, sectors), DiscSectors(0, static_cast<std::uint32_t>(sectors)));
  EXPECT_TRUE(h.gaps.empty());
  EXPECT_EQ(h.resets.size(), 1u);  // the start only: the next track went on from the samples
  EXPECT_EQ(p.view.seconds, 3);
}

TEST(DigitalPlayer, PauseResumeAndSeekWhilePlayingAreHeardAsTheyShouldBe) {
  DigitalPlayer p;
  p.model->Play();
  p.Run(2000);
  p.model->Pause();
  p.Run(3000);
  EXPECT_EQ(p.view.status, "StatusPause");
  EXPECT_EQ(p.heard().bytes.size(), std::size_t{150} * kPcmSectorBytes);
  p.model->Pause();
  p.Run(1000);
  EXPECT_EQ(p.heard().bytes, DiscSectors(0, 225));  // nothing lost or doubled
  p.model->PositionBarDrag(0, 0);
  p.model->PositionBarDrag(2, 750);  // 10 s into track 1
  p.Run(1000);
  Heard h = p.heard();
  EXPECT_EQ(Slice(h.bytes, 225, 75), DiscSectors(750, 75));
  EXPECT_EQ(p.view.seconds, 11);
}

TEST(DigitalPlayer, IntroModeAndProgramOrderStartEachEntryAtItsFirstSample) {
  DigitalPlayer p;
  p.settings->SetIntroTime(2);
  p.model->SetIntroMode(IntroModeOn);
  p.model->disc.programOrder = {2, 0};
  p.model->SetPlayOrder(PlayOrderProgram);
  p.model->StopAndCue();
  p.model->Play();
  p.Run(8000);
  Heard h = p.heard();
  ASSERT_GE(h.resets.size(), 2u);  // track 3, track 1
  const std::size_t third = h.resets[0] / kPcmSectorBytes, first = h.resets[1] / kPcmSectorBytes;
  // Track 3 until its elapsed time reads past 2 s, then track 1 from its start.
  EXPECT_EQ(Slice(h.bytes, third, first - third), DiscSectors(kTrack3, static_cast<std::uint32_t>(first - third)));
  EXPECT_GE(first - third, 225u);
  EXPECT_LE(first - third, 240u);
  EXPECT_EQ(Slice(h.bytes, first, 75), DiscSectors(0, 75));
}

TEST(DigitalPlayer, EjectDuringPlayStopsItAndTheDiscIsForgotten) {
  DigitalPlayer p;
  p.model->Play();
  p.Run(1000);
  p.d.OpenTray();
  p.Run(4000);
  EXPECT_EQ(p.view.status, "StatusNotReady");
  EXPECT_TRUE(p.model->disc.tracks.empty());
  const std::size_t heard = p.heard().bytes.size();
  p.Run(2000);
  EXPECT_EQ(p.heard().bytes.size(), heard);
}

TEST(DigitalPlayer, WithoutASoundDeviceTheDrivePlaysAndTheUserIsToldOnce) {
  DigitalPlayer p(/*sound=*/false);
  EXPECT_EQ(p.engine->Digital(), nullptr);
  p.model->Play();
  EXPECT_EQ(p.view.lines[2], "no sound device");
  EXPECT_EQ(p.d.PeekAudioStatus(), emu::AudioStatus::Playing);
  p.model->Next();
  p.model->Play();
  EXPECT_NE(p.view.lines[2], "no sound device");
}

TEST(DigitalPlayer, InTheMiniLayoutTheNoSoundNoticeWaitsForTheNormalLayout) {
  DigitalPlayer p(/*sound=*/false);
  p.model->SetMiniLayout(true);
  p.model->Play();
  EXPECT_NE(p.view.lines[2], "no sound device");
  EXPECT_EQ(p.d.PeekAudioStatus(), emu::AudioStatus::Playing);
  p.model->SetMiniLayout(false);
  EXPECT_EQ(p.view.lines[2], "no sound device");
}

// The last track's end: play stops, or goes on at the first sample of the track the
// repeat mode names; Next on the way starts each track at its first sample.
TEST(DigitalPlayer, TheEndOfTheLastTrackStopsOrRepeatsAsTheModeSays) {
  const struct {
    int repeat;
    std::uint32_t then;  // where play goes on, or kLeadOut for a stop
  } cases[] = {{RepeatOff, kLeadOut}, {RepeatWholeDisc, 0}, {RepeatOneTrack, kTrack3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.repeat);
    DigitalPlayer p;
    p.model->SetRepeatMode(c.repeat);
    p.model->Play();
    p.Run(1000);
    p.model->Next();
    p.Run(1000);
    p.model->Next();
    const std::size_t third = p.heard().bytes.size();  // bytes; the jump came at a poll
    p.Run(1000 * (kLeadOut - kTrack3) / 75 + 2000);
    Heard h = p.heard();
    EXPECT_EQ(Slice(h.bytes, 75, 75), DiscSectors(kTrack2, 75));
    // The poll starts the next entry about 3 frames before the end (as on the drive), at a
    // time that need not fall on a sector's edge.
    std::size_t again = h.bytes.size();
    if (c.then != kLeadOut) {
      ASSERT_GE(h.resets.size(), 4u);
      again = h.resets[3];
      EXPECT_EQ(Bytes(h.bytes, again, std::size_t{75} * kPcmSectorBytes), DiscSectors(c.then, 75));
      EXPECT_EQ(p.view.status, "StatusPlay");
    } else {
      EXPECT_EQ(p.view.status, "StatusStop");
      EXPECT_EQ(p.view.trackNumber, 1);  // cued
    }
    const std::size_t lastTrack = std::size_t{kLeadOut - kTrack3} * kPcmSectorBytes;
    if (c.then == kLeadOut) {
      // The end of the list: the stop that comes about 3 frames early lets the rest of the
      // track be heard, to its last sample.
      EXPECT_EQ(Bytes(h.bytes, third, h.bytes.size() - third), ThenSilence(DiscSectors(kTrack3, kLeadOut - kTrack3)));
      continue;
    }
    EXPECT_GE(again - third, lastTrack - 5 * kPcmSectorBytes);
    EXPECT_LE(again - third, lastTrack);
    EXPECT_EQ(Bytes(h.bytes, third, again - third), Bytes(DiscSectors(kTrack3, kLeadOut - kTrack3), 0, again - third));
  }
}

// Random order: each entry is heard from its first sample to about its end; where the
// order happens to follow the disc, the next track goes on without a break. The last
// entry is heard to its end, and what follows it on the disc only for as long as the
// streamer's thread takes to wake.
TEST(DigitalPlayer, RandomOrderPlaysEachEntryFromItsFirstSample) {
  DigitalPlayer p;
  p.model->SetPlayOrder(PlayOrderRandom);
  p.model->disc.randomOrder = {1, 2, 0};  // as a shuffle may give: tracks 2 and 3 in disc order
  p.model->StopAndCue();
  const PlayList order = p.model->disc.randomOrder;
  const std::int32_t base = p.model->disc.tracks[0].start;
  p.model->Play();
  p.Run(1000 * kLeadOut / 75 + 2000);
  EXPECT_EQ(p.view.status, "StatusStop");
  Heard h = p.heard();
  std::size_t at = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    SCOPED_TRACE(order[i]);
    const TrackInfo& t = p.model->disc.tracks[order[i]];
    const std::size_t whole = std::size_t(t.length) * kPcmSectorBytes;
    std::size_t n = whole;
    const bool last = i + 1 == order.size();
    if (last || order[i + 1] != order[i] + 1) {
      const auto next = std::upper_bound(h.resets.begin(), h.resets.end(), at);
      n = (next == h.resets.end() ? h.bytes.size() : *next) - at;
    }
    const std::size_t wake = std::size_t{kPcmBytesPerSecond} * DigitalPlayer::kStepMs / 1000;
    EXPECT_GE(n, last ? whole : whole - 5 * kPcmSectorBytes);
    EXPECT_LE(n, last ? whole + wake : whole);
    EXPECT_EQ(Bytes(h.bytes, at, n),
              Bytes(DiscSectors(static_cast<std::uint32_t>(t.start - base), t.length + 1), 0, n));
    at += n;
  }
  EXPECT_EQ(at, h.bytes.size());
}

// The tray opened while paused: nothing is being read then, yet the player sees the disc
// go as with the drive's own pause, and reads the disc put in next; none of the old
// disc's samples still queued are heard.
TEST(DigitalPlayer, TheTrayOpenedWhilePausedForgetsTheDiscAndTheNextOneIsRead) {
  DigitalPlayer p;
  p.model->Play();
  p.Run(2000);
  p.model->Pause();
  p.Run(1000);
  const std::size_t before = p.heard().bytes.size();
  p.d.OpenTray();
  p.Run(1000);
  EXPECT_EQ(p.view.status, "StatusNotReady");
  EXPECT_TRUE(p.model->disc.tracks.empty());
  p.d.InsertDisc(std::make_shared<emu::DiscImage>(emu::GeneratedDisc({{.length = 1000}}, OtherSector)));
  p.Run(1000);
  ASSERT_EQ(p.model->disc.tracks.size(), 1u);
  EXPECT_EQ(p.view.status, "StatusStop");
  p.model->Pause();  // a pause that is gone resumes nothing
  p.Run(1000);
  EXPECT_EQ(p.heard().bytes.size(), before);
  p.model->Play();
  p.Run(1000);
  Heard h = p.heard();
  EXPECT_EQ(Slice(h.bytes, before / kPcmSectorBytes, 75), DiscSectors(kOtherPattern, 75));
}

// Another disc put in during play: the player reads it and plays by its tracks, which end
// before its data track.
TEST(DigitalPlayer, ADiscChangedDuringPlayPlaysByItsOwnTracks) {
  DigitalPlayer p;
  p.model->Play();
  p.Run(1000);
  p.d.OpenTray();
  p.Run(1000);
  EXPECT_EQ(p.view.status, "StatusNotReady");
  p.d.InsertDisc(std::make_shared<emu::DiscImage>(emu::GeneratedDisc({{.length = 1000}, {.length = 2000, .control = 0x04}})));
  p.Run(1000);
  ASSERT_EQ(p.model->disc.tracks.size(), 2u);
  const std::size_t before = p.heard().bytes.size();
  p.model->Play();
  p.Run(16000);
  Heard h = p.heard();
  EXPECT_EQ(Bytes(h.bytes, before, h.bytes.size() - before), ThenSilence(DiscSectors(0, 1000)));
  EXPECT_EQ(p.view.status, "StatusStop");
}

// Choosing the other drive during play silences the first at once; the next play is heard
// from the drive chosen, and the first is left alone meanwhile.
TEST(DigitalPlayer, ChoosingAnotherDriveDuringPlayPlaysFromThatDrive) {
  DigitalPlayer p(/*sound=*/true, /*twoDrives=*/true);
  p.model->Play();
  p.Run(1000);
  p.model->ChooseDriveFromMenu(1);
  const std::size_t before = p.heard().bytes.size();
  p.Run(1000);
  EXPECT_EQ(p.heard().bytes.size(), before);
  EXPECT_EQ(p.view.driveLabel, "E");
  const std::uint32_t firstDrive = p.d.CommandCount();
  p.model->Play();
  p.Run(2000);
  Heard h = p.heard();
  EXPECT_EQ(Slice(h.bytes, before / kPcmSectorBytes, 150), DiscSectors(kOtherPattern, 150));
  EXPECT_EQ(p.d.CommandCount(), firstDrive);
  EXPECT_EQ(p.e.ReadSpeed(), DiscAudioSource::kPlaySpeed);
  p.model->ChooseDriveFromMenu(0);
  p.model->Play();
  p.Run(1000);
  h = p.heard();
  EXPECT_EQ(Slice(h.bytes, h.resets.back() / kPcmSectorBytes, 75), DiscSectors(0, 75));
}

TEST(DigitalPlayer, TurningItOffInTheOptionsGoesOnPlayingThroughTheDrive) {
  DigitalPlayer p;
  p.model->Play();
  p.Run(2000);
  p.model->SwitchSound(false);
  EXPECT_EQ(p.d.PeekAudioStatus(), emu::AudioStatus::Playing);
  EXPECT_EQ(p.d.HeadLba(), 150u);
  p.model->SwitchSound(true);
  p.Run(1000);
  EXPECT_EQ(p.d.PeekAudioStatus(), emu::AudioStatus::NoStatus);
  EXPECT_EQ(p.view.status, "StatusPlay");
}

// A bad spot on a drive that takes a second over each read it fails: the sound stops for
// about as long as the buffer ahead cannot cover, not for the half minute that trying
// every sector three times would take, and goes on with the disc's own samples after it.
TEST(DigitalPlayer, ABadSpotOnADriveSlowToFailHoldsTheSoundUpBriefly) {
  DigitalPlayer p;
  p.slowD.failedMs = 1000;
  p.d.AddReadFault({.firstLba = 300, .count = 10, .times = 1000000});
  p.model->Play();
  p.Run(12000);
  Heard h = p.heard();
  const std::uint32_t heardMs = static_cast<std::uint32_t>(h.total * 1000 / kPcmBytesPerSecond);
  EXPECT_LE(p.clock.NowMs() - heardMs, 2000u);  // the time the device stood empty
  EXPECT_EQ(p.view.status, "StatusPlay");
  const std::size_t sectors = h.bytes.size() / kPcmSectorBytes;
  ASSERT_GT(sectors, 600u);
  const std::vector<std::uint8_t> silence(kPcmSectorBytes, 0);
  for (std::uint32_t s = 0; s < sectors; ++s) {
    const std::vector<std::uint8_t> heard = Slice(h.bytes, s, 1);
    if (s >= 300 && s < 310)
      EXPECT_EQ(heard, silence) << s;
    else if (s < 300 || s >= 328)  // the rest of the block after the spot may be silent too
      EXPECT_EQ(heard, DiscSectors(s, 1)) << s;
    else
      EXPECT_TRUE(heard == silence || heard == DiscSectors(s, 1)) << s;
  }
}

// A pause outlives the switch either way: the other path waits at the paused place, the
// display holds its time, and the resume goes on from there.
TEST(DigitalPlayer, APauseSurvivesTurningItOffAndOnInTheOptions) {
  DigitalPlayer p;
  p.model->Play();
  p.Run(2000);
  p.model->Pause();
  p.Run(1000);
  p.model->SwitchSound(false);
  p.Run(1000);
  EXPECT_EQ(p.d.PeekAudioStatus(), emu::AudioStatus::Paused);
  EXPECT_EQ(p.d.HeadLba(), 150u);
  EXPECT_EQ(p.view.status, "StatusPause");
  EXPECT_EQ(p.view.seconds, 2);
  p.model->Pause();
  p.Run(1000);
  EXPECT_EQ(p.d.PeekAudioStatus(), emu::AudioStatus::Playing);
  EXPECT_EQ(p.view.seconds, 3);

  p.model->Pause();
  p.Run(1000);
  const std::uint32_t at = p.d.HeadLba();
  const std::size_t before = p.heard().bytes.size();
  p.model->SwitchSound(true);
  p.Run(1000);
  EXPECT_EQ(p.view.status, "StatusPause");
  EXPECT_EQ(p.heard().bytes.size(), before);
  p.model->Pause();
  p.Run(1000);
  Heard h = p.heard();
  EXPECT_EQ(Bytes(h.bytes, before, h.bytes.size() - before), DiscSectors(at, 75));
  EXPECT_EQ(p.view.status, "StatusPlay");
}

// Fast forward stays the jumps of the drive's own play; digitally each jump is heard as a
// short piece from its new place.
TEST(DigitalPlayer, FastForwardIsHeardAsShortPiecesFromEachNewPlace) {
  DigitalPlayer p;
  p.model->Play();
  p.Run(1000);
  p.model->ScanButton(+1, 1);
  std::vector<std::uint32_t> starts;
  for (int i = 0; i < 3; ++i) {
    p.Run(200);
    starts.push_back(p.engine->Streamer()->Where().start);
  }
  p.model->ScanButton(+1, 2);
  p.Run(200);
  Heard h = p.heard();
  ASSERT_EQ(h.resets.size(), 4u);  // the play and three jumps
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(starts[i], (i == 0 ? 90u : starts[i - 1] + 15u) + 150u) << i;  // 2 s on from where it was
    const std::size_t at = h.resets[i + 1] / kPcmSectorBytes, next = h.resets.size() > std::size_t(i) + 2 ? h.resets[i + 2] / kPcmSectorBytes : at + 15;
    EXPECT_EQ(Slice(h.bytes, at, next - at), DiscSectors(starts[i], static_cast<std::uint32_t>(next - at))) << i;
    EXPECT_GE(next - at, 10u) << i;  // a piece of about one poll
  }
}

}  // namespace
}  // namespace deck
