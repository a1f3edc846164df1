// Command 32790: the poll stays stopped for the whole dialog, the dialog works on a copy
// of the disc, and the folder it ends with becomes the stored save path.
#include <gtest/gtest.h>

#include "native/player/DrivelessPlayer.h"
#include "native/player/RecordingView.h"
#include "player/CommandIds.h"
#include "player/PlayerModel.h"

namespace deck {
namespace {

struct ExportShell : PlayerShell {
  test::RecordingView* view = nullptr;
  bool pollDuringDialog = true;
  std::string folderGiven;
  void ExportWav(CdEngine&, DiscInfo& working, std::string& folder) override {
    pollDuringDialog = view->timerRunning;
    folderGiven = folder;
    working.albumTitle = "changed by the dialog";
    folder = "D:\\Rips";
  }
};

TEST(WavExportCommand, PollStoppedFolderTakenBack) {
  test::DrivelessPlayer player;
  auto& [sys, registry, settings, titles, engine, view, m] = player;
  ExportShell shell;
  shell.view = &view;
  m.SetShell(&shell);
  settings.SetSavePath("C:\\WAV");
  m.disc.albumTitle = "album";
  view.timerRunning = true;

  EXPECT_TRUE(m.RunCommand(cmd::WavExport));
  EXPECT_FALSE(shell.pollDuringDialog);
  EXPECT_EQ(shell.folderGiven, "C:\\WAV");
  EXPECT_EQ(settings.SavePath(), "D:\\Rips");
  EXPECT_EQ(m.disc.albumTitle, "album");
  EXPECT_TRUE(view.timerRunning);
}

}  // namespace
}  // namespace deck
