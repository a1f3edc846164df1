// Button and menu commands as the window sends them, and what each one does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/player/DrivelessPlayer.h"
#include "native/player/RegistrySystem.h"
#include "native/player/RecordingView.h"
#include "player/CommandIds.h"
#include "player/PlayerModel.h"

namespace deck {
namespace {

struct RecordingShell : PlayerShell {
  std::vector<std::string> calls;
  void ShowAbout() override { calls.push_back("about"); }
  void ShowHelp() override { calls.push_back("help"); }
  void SwitchLayout(bool mini) override { calls.push_back(mini ? "mini" : "normal"); }
  void Minimise() override { calls.push_back("minimise"); }
  void Close() override { calls.push_back("close"); }
  bool EditTitles(const DiscInfo&, TitleEdit&) override {
    calls.push_back("titles");
    return false;
  }
  bool EditPlayOrder(CdEngine&, const DiscInfo&, PlayList&) override {
    calls.push_back("play order");
    return false;
  }
  void ExportWav(CdEngine&, DiscInfo&, std::string&) override { calls.push_back("wav"); }
  void ShowCdText(DiscInfo&) override { calls.push_back("cd-text"); }
  bool EditOptions(OptionValues&) override {
    calls.push_back("options");
    return false;
  }
};

struct Commands : ::testing::Test, test::DrivelessPlayer {
  RecordingShell shell;
  Commands() { m.SetShell(&shell); }
};

TEST_F(Commands, WindowCommandsReachTheShell) {
  m.disc.hasCdText = 1;
  const struct {
    int id;
    const char* call;
  } cases[] = {
      {cmd::HelpAbout, "about"},       {cmd::HelpTopics, "help"},     {cmd::MiniLayout, "mini"},
      {cmd::NormalLayout, "normal"},   {cmd::Minimise, "minimise"},   {cmd::Exit, "close"},
      {cmd::TrackListEdit, "titles"},  {cmd::PlayOrderEdit, "play order"}, {cmd::WavExport, "wav"},
      {cmd::CdTextView, "cd-text"},    {cmd::Options, "options"},
  };
  for (const auto& c : cases) {
    shell.calls.clear();
    EXPECT_TRUE(m.RunCommand(c.id)) << c.id;
    EXPECT_EQ(shell.calls, std::vector<std::string>{c.call}) << c.id;
  }
}

// A mode command shows its bitmap, moves its menu's check mark from the old choice to the
// new one, and is what the settings store keeps (the mode's 4-bit field of MODEDATA).
TEST_F(Commands, ModeCommandsShowTheirBitmapCheckTheirItemAndAreStored) {
  struct Case {
    int id;
    ModeIndicator indicator;
    const char* bitmap;
    int uncheckedBefore;  // the default choice of the same menu
    int shift;            // of the field in MODEDATA
    std::uint32_t stored;
  };
  const Case cases[] = {
      {cmd::DisplayRTrack, ModeIndicator::DisplayMode, "BmpDmRTrack", cmd::DisplayTrack, 4, 3},
      {cmd::DisplayRTotal, ModeIndicator::DisplayMode, "BmpDmRTotal", cmd::DisplayTrack, 4, 4},
      {cmd::DisplayTotal, ModeIndicator::DisplayMode, "BmpDmTotal", cmd::DisplayTrack, 4, 2},
      {cmd::RepeatTrack, ModeIndicator::Repeat, "BmpRpmTrack", cmd::RepeatNone, 8, 2},
      {cmd::RepeatAll, ModeIndicator::Repeat, "BmpRpmAll", cmd::RepeatNone, 8, 3},
      {cmd::IntroOn, ModeIndicator::Intro, "BmpIntroOn", cmd::IntroOff, 12, 1},
      {cmd::OrderRandom, ModeIndicator::PlayOrder, "BmpPmRandom", cmd::OrderNormal, 0, 2},
      {cmd::OrderProgram, ModeIndicator::PlayOrder, "BmpPmProgram", cmd::OrderNormal, 0, 3},
  };
  for (const Case& c : cases) {
    test::RegistrySystem store;
    Settings kept{store};
    test::RecordingView shown;
    PlayerModel player{sys, kept, engine, shown};
    player.ApplyStoredModes();  // the defaults, checked
    ASSERT_TRUE(shown.checked[c.uncheckedBefore]) << c.id;
    EXPECT_TRUE(player.RunCommand(c.id)) << c.id;
    EXPECT_EQ(shown.indicators[c.indicator], c.bitmap) << c.id;
    EXPECT_TRUE(shown.checked[c.id]) << c.id;
    EXPECT_FALSE(shown.checked[c.uncheckedBefore]) << c.id;
    ASSERT_TRUE(kept.SaveSettings()) << c.id;
    EXPECT_EQ(store.GetDword(RegRoot::LocalMachine, kSettingsKey, "MODEDATA") >> c.shift & 0xF, c.stored) << c.id;
  }
  // Back to a default: its own bitmap, and the store keeps the default again.
  EXPECT_TRUE(m.RunCommand(cmd::RepeatAll));
  EXPECT_TRUE(m.RunCommand(cmd::RepeatNone));
  EXPECT_EQ(view.indicators[ModeIndicator::Repeat], "BmpRpmNon");
  EXPECT_TRUE(view.checked[cmd::RepeatNone]);
  EXPECT_FALSE(view.checked[cmd::RepeatAll]);
  EXPECT_EQ(settings.RepeatMode(), 1);
  EXPECT_TRUE(shell.calls.empty());
}

TEST_F(Commands, MenuRangesPassTheIndexAndOtherIdsAreNotTaken) {
  for (std::uint8_t letter : {3, 4}) {
    CdDevice d;
    d.driveLetter = letter;
    m.driveList.push_back(d);
  }
  EXPECT_TRUE(m.RunCommand(cmd::DriveMenuFirst + 1));
  EXPECT_EQ(m.currentDrive, 1);
  EXPECT_TRUE(m.RunCommand(cmd::DriveMenuLast));  // beyond the list: taken, nothing happens
  EXPECT_EQ(m.currentDrive, 1);
  EXPECT_TRUE(m.RunCommand(cmd::TrackMenuLast));
  for (int id : {0, cmd::DriveMenuFirst - 1, cmd::DriveMenuLast + 1, cmd::TrackMenuLast + 1, cmd::ModeMenuLast + 1})
    EXPECT_FALSE(m.RunCommand(id)) << id;
}

TEST_F(Commands, CdTextViewerOpensOnlyOnADiscWithCdText) {
  m.disc.hasCdText = 0;
  EXPECT_TRUE(m.RunCommand(cmd::CdTextView));
  EXPECT_TRUE(shell.calls.empty());
}

}  // namespace
}  // namespace deck
