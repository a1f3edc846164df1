// Every button and menu command reaches its handler through the command table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/player/RegistrySystem.h"
#include "native/player/RecordingView.h"
#include "player/CommandIds.h"
#include "player/PlayerModel.h"
#include "testmachine/NullSystem.h"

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

struct Commands : ::testing::Test {
  emu::NullSystem sys;  // a machine without drives
  test::RegistrySystem registry;
  Settings settings{registry};
  CdEngine engine{sys};
  test::RecordingView view;
  RecordingShell shell;
  PlayerModel m{sys, settings, engine, view};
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

TEST_F(Commands, ModeCommandsSetTheirMode) {
  const struct {
    int id;
    int PlayerModel::*field;
    int value;
  } cases[] = {
      {cmd::DisplayTrack, &PlayerModel::displayMode, 1}, {cmd::DisplayRTrack, &PlayerModel::displayMode, 3},
      {cmd::DisplayTotal, &PlayerModel::displayMode, 2}, {cmd::DisplayRTotal, &PlayerModel::displayMode, 4},
      {cmd::RepeatTrack, &PlayerModel::repeatMode, 2},   {cmd::RepeatAll, &PlayerModel::repeatMode, 3},
      {cmd::RepeatNone, &PlayerModel::repeatMode, 1},    {cmd::IntroOn, &PlayerModel::introMode, 1},
      {cmd::IntroOff, &PlayerModel::introMode, 0},       {cmd::OrderRandom, &PlayerModel::playOrder, 2},
      {cmd::OrderProgram, &PlayerModel::playOrder, 3},   {cmd::OrderNormal, &PlayerModel::playOrder, 1},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(m.RunCommand(c.id)) << c.id;
    EXPECT_EQ(m.*c.field, c.value) << c.id;
  }
  EXPECT_EQ(settings.DisplayMode(), 4);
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
