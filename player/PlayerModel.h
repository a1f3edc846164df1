#pragma once
// The state of the player and the operations that change it: the drive list and the
// drive in use, the disc, the current track, the play orders and the four modes, and
// the text lines that name disc and track. It reaches the drive only through the
// engine and the window only through PlayerView, so it runs the same in native tests.

#include <cstdint>
#include <string>
#include <vector>

#include "player/Settings.h"
#include "cdrom/CdEngine.h"
#include "cdrom/CdTypes.h"
#include "cdrom/DriveDiscovery.h"
#include "discinfo/DiscInfo.h"
#include "platform/Roles.h"
#include "player/PlayerShell.h"
#include "player/PlayerView.h"

namespace deck {

// Mode values and what shows them: the indicator bitmap and the menu command with the
// check mark (0: no command is checked for a value outside the range).
const char* PlayOrderBitmap(int value);
const char* DisplayModeBitmap(int value);
const char* RepeatModeBitmap(int value);
const char* IntroModeBitmap(int value);
int PlayOrderCommand(int value);
int DisplayModeCommand(int value);
int RepeatModeCommand(int value);
int IntroModeCommand(int value);

enum class GoToAction { Play, Cue };

// The drive and track popup menus as the model builds them on every opening.
struct MenuItem {
  int command = 0;
  std::u16string text;
  bool checked = false;
};
struct MenuGroup {
  std::string title;  // empty: the items go straight into the menu
  std::vector<MenuItem> items;
};

class PlayerModel {
 public:
  // What finding the drives and the wait at an entry's end use.
  using Uses = Roles<Files, Devices, Process, Timing, Events, Libraries>;
  PlayerModel(Uses sys, Settings& settings, CdEngine& engine, PlayerView& view);

  // The window's own part of the commands; until one is set they do nothing.
  void SetShell(PlayerShell* shell) { shell_ = shell ? shell : &noShell_; }
  // A button or menu command; false when no row of the command table has it.
  bool RunCommand(int id);

  // The commands that open dialogs.
  void EditTrackList();
  void EditPlayOrder();
  void ExportWav();
  void ShowCdText();
  void EditOptions();
  // Digital playback on or off as the settings say; at start, and after the options.
  // What plays goes on from where it is in the other way.
  void SwitchSound(bool digital);
  // The window's layout; a notice the mini layout could not show is shown on leaving it.
  void SetMiniLayout(bool mini);

  // Runs drive discovery and rebuilds driveList; returns its size.
  std::size_t BuildDriveList();
  void ChooseDrive(int index);
  // Start-up: the first ready drive whose disc has audio, else the first drive that is
  // not ready, else drive 0.
  void ChooseInitialDrive();
  void LoadDisc();
  int SelectCurrentTrack(int index);
  int FindTrackByNumber(int number);
  const PlayList& ActivePlayList() const;

  void SetPlayOrder(int value);
  void SetDisplayMode(int value);
  void SetRepeatMode(int value);
  void SetIntroMode(int value);
  // Check marks of the four groups for the current values (the menus start unchecked).
  void CheckModeCommands();
  // The stored modes, in the order play order, display, repeat, intro.
  void ApplyStoredModes();

  void RefreshAlbumLines();
  void RefreshTrackLines();

  void GoTo(GoToAction action, bool fromList, int trackIndex);
  void PlayOrCue(bool fromList, int trackIndex);
  void StepPlayList(int step);
  void StopAndCue();

  // Transport commands and notifications.
  void Play();
  void Pause();
  void Stop() { StopAndCue(); }
  void Previous();
  void Next();
  void Eject();
  void ChooseTrack(int index);       // track menu
  void ChooseDriveFromMenu(int index);
  void ScanButton(int direction, unsigned mouseState);  // +1 fast forward, -1 rewind
  void PositionBarDrag(unsigned phase, std::int32_t position);
  // One tick of the poll timer.
  void Poll();

  // One item per drive ("ドライブ %c：" or "ドライブ %d"), the current one checked.
  std::vector<MenuItem> DriveMenu();
  // Up to 20 tracks in one group without title, more in groups of ten titled "%d - %d".
  std::vector<MenuGroup> TrackMenu();
  // Auto play at start: the first entry of the active list when the disc has audio.
  void AutoPlay();
  // The drive at close: a playing drive is stopped and cued, or with StopOnExit off
  // left playing to the end of the disc; any other state is left alone.
  void LeaveDrive();

  // The player's state (start values as a fresh player has them).
  std::vector<CdDevice> driveList;
  int currentDrive = -1;
  DiscInfo disc;
  std::uint32_t endOfDisc = 0;
  TrackInfo currentTrack;
  int playListPosition = -1;
  int playOrder = PlayOrderNormal;
  int repeatMode = RepeatOff;
  int introMode = IntroModeOff;
  int displayMode = DisplayTrackElapsed;
  int pendingOffset = -1;
  int scanDirection = 0;
  int lastState = 0;
  int refreshPending = 1;
  int lastShownTrack = 0;
  std::uint8_t lastShownMinutes = kNoTime;
  std::uint8_t lastShownSeconds = kNoTime;
  int dragging = 0;
  int menuOpen = 0;
  int miniLayout = 0;
  std::string caption;
  std::uint32_t scanTicks = 0;  // polls with fast forward or rewind applied

 private:
  void ShowNoSoundNotice();
  void CheckDiscChange(int state);
  void HandleStateChange(const DriveStatus& status);
  void SetControls(int state);
  void UpdatePositionDisplay(DriveStatus& status);
  void AdvanceWhilePlaying(DriveStatus& status);
  void ScanStep(DriveStatus& status);
  void EndScan();
  // The words of the box that tells the user a save of titles failed.
  std::u16string TitlesNotSavedText(const TitleSaveOutcome& outcome);
  // Minutes and seconds of a position by the display mode; false when there is no time
  // to show for it (past the track or the disc, or a mode without a rule).
  bool TimeOf(std::int32_t relative, std::int32_t absolute, int& minutes, int& seconds) const;

  Uses sys_;
  Settings& settings_;
  CdEngine& engine_;
  PlayerView& view_;
  PlayerShell noShell_;
  PlayerShell* shell_ = &noShell_;
};

}  // namespace deck
