#include "player/PlayerModel.h"

#include <algorithm>
#include <array>
#include <memory>

#include "cdrom/AspiLibrary.h"
#include "discinfo/TextCodes.h"
#include "player/CommandIds.h"
#include "resources/resource.h"
#include "ui/TextFormat.h"

namespace deck {

namespace {

struct ModeRow {
  int value;
  const char* bitmap;
  int command;
};

constexpr std::array kPlayOrders{ModeRow{PlayOrderNormal, "BmpPmNormal", cmd::OrderNormal},
                                 ModeRow{PlayOrderRandom, "BmpPmRandom", cmd::OrderRandom},
                                 ModeRow{PlayOrderProgram, "BmpPmProgram", cmd::OrderProgram}};
constexpr std::array kDisplayModes{ModeRow{DisplayTrackElapsed, "BmpDmTrack", cmd::DisplayTrack},
                                   ModeRow{DisplayDiscElapsed, "BmpDmTotal", cmd::DisplayTotal},
                                   ModeRow{DisplayTrackRemaining, "BmpDmRTrack", cmd::DisplayRTrack},
                                   ModeRow{DisplayDiscRemaining, "BmpDmRTotal", cmd::DisplayRTotal}};
constexpr std::array kRepeatModes{ModeRow{RepeatOff, "BmpRpmNon", cmd::RepeatNone},
                                  ModeRow{RepeatOneTrack, "BmpRpmTrack", cmd::RepeatTrack},
                                  ModeRow{RepeatWholeDisc, "BmpRpmAll", cmd::RepeatAll}};
constexpr std::array kIntroModes{ModeRow{IntroModeOff, "BmpIntroOff", cmd::IntroOff},
                                 ModeRow{IntroModeOn, "BmpIntroOn", cmd::IntroOn}};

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

// Every command of the buttons and menus: one row per id or id range; the handler gets
// the id's offset from the row's first id.
struct CommandRow {
  int first;
  int last;
  void (*run)(PlayerModel& model, PlayerShell& shell, int offset);
};

constexpr CommandRow kCommands[] = {
    {cmd::Play, cmd::Play, [](PlayerModel& m, PlayerShell&, int) { m.Play(); }},
    {cmd::Pause, cmd::Pause, [](PlayerModel& m, PlayerShell&, int) { m.Pause(); }},
    {cmd::Stop, cmd::Stop, [](PlayerModel& m, PlayerShell&, int) { m.Stop(); }},
    {cmd::Previous, cmd::Previous, [](PlayerModel& m, PlayerShell&, int) { m.Previous(); }},
    {cmd::Next, cmd::Next, [](PlayerModel& m, PlayerShell&, int) { m.Next(); }},
    {cmd::Eject, cmd::Eject, [](PlayerModel& m, PlayerShell&, int) { m.Eject(); }},
    {cmd::MiniLayout, cmd::MiniLayout, [](PlayerModel&, PlayerShell& s, int) { s.SwitchLayout(true); }},
    {cmd::NormalLayout, cmd::NormalLayout, [](PlayerModel&, PlayerShell& s, int) { s.SwitchLayout(false); }},
    {cmd::Minimise, cmd::Minimise, [](PlayerModel&, PlayerShell& s, int) { s.Minimise(); }},
    {cmd::Exit, cmd::Exit, [](PlayerModel&, PlayerShell& s, int) { s.Close(); }},
    {cmd::HelpAbout, cmd::HelpAbout, [](PlayerModel&, PlayerShell& s, int) { s.ShowAbout(); }},
    {cmd::HelpTopics, cmd::HelpTopics, [](PlayerModel&, PlayerShell& s, int) { s.ShowHelp(); }},
    {cmd::DisplayTrack, cmd::DisplayTrack, [](PlayerModel& m, PlayerShell&, int) { m.SetDisplayMode(DisplayTrackElapsed); }},
    {cmd::DisplayRTrack, cmd::DisplayRTrack, [](PlayerModel& m, PlayerShell&, int) { m.SetDisplayMode(DisplayTrackRemaining); }},
    {cmd::DisplayTotal, cmd::DisplayTotal, [](PlayerModel& m, PlayerShell&, int) { m.SetDisplayMode(DisplayDiscElapsed); }},
    {cmd::DisplayRTotal, cmd::DisplayRTotal, [](PlayerModel& m, PlayerShell&, int) { m.SetDisplayMode(DisplayDiscRemaining); }},
    {cmd::RepeatNone, cmd::RepeatNone, [](PlayerModel& m, PlayerShell&, int) { m.SetRepeatMode(RepeatOff); }},
    {cmd::RepeatTrack, cmd::RepeatTrack, [](PlayerModel& m, PlayerShell&, int) { m.SetRepeatMode(RepeatOneTrack); }},
    {cmd::RepeatAll, cmd::RepeatAll, [](PlayerModel& m, PlayerShell&, int) { m.SetRepeatMode(RepeatWholeDisc); }},
    {cmd::IntroOff, cmd::IntroOff, [](PlayerModel& m, PlayerShell&, int) { m.SetIntroMode(IntroModeOff); }},
    {cmd::IntroOn, cmd::IntroOn, [](PlayerModel& m, PlayerShell&, int) { m.SetIntroMode(IntroModeOn); }},
    {cmd::OrderNormal, cmd::OrderNormal, [](PlayerModel& m, PlayerShell&, int) { m.SetPlayOrder(PlayOrderNormal); }},
    {cmd::OrderRandom, cmd::OrderRandom, [](PlayerModel& m, PlayerShell&, int) { m.SetPlayOrder(PlayOrderRandom); }},
    {cmd::OrderProgram, cmd::OrderProgram, [](PlayerModel& m, PlayerShell&, int) { m.SetPlayOrder(PlayOrderProgram); }},
    {cmd::TrackListEdit, cmd::TrackListEdit, [](PlayerModel& m, PlayerShell&, int) { m.EditTrackList(); }},
    {cmd::PlayOrderEdit, cmd::PlayOrderEdit, [](PlayerModel& m, PlayerShell&, int) { m.EditPlayOrder(); }},
    {cmd::WavExport, cmd::WavExport, [](PlayerModel& m, PlayerShell&, int) { m.ExportWav(); }},
    {cmd::CdTextView, cmd::CdTextView, [](PlayerModel& m, PlayerShell&, int) { m.ShowCdText(); }},
    {cmd::Options, cmd::Options, [](PlayerModel& m, PlayerShell&, int) { m.EditOptions(); }},
    {cmd::DriveMenuFirst, cmd::DriveMenuLast, [](PlayerModel& m, PlayerShell&, int i) { m.ChooseDriveFromMenu(i); }},
    {cmd::TrackMenuFirst, cmd::TrackMenuLast, [](PlayerModel& m, PlayerShell&, int i) { m.ChooseTrack(i); }},
};

bool HasLetter(const CdDevice& d) { return d.driveLetter <= 25; }

struct WaitCursor {
  PlayerView& v;
  explicit WaitCursor(PlayerView& view) : v(view) { v.SetWaitCursor(true); }
  ~WaitCursor() { v.SetWaitCursor(false); }
};

constexpr std::int32_t kNearEnd = 70;  // frames before a track's end where the poll takes over

}  // namespace

const char* PlayOrderBitmap(int v) { return BitmapOf(kPlayOrders, v); }
const char* DisplayModeBitmap(int v) { return BitmapOf(kDisplayModes, v); }
const char* RepeatModeBitmap(int v) { return BitmapOf(kRepeatModes, v); }
const char* IntroModeBitmap(int v) { return BitmapOf(kIntroModes, v); }
int PlayOrderCommand(int v) { return CommandOf(kPlayOrders, v); }
int DisplayModeCommand(int v) { return CommandOf(kDisplayModes, v); }
int RepeatModeCommand(int v) { return CommandOf(kRepeatModes, v); }
int IntroModeCommand(int v) { return CommandOf(kIntroModes, v); }

PlayerModel::PlayerModel(Uses sys, Settings& settings, CdEngine& engine, PlayerView& view)
    : sys_(sys), settings_(settings), engine_(engine), view_(view) {
  engine_.SetDigitalPlayback(settings_.DigitalPlayback());
}

void PlayerModel::SwitchSound(bool digital) {
  view_.StopPollTimer();
  DriveStatus status;
  engine_.GetStatus(status);
  engine_.SetDigitalPlayback(digital);
  engine_.OpenSoundDevice();  // asked for just now: a missing device is told at once
  if (status.state == StatePlaying || status.state == StatePaused) {
    const std::uint32_t at = static_cast<std::uint32_t>(status.absolute);
    if (at < endOfDisc) {
      engine_.Play(at, endOfDisc - at);
      // A paused play waits on the other path at the same place for its resume.
      if (status.state == StatePaused) engine_.Pause(1);
    }
  }
  ShowNoSoundNotice();
  view_.StartPollTimer();
}


bool PlayerModel::RunCommand(int id) {
  for (const CommandRow& row : kCommands) {
    if (id < row.first || id > row.last) continue;
    row.run(*this, *shell_, id - row.first);
    return true;
  }
  return false;
}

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
  if (playOrder == PlayOrderProgram && disc.programOrder.empty()) SetPlayOrder(PlayOrderNormal);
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
  if (playOrder == PlayOrderRandom) return disc.randomOrder;
  if (playOrder == PlayOrderProgram) return disc.programOrder;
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

namespace {
std::u16string Shown(std::u32string_view text) { return Utf16FromCodePoints(text); }
std::u16string Shown(std::string_view cp932) { return Utf16FromCodePoints(DecodeCp932(cp932)); }
}  // namespace

// Told once, in line 2 where the track's title shows, when play begins without the
// sound device that was asked for.
void PlayerModel::ShowNoSoundNotice() {
  // The mini layout has no text lines: the notice waits for the normal one.
  if (miniLayout == 1) return;
  if (engine_.TakeNoSoundNotice()) view_.SetTextLine(2, Shown(view_.LoadText(IDS_NO_SOUND_DEVICE)), kYellow);
}

void PlayerModel::SetMiniLayout(bool mini) {
  const bool fromMini = miniLayout == 1;
  miniLayout = mini ? 1 : 0;
  if (fromMini && !mini) ShowNoSoundNotice();
}

void PlayerModel::RefreshAlbumLines() {
  std::u32string title = ShownAlbumTitle(disc);
  if (title.empty()) {
    const bool valid = currentDrive >= 0 && currentDrive < static_cast<int>(driveList.size());
    if (valid && HasLetter(driveList[currentDrive]))
      title = DecodeCp932(Format(view_.LoadText(IDS_DRIVE_LETTER_LINE).c_str(), 'A' + driveList[currentDrive].driveLetter));
    else
      title = DecodeCp932(Format(view_.LoadText(IDS_DRIVE_NUMBER_LINE).c_str(), currentDrive + 1));
  }
  view_.SetTextLine(1, Shown(title), kWhite);
  view_.SetTextLine(2, u"", kWhite);
  view_.SetTextLine(3, Shown(ShownAlbumArtist(disc)), kWhite);
}

void PlayerModel::RefreshTrackLines() {
  view_.SetTextLine(2, Shown(ShownTitle(currentTrack)), kWhite);
  view_.SetTextLine(3, Shown(ShownArtist(currentTrack)), kKeepColour);
}

void PlayerModel::GoTo(GoToAction action, bool fromList, int trackIndex) {
  WaitCursor wait(view_);

  const PlayList& list = ActivePlayList();
  if (fromList) {
    if (playListPosition == -1) playListPosition = 0;
    if (playListPosition >= static_cast<int>(list.size()))
      playListPosition = -1;
    else
      trackIndex = list[playListPosition];
  } else if (playOrder == PlayOrderNormal) {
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
  if (action == GoToAction::Play) ShowNoSoundNotice();
}

void PlayerModel::StopAndCue() {
  EndScan();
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


void PlayerModel::PlayOrCue(bool fromList, int trackIndex) {
  view_.StopPollTimer();
  DriveStatus status;
  engine_.GetStatus(status);
  const bool running = status.state == StatePlaying || status.state == StatePaused;
  GoTo(running ? GoToAction::Play : GoToAction::Cue, fromList, trackIndex);
  pendingOffset = -1;
  view_.StartPollTimer();
}

void PlayerModel::StepPlayList(int step) {
  if (playListPosition == -1) return;
  const int n = static_cast<int>(ActivePlayList().size());
  int p = playListPosition + step;
  if (p >= n) p -= n;
  if (p < 0) p += n;
  playListPosition = p;
  PlayOrCue(true, -1);
}

void PlayerModel::Play() {
  view_.StopPollTimer();
  GoTo(GoToAction::Play, true, -1);
  view_.StartPollTimer();
}

void PlayerModel::Pause() {
  DriveStatus status;
  engine_.GetStatus(status);
  if (status.state == StatePlaying) {
    engine_.Pause(1);
  } else if (status.state == StatePaused) {
    // A point chosen on the bar while paused is where play resumes.
    if (pendingOffset != -1)
      GoTo(GoToAction::Play, true, -1);
    else
      engine_.Pause(0);
  }
}

void PlayerModel::Previous() {
  pendingOffset = -1;
  DriveStatus status;
  engine_.GetStatus(status);
  int step = -1;
  if (status.state == StatePlaying || status.state == StatePaused) {
    // Within the first 3 s the previous track; later the same track from its start.
    const std::int32_t into = status.absolute - currentTrack.start;
    step = into >= 1 && into <= 224 ? -1 : 0;
  }
  StepPlayList(step);
}

void PlayerModel::Next() {
  pendingOffset = -1;
  StepPlayList(+1);
}

void PlayerModel::Eject() {
  view_.StopPollTimer();
  {
    WaitCursor wait(view_);
    if (engine_.IsTrayOpen() == 1)
      engine_.Load();
    else
      engine_.Eject();
  }
  view_.StartPollTimer();
}

void PlayerModel::ChooseTrack(int index) {
  pendingOffset = -1;
  if (index < 0 || index >= static_cast<int>(disc.tracks.size())) return;
  if (disc.tracks[index].IsDataTrack()) return;  // data tracks in the menu do nothing
  PlayOrCue(false, index);
}

void PlayerModel::ChooseDriveFromMenu(int index) {
  pendingOffset = -1;
  ChooseDrive(index);
}

void PlayerModel::ScanButton(int direction, unsigned mouseState) {
  if (mouseState == 1 || mouseState == 3)
    scanDirection = direction;
  else if (mouseState == 0 || mouseState == 2 || mouseState == 4)
    scanDirection = 0;
}

void PlayerModel::EndScan() {
  scanDirection = 0;
  scanTicks = 0;
}

void PlayerModel::PositionBarDrag(unsigned phase, std::int32_t position) {
  switch (phase) {
    case 0:
      dragging = 1;
      return;
    case 1: {
      int m = kNoTime, s = kNoTime;
      if (TimeOf(position, currentTrack.start + position, m, s)) view_.SetTime(m, s, kYellow);
      return;
    }
    case 2: {
      view_.StopPollTimer();
      {
        WaitCursor wait(view_);
        const std::int32_t target = currentTrack.start + position;
        DriveStatus status;
        engine_.GetStatus(status);
        if (status.state == StatePlaying) {
          engine_.Play(static_cast<std::uint32_t>(target), endOfDisc - static_cast<std::uint32_t>(target));
        } else if (status.state == StateStopped) {
          engine_.Seek(static_cast<std::uint32_t>(target));
          pendingOffset = position;
        } else if (status.state == StatePaused) {
          pendingOffset = position;
        }
      }
      lastShownMinutes = lastShownSeconds = kNoTime;
      view_.StartPollTimer();
      dragging = 0;
      return;
    }
    case 3:
    case 4:
      lastShownMinutes = lastShownSeconds = kNoTime;
      dragging = 0;
      return;
    default:
      return;
  }
}

void PlayerModel::Poll() {
  view_.StopPollTimer();
  const bool pendingWasSet = pendingOffset != -1;
  DriveStatus status;
  engine_.GetStatus(status);
  CheckDiscChange(status.state);
  HandleStateChange(status);
  const bool running = status.state == StatePlaying || status.state == StatePaused;
  if (status.state == StateStopped || (running && !pendingWasSet)) UpdatePositionDisplay(status);
  if (status.state == StatePlaying) AdvanceWhilePlaying(status);
  view_.ScrollLines();
  view_.StartPollTimer();
}

void PlayerModel::CheckDiscChange(int state) {
  if (refreshPending == 1) {
    refreshPending = 0;
  } else {
    const bool loaded = !disc.tracks.empty();
    if (state == StateNotReady) {
      if (!loaded) return;
      // The tray opened or the disc went: forget it; selecting again resets the device.
      if (currentDrive >= 0 && currentDrive < static_cast<int>(driveList.size()))
        engine_.SelectDrive(driveList[currentDrive]);
      disc.Reset();
    } else {
      if (loaded) return;
      LoadDisc();
    }
  }
  if (state == StateNotReady) return;
  if (!disc.normalOrder.empty()) {
    view_.ShowTrackAndTime(true);
  } else {
    view_.SetTextLine(2, Shown(view_.LoadText(IDS_NO_AUDIO_TRACKS)), kYellow);
    view_.ShowTrackAndTime(false);
  }
}

void PlayerModel::HandleStateChange(const DriveStatus& status) {
  if (status.state == lastState) return;
  lastState = status.state;
  // A scan button greyed while held never reports its release; the scan ends here instead.
  if (status.state != StatePlaying) EndScan();
  switch (status.state) {
    case StatePlaying:
      pendingOffset = -1;
      view_.SetStatus("StatusPlay");
      lastShownTrack = 0;
      break;
    case StatePaused:
      view_.SetStatus("StatusPause");
      break;
    case StateNotReady: {
      pendingOffset = -1;
      view_.SetStatus("StatusNotReady");
      for (int line : {1, 2, 3}) view_.SetTextLine(line, u"", kWhite);
      DriveStatus blank = status;
      UpdatePositionDisplay(blank);
      break;
    }
    case StateStopped:
      pendingOffset = -1;
      view_.SetStatus(disc.normalOrder.empty() ? "StatusDataDisc" : "StatusStop");
      break;
    default:
      break;
  }
  SetControls(status.state);
}

void PlayerModel::SetControls(int state) {
  const bool audio = !disc.normalOrder.empty();
  const bool playing = state == StatePlaying, paused = state == StatePaused;
  const bool stoppedAudio = state == StateStopped && audio;
  const bool known = state >= StatePlaying && state <= StateStopped;
  const bool moving = playing || paused || stoppedAudio;

  view_.EnableButton(cmd::Play, stoppedAudio);
  view_.EnableButton(cmd::Pause, playing || paused);
  view_.EnableButton(cmd::Stop, playing || paused);
  view_.EnableButton(cmd::Eject, known);
  if (!moving && dragging == 1) {
    view_.CancelBarDrag();
    view_.SetTime(kNoTime, kNoTime, kCyan);
    view_.SetBarPos(0);
  }
  view_.EnableButton(cmd::Previous, moving);
  view_.EnableButton(cmd::Next, moving);
  view_.EnableButton(cmd::TrackSelectButton, moving);
  view_.EnablePositionBar(moving);
  view_.EnableButton(cmd::FastForwardButton, playing);
  view_.EnableButton(cmd::RewindButton, playing);
  view_.EnableMenuCommand(cmd::TrackListEdit, moving);
  view_.EnableMenuCommand(cmd::PlayOrderEdit, moving);
  view_.EnableMenuCommand(cmd::WavExport, stoppedAudio);
  if (!moving) view_.EnableMenuCommand(cmd::CdTextView, false);
}

bool PlayerModel::TimeOf(std::int32_t relative, std::int32_t absolute, int& minutes, int& seconds) const {
  if (relative > currentTrack.length || absolute > static_cast<std::int32_t>(endOfDisc)) return false;
  std::int32_t frames;
  switch (displayMode) {
    case DisplayTrackElapsed: frames = relative; break;
    case DisplayDiscElapsed: frames = currentTrack.start + relative; break;
    case DisplayTrackRemaining: frames = currentTrack.length - relative; break;
    case DisplayDiscRemaining: frames = static_cast<std::int32_t>(endOfDisc) - currentTrack.start - relative; break;
    default: return false;
  }
  if (frames < 0) frames = 0;
  const Msf t = Msf::FromFrames(static_cast<std::uint32_t>(frames));
  minutes = t.minutes;
  seconds = t.seconds;
  return true;
}

void PlayerModel::UpdatePositionDisplay(DriveStatus& status) {
  const int state = status.state;
  int track = 0;
  if (state == StateStopped) {
    track = currentTrack.number;
  } else if (state == StatePlaying) {
    const bool inside =
        status.absolute >= currentTrack.start && status.absolute < currentTrack.start + currentTrack.length;
    track = inside ? currentTrack.number : status.track;
  } else if (state == StatePaused) {
    track = status.track;
  }
  if (track != lastShownTrack) {
    lastShownTrack = track;
    view_.SetTrackNumber(track);
  }

  int minutes = kNoTime, seconds = kNoTime;
  if (state != StateNotReady) {
    if (state == StateStopped) status.absolute = currentTrack.start + (pendingOffset != -1 ? pendingOffset : 0);
    status.relative = status.absolute < currentTrack.start ? 0 : status.absolute - currentTrack.start;
    if (!TimeOf(status.relative, status.absolute, minutes, seconds)) {
      minutes = lastShownMinutes;
      seconds = lastShownSeconds;
    }
  }
  if (minutes != lastShownMinutes || seconds != lastShownSeconds) {
    lastShownMinutes = static_cast<std::uint8_t>(minutes);
    lastShownSeconds = static_cast<std::uint8_t>(seconds);
    if (dragging != 1) view_.SetTime(minutes, seconds, kCyan);
  }
  if (dragging != 1) view_.SetBarPos(status.relative);

  if (view_.IsMinimised()) {
    std::string text = lastShownTrack > 0 && lastShownSeconds <= 60
                           ? Format("[%2d] %2d:%02d - ", lastShownTrack, lastShownMinutes, lastShownSeconds)
                           : Format("[%s] - ", view_.LoadText(IDS_NOT_READY).c_str());
    text += view_.LoadText(IDS_CAPTION);
    if (text != caption) {
      caption = text;
      view_.SetCaption(text);
    }
  }
}

void PlayerModel::AdvanceWhilePlaying(DriveStatus& status) {
  const std::int32_t start = currentTrack.start, end = currentTrack.start + currentTrack.length;
  if (status.absolute >= static_cast<std::int32_t>(endOfDisc) || status.relative == 0) {
    ScanStep(status);
    return;
  }
  const std::int32_t into = status.absolute - start;
  const Msf at = Msf::FromFrames(static_cast<std::uint32_t>(into < 0 ? 0 : into));
  const int elapsed = at.minutes * 60 + at.seconds;
  const bool introDone = introMode == IntroModeOn && elapsed > settings_.IntroTime();
  if (!introDone) {
    if (status.absolute <= end - kNearEnd) {
      ScanStep(status);
      return;
    }
    // Blocks the poll until about 3 frames before the end, so the next entry starts
    // without a gap the drive would fill with the following track.
    const std::int32_t remaining = end - status.absolute;
    if (remaining > 3) sys_.timing.SleepMs(static_cast<std::uint32_t>(13 * remaining - 39));
  }
  if (repeatMode != RepeatOneTrack) ++playListPosition;
  if (playListPosition >= static_cast<int>(ActivePlayList().size())) {
    engine_.Shuffle(disc);
    if (repeatMode != RepeatWholeDisc) {
      StopAndCue();
      return;
    }
    playListPosition = 0;
  }
  GoTo(GoToAction::Play, true, -1);
}

void PlayerModel::ScanStep(DriveStatus& status) {
  if (scanDirection == 0) {
    scanTicks = 0;
    return;
  }
  if (endOfDisc == 0) return;
  ++scanTicks;
  std::uint32_t step = 2 + (scanDirection < 0 ? 2 : 0) + scanTicks / 5;
  if (step > 10) step = 10;
  const std::uint32_t frames = step * 75;
  const std::uint32_t absolute = static_cast<std::uint32_t>(status.absolute);
  std::uint32_t target;
  if (scanDirection > 0)
    target = (absolute + frames) % endOfDisc;
  else
    target = absolute >= frames ? absolute - frames : absolute + endOfDisc - frames;
  engine_.Play(target, endOfDisc - target);
  engine_.GetStatus(status);
  if (status.track != currentTrack.number) {
    const int index = FindTrackByNumber(status.track);
    SelectCurrentTrack(index);
    RefreshTrackLines();
    if (playOrder == PlayOrderNormal && index != -1) {
      const PlayList& list = ActivePlayList();
      auto it = std::find(list.begin(), list.end(), index);
      if (it != list.end()) playListPosition = static_cast<int>(it - list.begin());
    }
  }
}

std::vector<MenuItem> PlayerModel::DriveMenu() {
  std::vector<MenuItem> items;
  const std::string byLetter = view_.LoadText(IDS_DRIVE_MENU_LETTER), byNumber = view_.LoadText(IDS_DRIVE_MENU_NUMBER);
  for (int i = 0; i < static_cast<int>(driveList.size()); ++i) {
    const CdDevice& d = driveList[i];
    MenuItem item;
    item.command = cmd::DriveMenuFirst + i;
    item.text = Shown(d.driveLetter == 255 ? Format(byNumber.c_str(), i + 1) : Format(byLetter.c_str(), 'A' + d.driveLetter));
    item.checked = i == currentDrive;
    items.push_back(item);
  }
  return items;
}

std::vector<MenuGroup> PlayerModel::TrackMenu() {
  const std::string itemFormat = view_.LoadText(IDS_TRACK_MENU_ITEM), groupFormat = view_.LoadText(IDS_TRACK_MENU_GROUP);
  const int n = std::min<int>(disc.trackCount, static_cast<int>(disc.tracks.size()));
  std::vector<MenuGroup> groups;
  for (int i = 0; i < n; ++i) {
    if (i == 0 || (n > 20 && i % 10 == 0)) {
      groups.emplace_back();
      if (n > 20) groups.back().title = Format(groupFormat.c_str(), i + 1, std::min(i + 10, n));
    }
    const TrackInfo& t = disc.tracks[i];
    // Formatted in UTF-8, which carries the title in any character code.
    std::string title = Utf8FromCodePoints(ShownTitle(t));
    if (title.empty()) {
      const Msf len = Msf::FromFrames(static_cast<std::uint32_t>(t.length < 0 ? 0 : t.length));
      title = Format("%2d:%02d", len.minutes, len.seconds);
    }
    const std::string line = Format(Utf8FromCp932(itemFormat).c_str(), t.number, title.c_str());
    groups.back().items.push_back(MenuItem{cmd::TrackMenuFirst + i, Shown(DecodeUtf8(line))});
  }
  return groups;
}

}  // namespace deck
