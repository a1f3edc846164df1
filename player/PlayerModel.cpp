#include "player/PlayerModel.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "cdrom/AspiLibrary.h"
#include "player/CommandIds.h"
#include "resources/resource.h"

namespace deck {

namespace {

// printf over code page 932 text is safe: no trail byte of a double-byte character is '%'.
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::array<char, 512> buf{};
  std::vsnprintf(buf.data(), buf.size(), format, args);
  va_end(args);
  return buf.data();
}

struct ModeRow {
  int value;
  const char* bitmap;
  int command;
};

constexpr std::array kPlayOrders{ModeRow{1, "BmpPmNormal", cmd::OrderNormal},
                                 ModeRow{2, "BmpPmRandom", cmd::OrderRandom},
                                 ModeRow{3, "BmpPmProgram", cmd::OrderProgram}};
constexpr std::array kDisplayModes{ModeRow{1, "BmpDmTrack", cmd::DisplayTrack},
                                   ModeRow{2, "BmpDmTotal", cmd::DisplayTotal},
                                   ModeRow{3, "BmpDmRTrack", cmd::DisplayRTrack},
                                   ModeRow{4, "BmpDmRTotal", cmd::DisplayRTotal}};
constexpr std::array kRepeatModes{ModeRow{1, "BmpRpmNon", cmd::RepeatNone},
                                  ModeRow{2, "BmpRpmTrack", cmd::RepeatTrack},
                                  ModeRow{3, "BmpRpmAll", cmd::RepeatAll}};
constexpr std::array kIntroModes{ModeRow{0, "BmpIntroOff", cmd::IntroOff},
                                 ModeRow{1, "BmpIntroOn", cmd::IntroOn}};

// A value outside the table shows the first bitmap and checks no command.
template <std::size_t N>
const ModeRow* Find(const std::array<ModeRow, N>& rows, int value) {
  for (const ModeRow& r : rows)
    if (r.value == value) return &r;
  return nullptr;
}
template <std::size_t N>
const char* BitmapOf(const std::array<ModeRow, N>& rows, int value) {
  const ModeRow* r = Find(rows, value);
  return r ? r->bitmap : rows[0].bitmap;
}
template <std::size_t N>
int CommandOf(const std::array<ModeRow, N>& rows, int value) {
  const ModeRow* r = Find(rows, value);
  return r ? r->command : 0;
}

bool HasLetter(const CdDevice& d) { return d.driveLetter <= 25; }

}  // namespace

const char* PlayOrderBitmap(int v) { return BitmapOf(kPlayOrders, v); }
const char* DisplayModeBitmap(int v) { return BitmapOf(kDisplayModes, v); }
const char* RepeatModeBitmap(int v) { return BitmapOf(kRepeatModes, v); }
const char* IntroModeBitmap(int v) { return BitmapOf(kIntroModes, v); }
int PlayOrderCommand(int v) { return CommandOf(kPlayOrders, v); }
int DisplayModeCommand(int v) { return CommandOf(kDisplayModes, v); }
int RepeatModeCommand(int v) { return CommandOf(kRepeatModes, v); }
int IntroModeCommand(int v) { return CommandOf(kIntroModes, v); }

PlayerModel::PlayerModel(System& sys, Settings& settings, CdEngine& engine, PlayerView& view)
    : sys_(sys), settings_(settings), engine_(engine), view_(view) {}

std::size_t PlayerModel::BuildDriveList() {
  driveList.clear();
  // ASPI is the SCSI path of the 95/98 family only; elsewhere the library is not loaded.
  std::unique_ptr<AspiLibrary> aspi;
  if (engine_.Family() == SystemFamily::Win9x) aspi = std::make_unique<AspiLibrary>(sys_);
  DriveDiscovery discovery(sys_, aspi.get());
  discovery.SelectByClass(FilterCdRom);
  driveList = MakeCdDevices(discovery.entries(), discovery.family());
  return driveList.size();
}

void PlayerModel::ChooseDrive(int index) {
  if (index == currentDrive || index < 0 || index >= static_cast<int>(driveList.size())) return;
  if (engine_.IsOpen()) engine_.Stop();
  currentDrive = index;
  engine_.SelectDrive(driveList[index]);
  LoadDisc();
  lastState = 0;
  const CdDevice& d = driveList[index];
  view_.SetDriveLabel(HasLetter(d) ? Format("%c", 'A' + d.driveLetter) : Format("%d", currentDrive + 1));
  refreshPending = 1;
}

void PlayerModel::ChooseInitialDrive() {
  std::vector<int> ready;
  int firstNotReady = -1;
  for (int i = 0; i < static_cast<int>(driveList.size()); ++i) {
    engine_.SelectDrive(driveList[i]);
    if (engine_.IsUnitReady() == 1)
      ready.push_back(i);
    else if (firstNotReady < 0)
      firstNotReady = i;
  }
  for (int i : ready) {
    ChooseDrive(i);
    if (!disc.normalOrder.empty()) return;
  }
  ChooseDrive(firstNotReady >= 0 ? firstNotReady : 0);
}

void PlayerModel::LoadDisc() {
  engine_.ReadDiscInfo(disc, 1);
  if (playOrder == 3 && disc.programOrder.empty()) SetPlayOrder(1);
  view_.EnableMenuCommand(cmd::CdTextView, disc.hasCdText == 1);
  endOfDisc = static_cast<std::uint32_t>(disc.endOfDisc);
  playListPosition = 0;
  RefreshAlbumLines();
  StopAndCue();
}

int PlayerModel::SelectCurrentTrack(int index) {
  if (index < 0 || index >= static_cast<int>(disc.tracks.size())) return 0;
  currentTrack = disc.tracks[index];
  view_.SetBarRange(currentTrack.length);
  return currentTrack.number;
}

int PlayerModel::FindTrackByNumber(int number) {
  for (std::size_t i = 0; i < disc.tracks.size(); ++i) {
    currentTrack = disc.tracks[i];
    if (currentTrack.number == number) return static_cast<int>(i);
  }
  return -1;
}

const PlayList& PlayerModel::ActivePlayList() const {
  if (playOrder == 2) return disc.randomOrder;
  if (playOrder == 3) return disc.programOrder;
  return disc.normalOrder;
}

namespace {
template <typename BitmapFn, typename CommandFn>
void ChangeMode(PlayerView& view, int& field, int value, ModeIndicator which, BitmapFn bitmap,
                CommandFn command) {
  if (int old = command(field)) view.CheckMenuCommand(old, false);
  field = value;
  view.SetIndicator(which, bitmap(value));
  if (int now = command(value)) view.CheckMenuCommand(now, true);
}
}  // namespace

void PlayerModel::SetPlayOrder(int value) {
  settings_.SetPlayOrder(value);
  ChangeMode(view_, playOrder, value, ModeIndicator::PlayOrder, PlayOrderBitmap, PlayOrderCommand);
}
void PlayerModel::SetDisplayMode(int value) {
  settings_.SetDisplayMode(value);
  ChangeMode(view_, displayMode, value, ModeIndicator::DisplayMode, DisplayModeBitmap, DisplayModeCommand);
}
void PlayerModel::SetRepeatMode(int value) {
  settings_.SetRepeatMode(value);
  ChangeMode(view_, repeatMode, value, ModeIndicator::Repeat, RepeatModeBitmap, RepeatModeCommand);
}
void PlayerModel::SetIntroMode(int value) {
  settings_.SetIntroMode(value);
  ChangeMode(view_, introMode, value, ModeIndicator::Intro, IntroModeBitmap, IntroModeCommand);
}

void PlayerModel::CheckModeCommands() {
  for (int c : {PlayOrderCommand(playOrder), DisplayModeCommand(displayMode), RepeatModeCommand(repeatMode),
                IntroModeCommand(introMode)})
    if (c) view_.CheckMenuCommand(c, true);
}

void PlayerModel::ApplyStoredModes() {
  SetPlayOrder(settings_.PlayOrder());
  SetDisplayMode(settings_.DisplayMode());
  SetRepeatMode(settings_.RepeatMode());
  SetIntroMode(settings_.IntroMode());
}

void PlayerModel::RefreshAlbumLines() {
  std::string title = DisplayAlbumTitle(disc);
  const std::string& artist = DisplayAlbumArtist(disc);
  if (title.empty()) {
    const bool valid = currentDrive >= 0 && currentDrive < static_cast<int>(driveList.size());
    if (valid && HasLetter(driveList[currentDrive]))
      title = Format(view_.LoadText(IDS_DRIVE_LETTER_LINE).c_str(), 'A' + driveList[currentDrive].driveLetter);
    else
      title = Format(view_.LoadText(IDS_DRIVE_NUMBER_LINE).c_str(), currentDrive + 1);
  }
  view_.SetTextLine(1, title, kWhite);
  view_.SetTextLine(2, "", kWhite);
  view_.SetTextLine(3, artist, kWhite);
}

void PlayerModel::RefreshTrackLines() {
  view_.SetTextLine(2, DisplayTitle(currentTrack), kWhite);
  view_.SetTextLine(3, DisplayArtist(currentTrack), kKeepColour);
}

void PlayerModel::GoTo(GoToAction action, bool fromList, int trackIndex) {
  struct WaitCursor {
    PlayerView& v;
    explicit WaitCursor(PlayerView& view) : v(view) { v.SetWaitCursor(true); }
    ~WaitCursor() { v.SetWaitCursor(false); }
  } wait(view_);

  const PlayList& list = ActivePlayList();
  if (fromList) {
    if (playListPosition == -1) playListPosition = 0;
    if (playListPosition >= static_cast<int>(list.size()))
      playListPosition = -1;
    else
      trackIndex = list[playListPosition];
  } else if (playOrder == 1) {
    auto it = std::find(disc.normalOrder.begin(), disc.normalOrder.end(), trackIndex);
    if (it != disc.normalOrder.end()) playListPosition = static_cast<int>(it - disc.normalOrder.begin());
  }
  if (trackIndex == -1 || SelectCurrentTrack(trackIndex) == 0) return;
  if (action == GoToAction::Play) {
    const std::uint32_t start =
        static_cast<std::uint32_t>(currentTrack.start + (pendingOffset == -1 ? 0 : pendingOffset));
    engine_.Play(start, endOfDisc - start);
  } else {
    engine_.Seek(static_cast<std::uint32_t>(currentTrack.start));
  }
  RefreshTrackLines();
}

void PlayerModel::StopAndCue() {
  engine_.Stop();
  playListPosition = 0;
  GoTo(GoToAction::Cue, true, -1);
}

void PlayerModel::AutoPlay() {
  if (settings_.Test(FlagAutoPlay) && !disc.normalOrder.empty()) GoTo(GoToAction::Play, true, -1);
}

void PlayerModel::LeaveDrive() {
  DriveStatus status;
  engine_.GetStatus(status);
  if (status.state != StatePlaying) return;
  if (settings_.Test(FlagStopOnExit)) {
    StopAndCue();
  } else {
    const std::uint32_t at = static_cast<std::uint32_t>(status.absolute);
    engine_.Play(at, endOfDisc - at);
  }
}

}  // namespace deck
