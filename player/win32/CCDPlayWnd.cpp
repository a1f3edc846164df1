#include "player/win32/CCDPlayWnd.h"

#include <utility>
#include <vector>

#include "player/win32/AboutBox.h"
#include "platform/win32/Text.h"
#include "player/CommandIds.h"
#include "resources/resource.h"
#include "ui/win32/Calls.h"
#include "ui/win32/Controls.h"
#include "ui/win32/MessageBox.h"
#include "ui/win32/Screen.h"
#include "wavexport/win32/RipDialog.h"

namespace deck {

const UINT kMsgDeckPlayer = ui::RegisterMessage("MsgDeckPlayer");

namespace {

SIZE FrameSize() {
  SIZE size{328, 175};
  HBITMAP bmp = static_cast<HBITMAP>(ui::LoadNamedImage("MAINFRAMEBMP", IMAGE_BITMAP, 0, 0, 0));
  if (bmp) {
    BITMAP info{};
    if (::GetObjectA(bmp, sizeof info, &info)) size = SIZE{info.bmWidth, info.bmHeight};
    ::DeleteObject(bmp);
  }
  return size;
}

bool IsTopmost(HWND w) { return (ui::GetLong(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

player::Indicator FaceIndicator(ModeIndicator which) {
  switch (which) {
    case ModeIndicator::DisplayMode: return player::Indicator::DisplayMode;
    case ModeIndicator::Repeat: return player::Indicator::Repeat;
    case ModeIndicator::Intro: return player::Indicator::Intro;
    case ModeIndicator::PlayOrder: break;
  }
  return player::Indicator::PlayOrder;
}

}  // namespace

CCDPlayWnd::CCDPlayWnd(System& sys)
    : sys_(sys),
      settings_(sys, WindowsPlaysDigitally(sys.Version())),
      titles_(sys),
      engine_(sys, titles_),
      family_(engine_.Family()),
      autoPlay_(std::make_unique<AutoPlayHandler>(sys, sys.ModulePath())),
      model_(sys, settings_, engine_, *this) {
  model_.SetShell(this);
  // The class's icons serve every window of it, one made after an earlier one is gone too:
  // shared, so the system keeps them. Each icon given again by WM_SETICON would be turned
  // into the display's form once more (under Wine an X property each time).
  HICON icon = static_cast<HICON>(ui::LoadImageResource(IDR_MAINFRAME, IMAGE_ICON, ::GetSystemMetrics(SM_CXICON),
                                                        ::GetSystemMetrics(SM_CYICON), LR_SHARED));
  HICON smallIcon = static_cast<HICON>(ui::LoadImageResource(
      IDR_MAINFRAME, IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  ui::Window::Register(ui::WindowClass{.name = kPlayerClassName,
                                       .style = CS_DBLCLKS,
                                       .cursor = ui::LoadSystemCursor(IDC_ARROW),
                                       .icon = icon,
                                       .smallIcon = smallIcon});
  const SIZE size = FrameSize();
  const std::wstring caption = ui::LoadText(IDS_CAPTION);
  face_.onLayoutChanged = [this](bool mini) {
    model_.SetMiniLayout(mini);
    settings_.SetFlag(FlagMiniLayout, mini);
  };
  laterTips_.Collect([&] {
    Create(ui::CreateParams{.className = kPlayerClassName,
                            .title = caption.c_str(),
                            .style = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX,
                            .x = CW_USEDEFAULT,
                            .y = CW_USEDEFAULT,
                            .width = size.cx,
                            .height = size.cy});
  });
}

CCDPlayWnd::~CCDPlayWnd() {
  StopPollTimer();
  Destroy();
  for (HMENU m : {modeMenu_, driveMenu_, trackMenu_})
    if (m) ::DestroyMenu(m);
}

bool CCDPlayWnd::InitPlayer() {
  HWND w = hwnd();
  HMENU sys = ::GetSystemMenu(w, FALSE);
  if (sys) {
    ::DeleteMenu(sys, SC_SIZE, MF_BYCOMMAND);
    ::DeleteMenu(sys, SC_MAXIMIZE, MF_BYCOMMAND);
    ui::AppendMenuItem(sys, MF_SEPARATOR, 0);
    ui::AppendMenuText(sys, MF_STRING, cmd::SysHelpTopics, ui::LoadText(IDS_SYSMENU_HELP));
    ui::AppendMenuItem(sys, MF_SEPARATOR, 0);
    ui::AppendMenuText(sys, MF_STRING, cmd::SysAbout, ui::LoadText(IDS_SYSMENU_ABOUT));
  }

  if (model_.BuildDriveList() == 0) {
    ui::ShowMessage(w, IDS_NO_DRIVE, IDS_CAPTION, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }

  driveMenu_ = ::CreatePopupMenu();
  trackMenu_ = ::CreatePopupMenu();
  modeMenu_ = ui::LoadMenuResource(IDR_MODE_MENU);
  model_.CheckModeCommands();

  PlaceWindow();
  ApplyTopmost();
  model_.ApplyStoredModes();
  model_.ChooseInitialDrive();
  model_.AutoPlay();
  StartPollTimer();
  return true;
}

void CCDPlayWnd::ShowAtStart(int showCommand) {
  HWND w = hwnd();
  ::ShowWindow(w, showCommand);
  ::UpdateWindow(w);
  // Wine puts what was painted on the screen when the thread waits for messages; a wait
  // that ends at once lets the face be seen before the tooltips are made.
  ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
  laterTips_.Release();
}

void CCDPlayWnd::PlaceWindow() {
  HWND w = hwnd();
  RECT r{};
  ::GetWindowRect(w, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (settings_.HasWindowPosition() && settings_.Test(FlagRestorePosition)) {
    const RECT at{settings_.WindowLeft(), settings_.WindowTop(), settings_.WindowLeft() + width,
                  settings_.WindowTop() + height};
    // The halves come back unsigned, so a window that was partly left of or above the
    // screen would land far off it; then it is centred instead of being lost.
    const RECT screen = ui::VirtualScreen();
    RECT seen{};
    if (::IntersectRect(&seen, &at, &screen)) {
      ::SetWindowPos(w, nullptr, at.left, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      ::InvalidateRect(w, nullptr, TRUE);
      return;
    }
  }
  RECT desk{};
  ::GetWindowRect(::GetDesktopWindow(), &desk);
  ::SetWindowPos(w, nullptr, desk.left + (desk.right - desk.left - width) / 2,
                 desk.top + (desk.bottom - desk.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CCDPlayWnd::ApplyTopmost() {
  const bool on = settings_.Test(FlagAlwaysOnTop);
  // The window is made without the topmost style: off, there is nothing to change.
  if (on || IsTopmost(hwnd())) SetTopmost(on);
}

LRESULT CCDPlayWnd::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kMsgDeckPlayer && kMsgDeckPlayer != 0) {
    OnHandOver();
    return 0;
  }
  if (OnButtonNotification(msg, wp, lp)) return 0;
  switch (msg) {
    case WM_CREATE:
      face_.Create(hwnd(), settings_.Test(FlagMiniLayout));
      return 0;
    case WM_NCHITTEST:
      return face_.OnNcHitTest();
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONDOWN:
      face_.RelayToLabelTips(msg, lp);
      return Default(msg, wp, lp);
    case WM_NCLBUTTONDBLCLK:
      face_.OnNcLButtonDblClk();
      return Default(msg, wp, lp);
    case WM_ACTIVATE:
      face_.OnActivate(LOWORD(wp) != WA_INACTIVE);
      return Default(msg, wp, lp);
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
      // Any menu of the window: the popups of the buttons and the system menu alike.
      face_.QuietToolTips(msg == WM_ENTERMENULOOP);
      return Default(msg, wp, lp);
    case WM_SETCURSOR:
      if (waitDepth_ > 0) {
        ::SetCursor(ui::LoadSystemCursor(IDC_WAIT));
        return TRUE;
      }
      if (face_.OnSetCursor(model_.menuOpen != 0)) return TRUE;
      return Default(msg, wp, lp);
    case WM_SIZE:
      if (face_.OnSize(static_cast<UINT>(wp))) model_.caption.clear();
      return 0;
    case WM_PAINT:
      face_.OnPaint();
      return 0;
    case WM_PALETTECHANGED: {
      LRESULT r = Default(msg, wp, lp);
      face_.OnPaletteChanged(reinterpret_cast<HWND>(wp));
      return r;
    }
    case WM_QUERYNEWPALETTE:
      face_.OnQueryNewPalette();
      return Default(msg, wp, lp);
    case WM_SYSCOMMAND:
      OnSysCommand(wp, lp);
      return 0;
    case WM_COMMAND:
      OnCommand(LOWORD(wp));
      return 0;
    case WM_TIMER:
      model_.Poll();
      return 0;
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      if (item && (trackLines_.Measure(*item) || driveLines_.Measure(*item))) return TRUE;
      return Default(msg, wp, lp);
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      if (item && (trackLines_.Draw(*item) || driveLines_.Draw(*item))) return TRUE;
      return Default(msg, wp, lp);
    }
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // The process may end as soon as this returns: close now, settings included.
      if (wp) {
        OnClose();
        settings_.SaveAtEnd();
      }
      return 0;
    case WM_DESTROY:
      StopPollTimer();
      if (onDestroyed) onDestroyed();
      return 0;
    default:
      return Default(msg, wp, lp);
  }
}

void CCDPlayWnd::OnHandOver() {
  HWND w = hwnd();
  ::SetForegroundWindow(w);
  if (::IsIconic(w)) ::ShowWindow(w, SW_RESTORE);
}

void CCDPlayWnd::OnClose() {
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  ::GetWindowPlacement(hwnd(), &wp);
  settings_.StoreWindowPosition(wp.rcNormalPosition.left, wp.rcNormalPosition.top);
  StopPollTimer();
  model_.LeaveDrive();
  autoPlay_.reset();
  Destroy();
}

void CCDPlayWnd::OnSysCommand(WPARAM wp, LPARAM lp) {
  switch (wp & 0xFFF0) {
    case cmd::SysAbout: ShowAboutBox(hwnd()); return;
    case cmd::SysHelpTopics: ShowHelp(); return;
    default: Default(WM_SYSCOMMAND, wp, lp);
  }
}

void CCDPlayWnd::OnCommand(int id) { model_.RunCommand(id); }

void CCDPlayWnd::ShowAbout() { ShowAboutBox(hwnd()); }
void CCDPlayWnd::SwitchLayout(bool mini) { face_.SwitchLayout(mini); }
void CCDPlayWnd::Minimise() { ::ShowWindow(hwnd(), SW_MINIMIZE); }
void CCDPlayWnd::Close() { ui::Post(hwnd(), WM_CLOSE, 0, 0); }
namespace {
BOOL CALLBACK CollectOwned(HWND h, LPARAM into) {
  auto& owned = *reinterpret_cast<std::pair<HWND, std::vector<HWND>>*>(into);
  if (::GetWindow(h, GW_OWNER) == owned.first) owned.second.push_back(h);
  return TRUE;
}
}  // namespace

void CCDPlayWnd::SetTopmost(bool on) {
  HWND w = hwnd();
  constexpr UINT kKeep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  ::SetWindowPos(w, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, kKeep);
  if (!on || IsTopmost(w)) return;
  // Wine files the window in just below its owned popups, which it first lifts to the top
  // (the tooltips, themselves topmost), and then keeps it out of the topmost band unless
  // the window below it is topmost too. Without owners for the moment of the move the
  // window goes to the top of the band as asked; the tooltips are owned again after it.
  std::pair<HWND, std::vector<HWND>> owned{w, {}};
  ::EnumThreadWindows(::GetCurrentThreadId(), &CollectOwned, reinterpret_cast<LPARAM>(&owned));
  for (HWND h : owned.second) ui::SetLong(h, GWLP_HWNDPARENT, 0);
  ::SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, kKeep);
  for (HWND h : owned.second) ui::SetLong(h, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(w));
}

void CCDPlayWnd::ExportWav(CdEngine& engine, DiscInfo& working, std::string& folder) {
  wav::RipDialog dialog(sys_, engine, working);
  const SettingsValues& v = settings_.values();
  const std::size_t drive = static_cast<std::size_t>(model_.currentDrive);
  const CdDevice* device = drive < model_.driveList.size() ? &model_.driveList[drive] : nullptr;
  const RipReadSettings read{.haveOffset = v.haveReadOffset, .offset = v.readOffset, .secure = v.secureRip != 0};
  dialog.SetReadPlan(OffsetFor(read, device ? device->inquiry() : nullptr), read.secure);
  dialog.folder() = folder;
  dialog.Run(hwnd());
  folder = dialog.folder();
}

// Scan buttons and the position bar report mouse states and drag phases; the menu
// buttons open their popup when pressed.
bool CCDPlayWnd::OnButtonNotification(UINT msg, WPARAM wp, LPARAM lp) {
  const unsigned state = static_cast<unsigned>(wp);
  switch (msg) {
    case cmd::FastForward: model_.ScanButton(+1, state); return true;
    case cmd::Rewind: model_.ScanButton(-1, state); return true;
    case cmd::PositionBarDrag: model_.PositionBarDrag(state, static_cast<std::int32_t>(lp)); return true;
    case cmd::HelpButton:
    case cmd::DisplayModeButton:
    case cmd::RepeatButton:
    case cmd::IntroButton:
    case cmd::PlayOrderButton:
    case cmd::OptionsButton:
    case cmd::DriveSelect:
    case cmd::TrackSelect: break;
    default: return false;
  }
  if (state != 1 || !modeMenu_) return true;
  switch (msg) {
    case cmd::HelpButton: ShowPopup(cmd::Help, ::GetSubMenu(modeMenu_, 0)); break;
    case cmd::DisplayModeButton: ShowPopup(cmd::DisplayModeButtonId, ::GetSubMenu(modeMenu_, 1)); break;
    case cmd::RepeatButton: ShowPopup(cmd::RepeatButtonId, ::GetSubMenu(modeMenu_, 2)); break;
    case cmd::IntroButton: ShowPopup(cmd::IntroButtonId, ::GetSubMenu(modeMenu_, 3)); break;
    case cmd::PlayOrderButton:
      EnableMenuCommand(cmd::OrderProgram, !model_.disc.programOrder.empty());
      ShowPopup(cmd::PlayOrderButtonId, ::GetSubMenu(modeMenu_, 4));
      break;
    case cmd::OptionsButton: ShowPopup(cmd::OptionsButtonId, ::GetSubMenu(modeMenu_, 5)); break;
    case cmd::DriveSelect:
      FillDriveMenu();
      if (::GetMenuItemCount(driveMenu_) > 0) ShowPopup(cmd::DriveButtonId, driveMenu_);
      break;
    case cmd::TrackSelect:
      FillTrackMenu();
      if (::GetMenuItemCount(trackMenu_) > 0) ShowPopup(cmd::TrackSelectButton, trackMenu_);
      break;
  }
  return true;
}

void CCDPlayWnd::ShowPopup(int buttonId, HMENU menu) {
  const RECT r = face_.ButtonScreenRect(buttonId);
  model_.menuOpen = 1;
  ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_LEFTBUTTON, r.right + 1, r.top, 0, hwnd(), nullptr);
  model_.menuOpen = 0;
  ::SetFocus(hwnd());
}

namespace {
void EmptyMenu(HMENU m) {
  while (::GetMenuItemCount(m) > 0) ::DeleteMenu(m, 0, MF_BYPOSITION);  // destroys the popups in it too
}
}  // namespace

void CCDPlayWnd::FillDriveMenu() {
  EmptyMenu(driveMenu_);
  driveLines_.Clear();
  for (const MenuItem& item : model_.DriveMenu())
    driveLines_.Append(driveMenu_, MF_STRING | (item.checked ? MF_CHECKED : 0), item.command, item.text);
}

void CCDPlayWnd::FillTrackMenu() {
  EmptyMenu(trackMenu_);
  trackLines_.Clear();
  for (const MenuGroup& group : model_.TrackMenu()) {
    HMENU into = trackMenu_;
    if (!group.title.empty()) {
      into = ::CreatePopupMenu();
      ui::AppendMenuLine(trackMenu_, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(into), group.title);
    }
    for (const MenuItem& item : group.items)
      trackLines_.Append(into, MF_STRING, item.command, item.text);
  }
}

// The help file is the program's own name with the extension ".HLP".
void CCDPlayWnd::ShowHelp() {
  std::wstring path = WideFromName(sys_.Names(), sys_.ModulePath());
  std::size_t dot = path.find_last_of(L'.');
  std::size_t slash = path.find_last_of(L"\\/");
  if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) path.erase(dot);
  path += L".HLP";
  ui::ShowHelp(hwnd(), path, HELP_FINDER, 0);
}

void CCDPlayWnd::SetIndicator(ModeIndicator which, const std::string& bitmapName) {
  face_.SetIndicator(FaceIndicator(which), bitmapName);
}

void CCDPlayWnd::CheckMenuCommand(int commandId, bool checked) {
  if (modeMenu_) ::CheckMenuItem(modeMenu_, commandId, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void CCDPlayWnd::EnableMenuCommand(int commandId, bool enabled) {
  if (modeMenu_) ::EnableMenuItem(modeMenu_, commandId, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void CCDPlayWnd::SetTextLine(int line, const std::u16string& text, std::uint32_t colour) {
  if (line < 1 || line > 3) return;
  if (colour != kKeepColour) lineColours_[line] = colour;
  face_.SetTextLine(line, text, lineColours_[line]);
}

void CCDPlayWnd::SetDriveLabel(const std::string& text) { face_.SetDriveLabel(text); }
void CCDPlayWnd::SetBarRange(std::int32_t maximum) { face_.SetBarRange(maximum); }
std::string CCDPlayWnd::LoadText(int id) { return To932(ui::LoadText(static_cast<UINT>(id))); }

void CCDPlayWnd::SetStatus(const std::string& statusName) { face_.SetStatus(statusName); }
void CCDPlayWnd::SetTrackNumber(int number) { face_.SetTrackNumber(number); }
void CCDPlayWnd::SetTime(int minutes, int seconds, std::uint32_t colour) { face_.SetTime(minutes, seconds, colour); }
void CCDPlayWnd::ShowTrackAndTime(bool show) { face_.ShowTrackAndTime(show); }
void CCDPlayWnd::EnableButton(int commandId, bool enabled) { face_.EnableButton(commandId, enabled); }
void CCDPlayWnd::EnablePositionBar(bool enabled) { face_.EnablePositionBar(enabled); }
void CCDPlayWnd::SetBarPos(std::int32_t value) { face_.SetBarPos(value); }
void CCDPlayWnd::CancelBarDrag() { face_.CancelBarDrag(); }
void CCDPlayWnd::ScrollLines() { face_.ScrollLines(); }
bool CCDPlayWnd::IsMinimised() { return ::IsIconic(hwnd()) != FALSE; }
void CCDPlayWnd::SetCaption(const std::string& text) { ui::SetText(hwnd(), text); }

void CCDPlayWnd::StartPollTimer() {
  if (timer_ == 0 && hwnd()) timer_ = ::SetTimer(hwnd(), cmd::PollTimerId, cmd::PollIntervalMs, nullptr);
}

void CCDPlayWnd::StopPollTimer() {
  if (timer_ == 0) return;
  if (hwnd()) ::KillTimer(hwnd(), cmd::PollTimerId);
  timer_ = 0;
}

void CCDPlayWnd::SetWaitCursor(bool on) {
  if (on) {
    if (waitDepth_++ == 0) cursorBeforeWait_ = ::SetCursor(ui::LoadSystemCursor(IDC_WAIT));
  } else if (waitDepth_ > 0 && --waitDepth_ == 0) {
    ::SetCursor(cursorBeforeWait_);
  }
}

}  // namespace deck
