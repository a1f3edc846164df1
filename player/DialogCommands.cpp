// The commands that open dialogs: what stops the poll, what the dialog gets to edit, and
// how its result comes back into the player.
#include <algorithm>

#include "discinfo/DiscDatabase.h"
#include "platform/ErrorText.h"
#include "platform/TextCodec.h"
#include "player/PlayerModel.h"
#include "resources/resource.h"
#include "ui/TextFormat.h"

namespace deck {

namespace {

// Puts `with` in place of the first "%s" at or after `from`; returns where the text after it begins.
std::size_t Fill(std::u32string& text, std::size_t from, const std::u32string& with) {
  const std::size_t at = text.find(U"%s", from);
  if (at == std::u32string::npos) return text.size();
  text.replace(at, 2, with);
  return at + with.size();
}

}  // namespace

std::u16string PlayerModel::TitlesNotSavedText(const TitleSaveOutcome& o) {
  std::string reason;
  switch (o.fault) {
    case TitleSaveFault::Refused: reason = view_.LoadText(IDS_DB_REFUSED); break;
    case TitleSaveFault::InUse: reason = view_.LoadText(IDS_DB_IN_USE); break;
    case TitleSaveFault::NotADatabase: reason = view_.LoadText(IDS_DB_FOREIGN); break;
    case TitleSaveFault::Damaged: reason = Format(view_.LoadText(IDS_DB_DAMAGED).c_str(), o.offset); break;
    case TitleSaveFault::DiskFull: reason = view_.LoadText(IDS_DB_DISK_FULL); break;
    case TitleSaveFault::System:
    case TitleSaveFault::None: reason = SystemErrorText(o.error); break;
  }
  std::u32string text = DecodeCp932(view_.LoadText(IDS_DB_NOT_SAVED));
  const std::size_t after = Fill(text, 0, DecodeName(sys_.files.Names(), o.path));
  Fill(text, after, DecodeCp932(reason));
  return Utf16FromCodePoints(text);
}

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
  const TitleSaveOutcome saved = engine_.SaveTitles(working);
  // Titles that could not be stored stay in the player for as long as this disc is in,
  // as typed; the poll may have found another disc meanwhile, which keeps its own.
  const bool keepTyped = !saved.ok() && DiscKey(working) == DiscKey(disc);
  if (keepTyped) {
    disc.albumTitle = working.albumTitle;
    disc.albumArtist = working.albumArtist;
    for (std::size_t i = 0; i < disc.tracks.size(); ++i) {
      disc.tracks[i].title = working.tracks[i].title;
      disc.tracks[i].artist = working.tracks[i].artist;
    }
  }
  if (playListPosition != -1) {
    view_.StopPollTimer();
    if (!keepTyped) engine_.LoadTitles(disc);
    const PlayList& list = ActivePlayList();
    if (playListPosition < static_cast<int>(list.size())) SelectCurrentTrack(list[playListPosition]);
    view_.StartPollTimer();
    RefreshAlbumLines();
    RefreshTrackLines();
  }
  if (!saved.ok()) shell_->ShowWarning(TitlesNotSavedText(saved));
}


void PlayerModel::EditPlayOrder() {
  view_.StopPollTimer();
  DiscInfo working = disc;
  view_.StartPollTimer();

  PlayList program = working.programOrder;
  if (!shell_->EditPlayOrder(engine_, working, program)) return;
  working.programOrder = program;
  const TitleSaveOutcome saved = engine_.SaveTitles(working);

  view_.StopPollTimer();
  if (saved.ok() || DiscKey(working) != DiscKey(disc)) {
    engine_.ReadDiscInfo(disc, 1);
  } else {
    // Read again, the disc would bring back the order stored before; the one the user
    // made is played for as long as this disc is in.
    disc.programOrder = working.programOrder;
  }
  view_.StartPollTimer();
  SetPlayOrder(disc.programOrder.empty() ? 1 : 3);
  playListPosition = 0;
  PlayOrCue(true, -1);
  if (!saved.ok()) shell_->ShowWarning(TitlesNotSavedText(saved));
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
