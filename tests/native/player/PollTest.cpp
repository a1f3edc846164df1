// Transport commands and the 200 ms poll over an emulated drive with a controlled clock.
#include <gtest/gtest.h>

#include <memory>

#include "imagedrive/DiscImage.h"
#include "testmachine/EmulatedSystem.h"
#include "imagedrive/VirtualDrive.h"
#include "native/player/RecordingView.h"
#include "player/CommandIds.h"
#include "player/PlayerModel.h"

namespace deck {
namespace {

using emu::AudioStatus;
using emu::GeneratedTrack;

constexpr std::uint32_t kSec = 75;

// One drive D: with tracks of 20, 30 and 25 seconds; the poll runs by hand.
class Poll : public ::testing::Test {
 protected:
  emu::ManualClock clock;
  emu::VirtualDrive drive{emu::DriveModelOrDie("mmc"), clock};
  std::unique_ptr<emu::EmulatedSystem> sys;
  std::unique_ptr<Settings> settings;
  std::unique_ptr<DatabaseTitleStore> titles;
  std::unique_ptr<CdEngine> engine;
  test::RecordingView view;
  std::unique_ptr<PlayerModel> m;

  void Boot(emu::DiscImage disc = emu::GeneratedDisc({20 * kSec, 30 * kSec, 25 * kSec})) {
    m.reset();  // a second boot in one test: the old player goes first
    engine.reset();
    settings.reset();
    sys.reset();
    view = test::RecordingView();
    drive.LoadAtPowerOn(std::make_shared<emu::DiscImage>(std::move(disc)));
    sys = std::make_unique<emu::EmulatedSystem>(clock,
                                                emu::MachineBuilder().Nt().ScsiPort(0).Target(1, drive).Letter('D').Build());
    settings = std::make_unique<Settings>(*sys);
    titles = std::make_unique<DatabaseTitleStore>(*sys);
    engine = std::make_unique<CdEngine>(*sys, *titles);
    m = std::make_unique<PlayerModel>(*sys, *settings, *engine, view);
    ASSERT_EQ(m->BuildDriveList(), 1u);
    m->ChooseInitialDrive();
    m->Poll();
  }
  // Lets the drive play for ms, polling every 200 ms as the timer would.
  void Run(std::uint32_t ms) {
    for (std::uint32_t t = 0; t < ms; t += 200) {
      clock.Advance(200);
      m->Poll();
    }
  }
};

TEST_F(Poll, AfterLoadingTheDriveIsStoppedAtTheFirstTrack) {
  Boot();
  EXPECT_EQ(view.status, "StatusStop");
  EXPECT_EQ(view.trackNumber, 1);
  EXPECT_EQ(view.minutes, 0);
  EXPECT_EQ(view.seconds, 0);
  EXPECT_TRUE(view.trackAndTimeShown);
  EXPECT_TRUE(view.buttons[cmd::Play]);
  EXPECT_FALSE(view.buttons[cmd::Pause]);
  EXPECT_FALSE(view.buttons[cmd::FastForwardButton]);
  EXPECT_TRUE(view.enabled[cmd::WavExport]);
  EXPECT_TRUE(view.timerRunning);
}

TEST_F(Poll, PlayShowsTheTimeAsItGoes) {
  Boot();
  m->Play();
  Run(5000);
  EXPECT_EQ(view.status, "StatusPlay");
  EXPECT_EQ(view.seconds, 5);
  EXPECT_EQ(view.timeColour, kCyan);
  EXPECT_FALSE(view.buttons[cmd::Play]);
  EXPECT_TRUE(view.buttons[cmd::FastForwardButton]);
  EXPECT_FALSE(view.enabled[cmd::WavExport]);
  m->SetDisplayMode(3);  // track remaining
  Run(200);
  EXPECT_EQ(view.seconds, 14);
}

TEST_F(Poll, PreviousWithinThreeSecondsGoesBackElseRestartsTheTrack) {
  struct Case {
    const char* label;
    std::uint32_t ms;  // after play began at track 2's start; the head moves 75 frames a second
    int track;
  };
  const Case cases[] = {
      {"on the track's first frame: same track again", 0, 2},
      {"1 frame in: previous track", 14, 1},
      {"2 s in: previous track", 2000, 1},
      {"224 frames in: previous track", 2987, 1},
      {"225 frames in (3 s): same track again", 3000, 2},
      {"5 s in: same track again", 5000, 2},
  };
  for (const Case& c : cases) {
    Boot();
    m->GoTo(GoToAction::Play, false, 1);
    clock.Advance(c.ms);
    m->Previous();
    EXPECT_EQ(m->currentTrack.number, c.track) << c.label;
    EXPECT_EQ(drive.PeekAudioStatus(), AudioStatus::Playing) << c.label;
    EXPECT_LT(drive.HeadLba(), static_cast<std::uint32_t>(m->currentTrack.start + kSec)) << c.label;
  }
}

// The transport buttons and the track menu as the window sends them, one after another.
TEST_F(Poll, TransportCommandsMoveTheDrive) {
  Boot();
  struct Step {
    int id;
    AudioStatus status;
    int track;
  };
  const Step steps[] = {
      {cmd::Play, AudioStatus::Playing, 1},
      {cmd::Pause, AudioStatus::Paused, 1},
      {cmd::Pause, AudioStatus::Playing, 1},            // pressed again: plays on
      {cmd::Next, AudioStatus::Playing, 2},
      {cmd::TrackMenuFirst + 2, AudioStatus::Playing, 3},  // the third track, while playing: plays
      {cmd::Stop, AudioStatus::NoStatus, 1},            // stopped and cued at the first entry
      {cmd::TrackMenuFirst + 1, AudioStatus::NoStatus, 2},  // while stopped: cued only
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(m->RunCommand(s.id)) << s.id;
    Run(1000);
    EXPECT_EQ(drive.PeekAudioStatus(), s.status) << s.id;
    EXPECT_EQ(m->currentTrack.number, s.track) << s.id;
    EXPECT_EQ(view.trackNumber, s.track) << s.id;
  }
  EXPECT_FALSE(drive.TrayOpen());
  EXPECT_TRUE(m->RunCommand(cmd::Eject));
  EXPECT_TRUE(drive.TrayOpen());
  EXPECT_TRUE(m->RunCommand(cmd::Eject));  // pressed again: the tray closes with the disc
  EXPECT_FALSE(drive.TrayOpen());
}

TEST_F(Poll, StepsWrapAroundThePlayList) {
  Boot();
  m->Previous();  // stopped: the previous entry, which from the first is the last
  EXPECT_EQ(m->playListPosition, 2);
  EXPECT_EQ(m->currentTrack.number, 3);
  EXPECT_EQ(drive.PeekAudioStatus(), AudioStatus::NoStatus);  // cued, not playing
  m->Next();
  EXPECT_EQ(m->playListPosition, 0);
  EXPECT_EQ(m->currentTrack.number, 1);
}

TEST_F(Poll, AtTheEndOfATrackTheNextEntryStarts) {
  Boot();
  m->Play();
  Run(21000);
  EXPECT_EQ(m->currentTrack.number, 2);
  EXPECT_EQ(m->playListPosition, 1);
  EXPECT_EQ(view.trackNumber, 2);
  EXPECT_EQ(drive.PeekAudioStatus(), AudioStatus::Playing);
}

// The poll hands over to the next entry only within the last 70 frames of a track, so a
// poll 200 ms (15 frames) earlier never cuts a track short. Track 1 ends at frame 1500.
TEST_F(Poll, TheNextEntryStartsOnlyWithinTheLast70Frames) {
  struct Case {
    const char* label;
    std::uint32_t ms;  // after play began at track 1's start
    int track;
  };
  const Case cases[] = {
      {"70 frames before the end: still track 1", 19067, 1},
      {"69 frames before the end: track 2", 19080, 2},
  };
  for (const Case& c : cases) {
    Boot();
    m->Play();
    clock.Advance(c.ms);
    m->Poll();
    EXPECT_EQ(m->currentTrack.number, c.track) << c.label;
    EXPECT_EQ(drive.PeekAudioStatus(), AudioStatus::Playing) << c.label;
  }
}

TEST_F(Poll, EndOfTheListFollowsTheRepeatMode) {
  struct Case {
    const char* label;
    int repeat;
    int track;
    AudioStatus status;
  };
  const Case cases[] = {
      {"repeat none: stopped and cued at the first entry", 1, 1, AudioStatus::NoStatus},
      {"repeat track: the same track again", 2, 3, AudioStatus::Playing},
      {"repeat disc: the first entry plays", 3, 1, AudioStatus::Playing},
  };
  for (const Case& c : cases) {
    Boot();
    m->SetRepeatMode(c.repeat);
    m->GoTo(GoToAction::Play, false, 2);
    Run(26000);
    EXPECT_EQ(m->currentTrack.number, c.track) << c.label;
    EXPECT_EQ(drive.PeekAudioStatus() == AudioStatus::Playing, c.status == AudioStatus::Playing) << c.label;
    EXPECT_EQ(m->playListPosition, c.repeat == 2 ? 2 : 0) << c.label;
  }
}

TEST_F(Poll, IntroModePlaysEachTrackForTheIntroTime) {
  Boot();
  m->SetIntroMode(1);  // 10 s by default
  m->Play();
  Run(10800);
  EXPECT_EQ(m->currentTrack.number, 1);
  Run(600);  // the elapsed time reads 11 s
  EXPECT_EQ(m->currentTrack.number, 2);
}

TEST_F(Poll, SeekWhileStoppedThenPlayStartsAtThatPoint) {
  Boot();
  m->PositionBarDrag(0, 0);
  EXPECT_EQ(m->dragging, 1);
  m->PositionBarDrag(1, 8 * kSec);
  EXPECT_EQ(view.seconds, 8);
  EXPECT_EQ(view.timeColour, kYellow);
  m->PositionBarDrag(2, 8 * kSec);
  EXPECT_EQ(m->dragging, 0);
  EXPECT_EQ(m->pendingOffset, static_cast<int>(8 * kSec));
  Run(200);
  EXPECT_EQ(view.seconds, 8);  // shown where play will start
  m->Play();
  EXPECT_GE(drive.HeadLba(), static_cast<std::uint32_t>(8 * kSec));
  Run(400);
  EXPECT_EQ(m->pendingOffset, -1);
  EXPECT_EQ(view.seconds, 8);
}

TEST_F(Poll, ADiscWithoutAudioSaysSoAndCannotPlay) {
  Boot(emu::GeneratedDisc({GeneratedTrack{60 * kSec, emu::kControlData}}));
  EXPECT_EQ(view.status, "StatusDataDisc");
  EXPECT_EQ(view.lines[2], "no audio");
  EXPECT_EQ(view.lineColours[2], kYellow);
  EXPECT_FALSE(view.trackAndTimeShown);
  EXPECT_FALSE(view.buttons[cmd::Play]);
  EXPECT_FALSE(view.buttons[cmd::Next]);
  EXPECT_TRUE(view.buttons[cmd::Eject]);
}

TEST_F(Poll, OpeningTheTrayForgetsTheDiscAndANewOneIsLoaded) {
  Boot();
  m->Play();
  Run(1000);
  drive.OpenTray();
  Run(200);
  EXPECT_EQ(view.status, "StatusNotReady");
  EXPECT_TRUE(m->disc.tracks.empty());
  EXPECT_EQ(view.lines[1], "");
  EXPECT_EQ(view.trackNumber, 0);
  EXPECT_EQ(view.minutes, 100);
  EXPECT_FALSE(view.buttons[cmd::Play]);
  EXPECT_TRUE(view.buttons[cmd::Eject]);
  drive.InsertDisc(std::make_shared<emu::DiscImage>(emu::GeneratedDisc({40 * kSec, 40 * kSec})));
  Run(2000);
  EXPECT_EQ(m->disc.tracks.size(), 2u);
  EXPECT_EQ(view.status, "StatusStop");
  EXPECT_EQ(m->currentTrack.number, 1);
}

TEST_F(Poll, FastForwardJumpsWhileHeldAndFollowsIntoTheNextTrack) {
  Boot();
  m->Play();
  Run(1000);
  m->ScanButton(+1, 1);
  Run(200);
  EXPECT_EQ(m->scanTicks, 1u);
  EXPECT_NEAR(drive.HeadLba(), 90 + 2 * kSec, 2);  // 1.2 s played, then 2 s jumped
  Run(2000);
  EXPECT_EQ(m->currentTrack.number, 2);  // 20 s track crossed
  EXPECT_EQ(m->playListPosition, 1);
  m->ScanButton(+1, 4);  // pointer left the button
  Run(200);
  EXPECT_EQ(m->scanTicks, 0u);
  EXPECT_EQ(m->scanDirection, 0);
}

// A scan button greyed while held posts no release; leaving Playing must end the scan, or
// every later poll goes on jumping.
TEST_F(Poll, AScanHeldWhenThePlayerLeavesPlayingEndsThere) {
  struct Case {
    const char* label;
    bool pause;  // a pause arrives while held; else the disc ends under the scan
    std::int32_t from;  // where in the last track (25 s) the scan starts
  };
  for (const Case c : {Case{"disc ends", false, 22 * kSec}, Case{"pause", true, 10 * kSec}}) {
    Boot();
    m->ChooseTrack(2);
    m->Play();
    m->PositionBarDrag(0, 0);
    m->PositionBarDrag(2, c.from);
    Run(200);
    m->ScanButton(+1, 1);
    if (c.pause) {
      m->Pause();
      Run(400);
      EXPECT_EQ(view.status, "StatusPause") << c.label;
      m->Pause();  // resume
    } else {
      for (int i = 0; i < 20 && view.status != "StatusStop"; ++i) Run(200);
      ASSERT_EQ(view.status, "StatusStop") << c.label;
      EXPECT_FALSE(view.buttons[cmd::FastForwardButton]) << c.label;
      m->Play();
    }
    const std::uint32_t from = drive.HeadLba();
    Run(2000);
    EXPECT_EQ(m->scanDirection, 0) << c.label;
    EXPECT_NEAR(drive.HeadLba(), from + 2 * kSec, 20) << c.label;  // plain play, no jumps
  }
}

TEST_F(Poll, RewindAtTheStartWrapsToTheEndOfTheDisc) {
  Boot();
  m->Play();
  Run(1000);
  m->ScanButton(-1, 3);  // pressed again after coming back inside
  Run(200);
  EXPECT_EQ(m->currentTrack.number, 3);
  EXPECT_EQ(m->playListPosition, 2);
  EXPECT_GT(drive.HeadLba(), 70 * kSec);
}

TEST_F(Poll, SeekWhilePausedResumesAtThatPoint) {
  Boot();
  m->Play();
  Run(2000);
  m->Pause();
  Run(200);
  EXPECT_EQ(view.status, "StatusPause");
  m->PositionBarDrag(0, 0);
  m->PositionBarDrag(2, 12 * kSec);
  EXPECT_EQ(drive.PeekAudioStatus(), AudioStatus::Paused);  // nothing sent while paused
  m->Pause();
  EXPECT_EQ(drive.PeekAudioStatus(), AudioStatus::Playing);
  EXPECT_NEAR(drive.HeadLba(), 12 * kSec, 2);
}

TEST_F(Poll, MinimisedCaptionShowsTrackAndTime) {
  Boot();
  view.minimised = true;
  m->Play();
  Run(3000);
  EXPECT_EQ(view.captionText, "[ 1]  0:03 - Corvane CD PLAYER");
  const std::size_t sets = view.calls.size();
  Run(200);  // same second: the caption is not set again
  EXPECT_EQ(view.calls.size(), sets);
  drive.OpenTray();
  Run(200);
  EXPECT_EQ(view.captionText, "[NOT READY] - Corvane CD PLAYER");
}

TEST_F(Poll, TrackMenuSkipsDataTracksAndDriveMenuNamesDrives) {
  Boot(emu::GeneratedDisc({GeneratedTrack{30 * kSec}, GeneratedTrack{30 * kSec, emu::kControlData}}));
  m->ChooseTrack(1);  // data: nothing
  EXPECT_EQ(m->currentTrack.number, 1);
  m->ChooseTrack(5);
  EXPECT_EQ(m->currentTrack.number, 1);
  std::vector<MenuItem> drives = m->DriveMenu();
  ASSERT_EQ(drives.size(), 1u);
  EXPECT_EQ(drives[0].command, cmd::DriveMenuFirst);
  EXPECT_TRUE(drives[0].checked);
}

}  // namespace
}  // namespace deck
