#pragma once
// The player window: owns the settings, the CD engine, the play-command handler, the
// player model and the face, and turns window messages into calls on them.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "player/AutoPlayHandler.h"
#include "player/Settings.h"
#include "cdrom/CdEngine.h"
#include "platform/System.h"
#include "player/PlayerModel.h"
#include "player/PlayerShell.h"
#include "player/PlayerView.h"
#include "player/win32/PlayerFace.h"
#include "skin/win32/SkinToolTip.h"
#include "ui/win32/ShownMenu.h"
#include "ui/win32/Window.h"

namespace deck {

// The registered hand-over message "MsgDeckPlayer", obtained when the program is loaded.
extern const UINT kMsgDeckPlayer;
inline constexpr const wchar_t* kPlayerClassName = L"CorvaneDeckPlayerWnd";

class CCDPlayWnd : public ui::Window, public PlayerView, public PlayerShell {
 public:
  // Loads the settings, makes the engine, registers the play command, and creates the
  // window hidden with all its controls.
  explicit CCDPlayWnd(System& sys);
  ~CCDPlayWnd() override;

  bool created() const { return hwnd() != nullptr; }
  // The rest of the start: menus, drive list (false when there is none, after telling
  // the user), placement, modes, the initial drive, auto play and the poll timer.
  bool InitPlayer();
  // Shows and paints the window, then makes its controls' tooltips.
  void ShowAtStart(int showCommand);

  PlayerModel& model() { return model_; }
  Settings& settings() { return settings_; }
  CdEngine& engine() { return engine_; }
  SystemFamily family() const { return family_; }
  bool pollTimerRunning() const { return timer_ != 0; }
  HMENU modeMenu() const { return modeMenu_; }
  HMENU driveMenu() const { return driveMenu_; }
  HMENU trackMenu() const { return trackMenu_; }
  const ui::ShownMenuLines& trackLines() const { return trackLines_; }
  const player::PlayerFace& face() const { return face_; }

  // Runs when the window is destroyed; the application ends its message loop here.
  std::function<void()> onDestroyed;

  // PlayerView
  void SetIndicator(ModeIndicator which, const std::string& bitmapName) override;
  void CheckMenuCommand(int commandId, bool checked) override;
  void EnableMenuCommand(int commandId, bool enabled) override;
  void SetTextLine(int line, const std::u16string& text, std::uint32_t colour) override;
  void SetDriveLabel(const std::string& text) override;
  void SetBarRange(std::int32_t maximum) override;
  std::string LoadText(int id) override;
  void SetStatus(const std::string& statusName) override;
  void SetTrackNumber(int number) override;
  void SetTime(int minutes, int seconds, std::uint32_t colour) override;
  void ShowTrackAndTime(bool show) override;
  void EnableButton(int commandId, bool enabled) override;
  void EnablePositionBar(bool enabled) override;
  void SetBarPos(std::int32_t value) override;
  void CancelBarDrag() override;
  void ScrollLines() override;
  bool IsMinimised() override;
  void SetCaption(const std::string& text) override;
  void StartPollTimer() override;
  void StopPollTimer() override;
  void SetWaitCursor(bool on) override;

  // PlayerShell
  void ShowAbout() override;
  void ShowHelp() override;
  void SwitchLayout(bool mini) override;
  void Minimise() override;
  void Close() override;
  void SetTopmost(bool on) override;
  void ShowWarning(const std::u16string& text) override;
  // The dialogs (PlayerDialogs.cpp; the WAV export in CCDPlayWnd.cpp).
  bool EditTitles(const DiscInfo& working, TitleEdit& edit) override;
  bool EditPlayOrder(CdEngine& engine, const DiscInfo& working, PlayList& program) override;
  void ShowCdText(DiscInfo& disc) override;
  bool EditOptions(OptionValues& values) override;
  void ExportWav(CdEngine& engine, DiscInfo& working, std::string& folder) override;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void OnClose();
  void OnCommand(int id);
  void OnSysCommand(WPARAM wp, LPARAM lp);
  void OnHandOver();
  bool OnButtonNotification(UINT msg, WPARAM wp, LPARAM lp);
  void ShowPopup(int buttonId, HMENU menu);
  void FillDriveMenu();
  void FillTrackMenu();
  void PlaceWindow();
  void ApplyTopmost();

  System& sys_;
  Settings settings_;
  DatabaseTitleStore titles_;
  CdEngine engine_;
  SystemFamily family_;
  std::unique_ptr<AutoPlayHandler> autoPlay_;
  PlayerModel model_;
  player::PlayerFace face_;
  skin::ToolTipDeferral laterTips_;  // the controls' tooltips, made once the window is shown
  HMENU modeMenu_ = nullptr;
  HMENU driveMenu_ = nullptr;
  HMENU trackMenu_ = nullptr;
  ui::ShownMenuLines driveLines_, trackLines_;
  UINT_PTR timer_ = 0;
  HCURSOR cursorBeforeWait_ = nullptr;
  int waitDepth_ = 0;
  COLORREF lineColours_[4] = {0, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF};
};

}  // namespace deck
