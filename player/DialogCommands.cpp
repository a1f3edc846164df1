// The commands that open dialogs: what stops the poll, what the dialog gets to edit, and
// how its result comes back into the player.
#include <algorithm>

#include "player/PlayerModel.h"

namespace deck {

void PlayerModel::EditTrackList() {
  view_.StopPollTimer();
  DiscInfo working = disc;
  view_.StartPollTimer();  // the player goes on following the drive while the user types

  TitleEdit edit{working.albumTitle, working.albumArtist, working.tracks};
  if (!shell_->EditTitles(working, edit)) return;
  working.albumTitle = edit.albumTitle;
  working.albumArtist = edit.albumArtist;
  const std::size_t n = std::min(edit.tracks.size(), working.tracks.size());
  for (std::size_t i = 0; i < n; ++i) {
    working.tracks[i].title = edit.tracks[i].title;
    working.tracks[i].artist = edit.tracks[i].artist;
  }
  engine_.SaveTitles(working);
  if (playListPosition == -1) return;

  view_.StopPollTimer();
  engine_.LoadTitles(disc);
  const PlayList& list = ActivePlayList();
  if (playListPosition < static_cast<int>(list.size())) SelectCurrentTrack(list[playListPosition]);
  view_.StartPollTimer();
  RefreshAlbumLines();
  RefreshTrackLines();
}

void PlayerModel::EditPlayOrder() {
  view_.StopPollTimer();
  DiscInfo working = disc;
  view_.StartPollTimer();

  PlayList program = working.programOrder;
  if (!shell_->EditPlayOrder(engine_, working, program)) return;
  working.programOrder = program;
  engine_.SaveTitles(working);

  view_.StopPollTimer();
  engine_.ReadDiscInfo(disc, 1);
  view_.StartPollTimer();
  SetPlayOrder(disc.programOrder.empty() ? 1 : 3);
  playListPosition = 0;
  PlayOrCue(true, -1);
}

void PlayerModel::ExportWav() {
  // The poll stays stopped while the dialog is open: only the export talks to the drive.
  view_.StopPollTimer();
  DiscInfo working = disc;
  std::string folder = settings_.SavePath();
  shell_->ExportWav(engine_, working, folder);
  settings_.SetSavePath(folder);
  view_.StartPollTimer();
}

void PlayerModel::ShowCdText() {
  if (disc.hasCdText != 1) return;
  shell_->ShowCdText(disc);
  FindTrackByNumber(currentTrack.number);
  RefreshAlbumLines();
  RefreshTrackLines();
}

void PlayerModel::EditOptions() {
  OptionValues values{.alwaysOnTop = settings_.Test(FlagAlwaysOnTop),
                      .restorePosition = settings_.Test(FlagRestorePosition),
                      .autoPlay = settings_.Test(FlagAutoPlay),
                      .stopOnExit = settings_.Test(FlagStopOnExit),
                      .introTime = settings_.IntroTime(),
                      .digitalPlayback = settings_.DigitalPlayback(),
                      .haveReadOffset = settings_.values().haveReadOffset,
                      .readOffset = settings_.values().readOffset,
                      .secureRip = settings_.values().secureRip != 0};
  if (!shell_->EditOptions(values)) return;
  if (values.digitalPlayback != settings_.DigitalPlayback()) {
    settings_.SetDigitalPlayback(values.digitalPlayback);
    SwitchSound(values.digitalPlayback);
  }
  settings_.SetFlag(FlagAlwaysOnTop, values.alwaysOnTop);
  settings_.SetFlag(FlagRestorePosition, values.restorePosition);
  settings_.SetFlag(FlagAutoPlay, values.autoPlay);
  settings_.SetFlag(FlagStopOnExit, values.stopOnExit);
  settings_.SetIntroTime(values.introTime);
  settings_.SetReadOffset(values.haveReadOffset, values.readOffset);
  settings_.SetSecureRip(values.secureRip);
  settings_.SaveSettings();
  shell_->SetTopmost(values.alwaysOnTop);
}

}  // namespace deck
