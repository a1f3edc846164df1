// The player model over an emulated NT machine with real engine paths.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "imagedrive/DiscImage.h"
#include "testmachine/EmulatedSystem.h"
#include "imagedrive/VirtualDrive.h"
#include "native/player/RecordingView.h"
#include "player/PlayerModel.h"

namespace deck {
namespace {

using emu::GeneratedTrack;

// Three audio tracks of 20, 30 and 25 seconds at 75 sectors a second, so track 1 has 1500 sectors.
// Each call makes a new image, and no two drives share one.
std::shared_ptr<emu::DiscImage> AudioDisc() {
  return std::make_shared<emu::DiscImage>(emu::GeneratedDisc({75 * 20, 75 * 30, 75 * 25}));
}
std::shared_ptr<emu::DiscImage> DataDisc() {
  return std::make_shared<emu::DiscImage>(emu::GeneratedDisc({GeneratedTrack{75 * 60, emu::kControlData}}));
}

// Two drives D: and E:; each may hold a disc from power-on.
struct TwoDrives {
  // Members are built in this order and destroyed in reverse. The clock has to come before the
  // drives that run on it, and the view before the model that draws on it.
  emu::ManualClock clock;
  emu::VirtualDrive d{emu::DriveModelOrDie("mmc"), clock};
  emu::VirtualDrive e{emu::DriveModelOrDie("mmc"), clock};
  std::unique_ptr<emu::EmulatedSystem> sys;
  std::unique_ptr<Settings> settings;
  std::unique_ptr<DatabaseTitleStore> titles;
  std::unique_ptr<CdEngine> engine;
  test::RecordingView view;
  std::unique_ptr<PlayerModel> model;

  // The discs go in before the machine is built, so they count as present from power-on. The rest
  // follows by need: settings and titles use the system, the engine uses the titles, and the model
  // uses them all. This is why those members are pointers, filled in here.
  TwoDrives(std::shared_ptr<emu::DiscImage> inD, std::shared_ptr<emu::DiscImage> inE, bool autoPlay = false) {
    if (inD) d.LoadAtPowerOn(inD);
    if (inE) e.LoadAtPowerOn(inE);
    sys = std::make_unique<emu::EmulatedSystem>(
        clock, emu::MachineBuilder().Nt().ScsiPort(0).Target(0, d).Letter('D').Target(1, e).Letter('E').Build());
    settings = std::make_unique<Settings>(*sys);
    settings->SetFlag(FlagAutoPlay, autoPlay);
    titles = std::make_unique<DatabaseTitleStore>(*sys);
    engine = std::make_unique<CdEngine>(*sys, *titles);
    model = std::make_unique<PlayerModel>(*sys, *settings, *engine, view);
  }
  // The order matters: a drive can only be chosen from a built list, and AutoPlay acts on the
  // chosen drive. A failed ASSERT leaves only this function, and the calling test goes on.
  void Start() {
    ASSERT_EQ(model->BuildDriveList(), 2u);
    model->ChooseInitialDrive();
    model->AutoPlay();
  }
};

TEST(PlayerOnMachine, DrivesAreFoundInLetterOrder) {
  TwoDrives m(nullptr, nullptr);
  ASSERT_EQ(m.model->BuildDriveList(), 2u);
  EXPECT_EQ(m.model->driveList[0].driveLetter, 3);
  EXPECT_EQ(m.model->driveList[1].driveLetter, 4);
}

// Three steps of preference: the first ready drive with audio, else the first drive that is not
// ready, else drive 0. With data in D: and E: empty, the second step picks index 1.
TEST(PlayerOnMachine, InitialDriveIsTheFirstReadyOneWithAudio) {
  struct Case {
    const char* label;
    std::shared_ptr<emu::DiscImage> d, e;
    int chosen;
    std::string driveLabel;
  };
  const Case cases[] = {
      {"data disc in D:, audio in E:", DataDisc(), AudioDisc(), 1, "E"},
      {"audio in both", AudioDisc(), AudioDisc(), 0, "D"},
      {"data disc in D:, E: empty: the drive not ready", DataDisc(), nullptr, 1, "E"},
      {"data discs in both: drive 0", DataDisc(), DataDisc(), 0, "D"},
      {"empty D:, audio in E:", nullptr, AudioDisc(), 1, "E"},
      {"no disc anywhere: the first not ready", nullptr, nullptr, 0, "D"},
  };
  for (const Case& c : cases) {
    TwoDrives m(c.d, c.e, /*autoPlay=*/true);
    m.Start();
    EXPECT_EQ(m.model->currentDrive, c.chosen) << c.label;
    EXPECT_EQ(m.view.driveLabel, c.driveLabel) << c.label;
  }
}

// The data track does not enter the normal order, so there is no entry to start. Both drives are
// checked, as neither may have been told to play.
TEST(PlayerOnMachine, ADataDiscNeverPlaysEvenWithAutoPlay) {
  TwoDrives m(DataDisc(), DataDisc(), /*autoPlay=*/true);
  m.Start();
  EXPECT_EQ(m.model->currentDrive, 0);
  EXPECT_TRUE(m.model->disc.normalOrder.empty());
  EXPECT_EQ(m.d.PeekAudioStatus(), emu::AudioStatus::NoStatus);
  EXPECT_EQ(m.e.PeekAudioStatus(), emu::AudioStatus::NoStatus);
}

TEST(PlayerOnMachine, AutoPlayStartsTheFirstEntryAndCloseFollowsStopOnExit) {
  struct Case {
    const char* label;
    bool stopOnExit;
    emu::AudioStatus after;
  };
  const Case cases[] = {
      {"stop on exit: stopped and cued", true, emu::AudioStatus::NoStatus},
      {"keep playing to the end of the disc", false, emu::AudioStatus::Playing},
  };
  for (const Case& c : cases) {
    TwoDrives m(AudioDisc(), nullptr, /*autoPlay=*/true);
    m.settings->SetFlag(FlagStopOnExit, c.stopOnExit);
    m.Start();
    ASSERT_EQ(m.model->currentDrive, 0) << c.label;
    EXPECT_EQ(m.model->currentTrack.number, 1) << c.label;
    EXPECT_EQ(m.d.PeekAudioStatus(), emu::AudioStatus::Playing) << c.label;
    // Three seconds are 225 sectors. The check for at least 200 below leaves some room, yet fails
    // if play began again at sector 0.
    m.clock.Advance(3000);  // 3 s into track 1
    m.model->LeaveDrive();
    EXPECT_EQ(m.d.PeekAudioStatus(), c.after) << c.label;
    if (!c.stopOnExit) EXPECT_GE(m.d.HeadLba(), 200u) << c.label;  // from where it was, not from the start
  }
}

// Leaving a paused drive must neither stop it nor start it again. The count is taken after the
// pause, so that command is not included.
TEST(PlayerOnMachine, ClosingWhilePausedSendsNothing) {
  TwoDrives m(AudioDisc(), nullptr, /*autoPlay=*/true);
  m.Start();
  m.engine->Pause(1);
  const std::uint32_t before = m.d.CommandCount();
  m.model->LeaveDrive();
  EXPECT_EQ(m.d.PeekAudioStatus(), emu::AudioStatus::Paused);
  EXPECT_LE(m.d.CommandCount() - before, 2u);  // the status query only
}

// The data track has index 0, so the list starts at index 1. Position 0 in the list therefore
// means track number 2.
TEST(PlayerOnMachine, LoadedDiscIsCuedAtItsFirstAudioTrack) {
  auto disc = std::make_shared<emu::DiscImage>(
      emu::GeneratedDisc({GeneratedTrack{75 * 30, emu::kControlData}, GeneratedTrack{75 * 20}, GeneratedTrack{75 * 20}}));
  TwoDrives m(disc, nullptr);
  m.Start();
  EXPECT_EQ(m.model->disc.normalOrder, (PlayList{1, 2}));
  EXPECT_EQ(m.model->playListPosition, 0);
  EXPECT_EQ(m.model->currentTrack.number, 2);
  EXPECT_EQ(m.model->endOfDisc, static_cast<std::uint32_t>(m.model->disc.endOfDisc));
  EXPECT_EQ(m.view.barRange, m.model->currentTrack.length);
}

// The sectors of an image whose file was cut short: everything from `end` on is gone.
class CutShort : public emu::SectorSource {
 public:
  bool Read(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) override {
    // A read that touches even one missing sector fails as a whole and writes nothing. With end at
    // 600, sectors 590 to 599 can still be read, but 20 sectors from 590 cannot.
    if (lba + count > end) return false;
    for (std::uint32_t i = 0; i < count; ++i) emu::FillPatternSector(lba + i, out + std::size_t{i} * emu::kSectorBytes);
    return true;
  }
  // Starts at the highest value, so that the image is complete until a test lowers it.
  std::atomic<std::uint32_t> end{0xFFFFFFFFu};
};

// An image file gone while the player plays it: the drive ends play with an error where
// the sectors are missing, and the player shows the drive's state, stopped, instead of
// going on in silence; it does not move on by itself.
TEST(PlayerOnMachine, AnImageCutShortWhilePlayingStops) {
  auto disc = AudioDisc();
  auto sectors = std::make_shared<CutShort>();
  // Swapped in before the disc is loaded. The test keeps its own pointer to cut the image later,
  // during play.
  disc->sectors = sectors;
  TwoDrives m(disc, nullptr, /*autoPlay=*/true);
  m.Start();
  m.model->Poll();
  ASSERT_EQ(m.view.status, "StatusPlay");
  m.clock.Advance(2000);
  m.model->Poll();
  // The head is at about 150 after two seconds, so the cut lies ahead of it. Sector 900 is still
  // inside track 1, which has 1500 sectors, so the stop cannot come from the end of a track.
  sectors->end = 600;
  m.clock.Advance(10000);  // the head at 900, past what is left
  m.model->Poll();
  EXPECT_EQ(m.model->lastState, StateStopped);
  EXPECT_EQ(m.view.status, "StatusStop");
  // Time passes once more to show that the stop lasts: the next poll must not start the track
  // again or go to the next one.
  m.clock.Advance(5000);
  m.model->Poll();
  EXPECT_EQ(m.d.PeekAudioStatus(), emu::AudioStatus::NoStatus);
  EXPECT_EQ(m.view.status, "StatusStop");
}

}  // namespace
}  // namespace deck
