// A whole start and close of the player over an emulated drive, with the real registry.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "player/AutoPlayHandler.h"
#include "player/Settings.h"
#include "app/win32/DeckPlayApp.h"
#include "imagedrive/DiscImage.h"
#include "testmachine/EmulatedSystem.h"
#include "imagedrive/VirtualDrive.h"
#include "platform/win32/Text.h"
#include "platform/win32/Win32System.h"
#include "player/CommandIds.h"
#include "player/Layout.h"
#include "resources/resource.h"
#include "ui/win32/MessageBox.h"
#include "ui/win32/Screen.h"
#include "wine/app/RegistryGuard.h"

namespace deck {
namespace {

const wchar_t* kPlayKey = L"AudioCD\\shell\\play\\command";
const wchar_t* kConfigKey = L"SOFTWARE\\CORVANE\\DECKPLAY\\Config";

// The emulated machine's drives, the real registry and program path.
class RealRegistrySystem : public emu::EmulatedSystem {
 public:
  using EmulatedSystem::EmulatedSystem;
  std::vector<std::string> settingsWrites;  // value names written under the settings key

  OpenResult RegOpen(RegRoot root, const std::string& sub, bool write, bool create, bool vol) override {
    OpenResult r = real_.RegOpen(root, sub, write, create, vol);
    if (r.ok() && root == RegRoot::LocalMachine && sub == kSettingsKey) settingsKeys_.insert(r.handle);
    return r;
  }
  SysResult RegQuery(Handle key, const std::string& name, std::uint32_t& type, void* buf, std::uint32_t size) override {
    return real_.RegQuery(key, name, type, buf, size);
  }
  SysResult RegSet(Handle key, const std::string& name, std::uint32_t type, const void* data,
                   std::uint32_t size) override {
    if (settingsKeys_.count(key)) settingsWrites.push_back(name);
    return real_.RegSet(key, name, type, data, size);
  }
  bool RegClose(Handle key) override {
    settingsKeys_.erase(key);
    return real_.RegClose(key);
  }
  // The play-command handler's copy of the previous command; not one of the settings.
  SysResult RegQueryRaw(Handle key, const std::string& name, std::uint32_t& type, void* buf,
                        std::uint32_t size) override {
    return real_.RegQueryRaw(key, name, type, buf, size);
  }
  SysResult RegSetRaw(Handle key, const std::string& name, std::uint32_t type, const void* data,
                      std::uint32_t size) override {
    return real_.RegSetRaw(key, name, type, data, size);
  }
  std::string ModulePath() override { return real_.ModulePath(); }

 private:
  Win32System real_;
  std::set<Handle> settingsKeys_;
};

std::wstring PlayCommand() {
  wchar_t buf[1024] = {};
  DWORD size = sizeof buf;
  if (::RegGetValueW(HKEY_CLASSES_ROOT, kPlayKey, nullptr, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
    return L"<none>";
  return buf;
}
void Put(HKEY root, const wchar_t* sub, const wchar_t* name, DWORD type, const void* data, DWORD size) {
  HKEY k = nullptr;
  if (::RegCreateKeyExW(root, sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS) return;
  ::RegSetValueExW(k, name, 0, type, static_cast<const BYTE*>(data), size);
  ::RegCloseKey(k);
}
void SetPlayCommand(const std::wstring& s) {
  Put(HKEY_CLASSES_ROOT, kPlayKey, nullptr, REG_SZ, s.c_str(), static_cast<DWORD>((s.size() + 1) * sizeof(wchar_t)));
}
void SetConfig(const wchar_t* name, DWORD v) { Put(HKEY_LOCAL_MACHINE, kConfigKey, name, REG_DWORD, &v, sizeof v); }
DWORD Config(const wchar_t* name) {
  DWORD v = 0xDEADBEEF, size = sizeof v;
  ::RegGetValueW(HKEY_LOCAL_MACHINE, kConfigKey, name, RRF_RT_REG_DWORD, nullptr, &v, &size);
  return v;
}

// One drive D: with a three-track audio disc in it.
class RunningPlayer : public ::testing::Test {
 protected:
  test::RegistryGuard keep;
  emu::ManualClock clock;
  emu::VirtualDrive drive{emu::DriveModelOrDie("mmc"), clock};
  std::unique_ptr<RealRegistrySystem> sys;
  std::unique_ptr<DeckPlayApp> app;

  void SetUp() override {
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kConfigKey);
    SetPlayCommand(L"previous.exe /play");
    drive.LoadAtPowerOn(std::make_shared<emu::DiscImage>(emu::GeneratedDisc({75 * 20, 75 * 30, 75 * 25})));
    sys = std::make_unique<RealRegistrySystem>(
        clock, emu::MachineBuilder().Nt().ScsiPort(0).Target(1, drive).Letter('D').Build());
  }
  void TearDown() override {
    app.reset();
    ui::SetMessageHook(nullptr);
  }
  // Tests that do not look at the shown window keep it hidden: under Wine without a window
  // manager, taking a shown window down waits two seconds for the X server.
  HWND Start(int show = SW_SHOWNORMAL) {
    app = std::make_unique<DeckPlayApp>(*sys);
    std::vector<std::wstring> boxes;
    ui::SetMessageHook([&](const ui::MessageRecord& r) {
      boxes.push_back(r.text);
      return IDOK;
    });
    const bool ok = app->InitInstance(show);
    ui::SetMessageHook(nullptr);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(boxes.empty());
    return ok ? app->window()->hwnd() : nullptr;
  }
  // The close request as the Exit button makes it, then the end of the program.
  void Close(HWND w) {
    ::SendMessageW(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(w));
    MSG m;
    EXPECT_TRUE(::PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // the loop would end
    app.reset();
  }
};

TEST_F(RunningPlayer, PlayCommandIsOursWhileItRunsAndComesBackAtClose) {
  HWND w = Start();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(::IsWindowVisible(w));
  EXPECT_EQ(PlayCommand(), WideFrom932(AutoPlayHandler::CommandFor(sys->ModulePath())));
  EXPECT_EQ(app->window()->model().currentDrive, 0);
  EXPECT_TRUE(app->window()->pollTimerRunning());
  Close(w);
  EXPECT_EQ(PlayCommand(), L"previous.exe /play");
}

// The user's command names a folder and a file with characters code page 932 lacks; it
// must come back as it was, after a clean run and after a run that never ended.
TEST_F(RunningPlayer, APreviousCommandOutsideCodePage932ComesBackWhole) {
  const std::wstring users = L"\"C:\\Lecteur \u00E9t\u00E9\\lecteur \u2603.exe\" /play %1";
  const std::wstring own = WideFrom932(AutoPlayHandler::CommandFor(sys->ModulePath()));
  for (bool crashedBefore : {false, true}) {
    SetPlayCommand(users);
    if (crashedBefore) {
      Win32System real;
      // A run killed before its end: its handler is never destroyed.
      static_cast<void>(new AutoPlayHandler(real, real.ModulePath()));
      ASSERT_EQ(PlayCommand(), own);
    }
    HWND w = Start(SW_HIDE);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(PlayCommand(), own) << crashedBefore;
    Close(w);
    EXPECT_EQ(PlayCommand(), users) << crashedBefore;
  }
}

TEST_F(RunningPlayer, WindowHasTheSystemMenuEntriesAndTheFrameSize) {
  HWND w = Start(SW_HIDE);
  ASSERT_NE(w, nullptr);
  HMENU sm = ::GetSystemMenu(w, FALSE);
  EXPECT_EQ(::GetMenuState(sm, SC_SIZE, MF_BYCOMMAND), UINT(-1));
  EXPECT_EQ(::GetMenuState(sm, SC_MAXIMIZE, MF_BYCOMMAND), UINT(-1));
  const int n = ::GetMenuItemCount(sm);
  ASSERT_GE(n, 4);
  EXPECT_EQ(::GetMenuItemID(sm, n - 1), UINT(cmd::SysAbout));
  EXPECT_EQ(::GetMenuItemID(sm, n - 3), UINT(cmd::SysHelpTopics));
  wchar_t text[64] = {};
  ::GetMenuStringW(sm, cmd::SysAbout, text, 64, MF_BYCOMMAND);
  EXPECT_EQ(std::wstring(text), ui::LoadText(IDS_SYSMENU_ABOUT));
  ::GetMenuStringW(sm, cmd::SysHelpTopics, text, 64, MF_BYCOMMAND);
  EXPECT_EQ(std::wstring(text), ui::LoadText(IDS_SYSMENU_HELP));
  RECT r{};
  ::GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, 328);
  EXPECT_EQ(r.bottom - r.top, 175);
  EXPECT_EQ(::GetWindowLongW(w, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);
  wchar_t caption[64] = {};
  ::GetWindowTextW(w, caption, 64);
  EXPECT_EQ(std::wstring(caption), L"Corvane CD PLAYER");
  // The mode menu starts with the stored modes checked.
  HMENU modes = app->window()->modeMenu();
  for (UINT id : {32776u, 32780u, 32783u, 32785u}) EXPECT_TRUE(::GetMenuState(modes, id, MF_BYCOMMAND) & MF_CHECKED) << id;
  Close(w);
}

TEST_F(RunningPlayer, CommandsAndTheTimerReachThePlayer) {
  HWND w = Start(SW_HIDE);
  ASSERT_NE(w, nullptr);
  HMENU modes = app->window()->modeMenu();
  ::SendMessageW(w, WM_COMMAND, cmd::OrderRandom, 0);
  EXPECT_TRUE(::GetMenuState(modes, cmd::OrderRandom, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(::GetMenuState(modes, cmd::OrderNormal, MF_BYCOMMAND) & MF_CHECKED);
  ::SendMessageW(w, WM_COMMAND, cmd::Play, 0);
  EXPECT_EQ(drive.PeekAudioStatus(), emu::AudioStatus::Playing);
  ::SendMessageW(w, WM_TIMER, cmd::PollTimerId, 0);
  EXPECT_EQ(app->window()->model().lastState, StatePlaying);
  ::SendMessageW(w, WM_COMMAND, cmd::Stop, 0);
  EXPECT_NE(drive.PeekAudioStatus(), emu::AudioStatus::Playing);
  Close(w);
}

// Menus run their own loop; a thread timer ends it once it is up.
void CALLBACK EndMenuSoon(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  ::EndMenu();
}

void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&m);
}

// Fast forward held on the last track until the disc ends and is cued: the greyed button
// never sees its release, yet the next Play must play, not race through the tracks.
TEST_F(RunningPlayer, FastForwardHeldToTheEndOfTheDiscDoesNotRunOn) {
  HWND w = Start(SW_HIDE);
  ASSERT_NE(w, nullptr);
  PlayerModel& model = app->window()->model();
  auto poll = [&](int times) {
    for (int i = 0; i < times; ++i) {
      clock.Advance(200);
      ::SendMessageW(w, WM_TIMER, cmd::PollTimerId, 0);
      Pump();
    }
  };
  ::SendMessageW(w, WM_COMMAND, cmd::Play, 0);
  ::SendMessageW(w, WM_COMMAND, cmd::TrackMenuFirst + 2, 0);
  poll(1);
  ::SendMessageW(w, cmd::PositionBarDrag, 0, 0);
  ::SendMessageW(w, cmd::PositionBarDrag, 2, 22 * 75);
  poll(1);
  HWND ff = ::GetDlgItem(w, cmd::FastForwardButton);
  ASSERT_TRUE(::IsWindowEnabled(ff));
  ::SendMessageW(ff, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  Pump();
  ASSERT_EQ(model.scanDirection, 1);
  for (int i = 0; i < 20 && model.lastState != StateStopped; ++i) poll(1);
  ASSERT_EQ(model.lastState, StateStopped);
  EXPECT_FALSE(::IsWindowEnabled(ff));
  EXPECT_EQ(model.scanDirection, 0);

  ::SendMessageW(w, WM_COMMAND, cmd::Play, 0);
  poll(10);
  EXPECT_EQ(model.currentTrack.number, 1);
  EXPECT_NEAR(drive.HeadLba(), 2 * 75, 20);
  Close(w);
}

TEST_F(RunningPlayer, DriveAndTrackMenusAreBuiltWhenTheirButtonIsPressed) {
  HWND w = Start(SW_HIDE);
  ASSERT_NE(w, nullptr);
  ::SetTimer(nullptr, 0, 100, &EndMenuSoon);
  ::SendMessageW(w, cmd::DriveSelect, 1, 0);
  HMENU drives = app->window()->driveMenu();
  ASSERT_EQ(::GetMenuItemCount(drives), 1);
  wchar_t text[64] = {};
  ::GetMenuStringW(drives, cmd::DriveMenuFirst, text, 64, MF_BYCOMMAND);
  EXPECT_EQ(std::wstring(text), L"ドライブ D：");
  EXPECT_TRUE(::GetMenuState(drives, cmd::DriveMenuFirst, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_EQ(app->window()->model().menuOpen, 0);

  ::SetTimer(nullptr, 0, 100, &EndMenuSoon);
  ::SendMessageW(w, cmd::TrackSelect, 1, 0);
  HMENU tracks = app->window()->trackMenu();
  ASSERT_EQ(::GetMenuItemCount(tracks), 3);
  ::GetMenuStringW(tracks, cmd::TrackMenuFirst + 1, text, 64, MF_BYCOMMAND);
  EXPECT_EQ(std::wstring(text), L"ﾄﾗｯｸ  2 [  0:30 ]");
  ::SendMessageW(w, cmd::TrackSelect, 2, 0);  // a release opens nothing
  Close(w);
}

// What a menu loop shows: the tooltip timers it hands out, and each time it goes idle
// whether a tooltip of the player window is on the screen.
struct MenuWatch {
  HWND owner = nullptr;
  std::set<HWND> tips;
  int tipTimers = 0;
  int idles = 0;
  int idlesWithATipShown = 0;
  int idlesAfterATimer = 0;
  int shows = 0;
  bool inMenu = false;
  bool ending = false;
};
MenuWatch* g_watch = nullptr;

BOOL CALLBACK CollectTips(HWND h, LPARAM) {
  wchar_t name[64] = {};
  ::GetClassNameW(h, name, 64);
  if (::GetWindow(h, GW_OWNER) == g_watch->owner && ::lstrcmpiW(name, TOOLTIPS_CLASSW) == 0) g_watch->tips.insert(h);
  return TRUE;
}

// Every message the menu loop takes passes here before it is handled.
LRESULT CALLBACK WatchMenuMessages(int code, WPARAM wp, LPARAM lp) {
  const MSG* m = reinterpret_cast<const MSG*>(lp);
  if (code == MSGF_MENU && m->message == WM_TIMER && g_watch->tips.count(m->hwnd)) {
    ++g_watch->tipTimers;
    // A timer alone does not make the loop go idle again; a message after it does.
    ::PostMessageW(g_watch->owner, WM_NULL, 0, 0);
  }
  return ::CallNextHookEx(nullptr, code, wp, lp);
}

LRESULT CALLBACK WatchOwnerMessages(int code, WPARAM wp, LPARAM lp) {
  const CWPSTRUCT* c = reinterpret_cast<const CWPSTRUCT*>(lp);
  if (code != HC_ACTION) return ::CallNextHookEx(nullptr, code, wp, lp);
  if (c->hwnd == g_watch->owner && (c->message == WM_ENTERMENULOOP || c->message == WM_EXITMENULOOP))
    g_watch->inMenu = c->message == WM_ENTERMENULOOP;
  // Shown and taken down again between two idle moments counts too.
  if (g_watch->inMenu && g_watch->tips.count(c->hwnd) && c->message == WM_WINDOWPOSCHANGED &&
      (reinterpret_cast<WINDOWPOS*>(c->lParam)->flags & SWP_SHOWWINDOW))
    ++g_watch->shows;
  if (c->hwnd == g_watch->owner && c->message == WM_ENTERIDLE && c->wParam == MSGF_MENU) {
    ++g_watch->idles;
    for (HWND t : g_watch->tips)
      if (::IsWindowVisible(t)) {
        ++g_watch->idlesWithATipShown;
        break;
      }
    if (g_watch->tipTimers > 0) ++g_watch->idlesAfterATimer;
    if (g_watch->idlesAfterATimer > 1 && !g_watch->ending) {
      g_watch->ending = true;
      ::EndMenu();
    }
  }
  return ::CallNextHookEx(nullptr, code, wp, lp);
}

// The mouse rests on a button only for a moment before the click, so its tooltip's show
// delay is still running when the button's menu opens: the delay must not end inside the
// menu's loop with the tooltip drawn over the items.
TEST_F(RunningPlayer, ATooltipDueWhenAMenuOpensNeverShowsOverIt) {
  HWND w = Start();
  ASSERT_NE(w, nullptr);
  MenuWatch watch;
  watch.owner = w;
  g_watch = &watch;
  ::EnumThreadWindows(::GetCurrentThreadId(), &CollectTips, 0);
  ASSERT_GT(watch.tips.size(), 20u);
  HWND button = ::GetDlgItem(w, cmd::OptionsButtonId);
  ASSERT_NE(button, nullptr);
  // Long enough that no hover seen before the press (the pointer's own move included)
  // shows the tooltip before the menu is up.
  for (HWND t : watch.tips) ::SendMessageW(t, TTM_SETDELAYTIME, TTDT_INITIAL, 200);
  RECT r;
  ::GetClientRect(button, &r);
  POINT at{r.right / 2, r.bottom / 2};
  POINT screen = at;
  ::ClientToScreen(button, &screen);
  ::SetCursorPos(screen.x, screen.y);
  Pump();
  HHOOK filter = ::SetWindowsHookExW(WH_MSGFILTER, &WatchMenuMessages, nullptr, ::GetCurrentThreadId());
  HHOOK calls = ::SetWindowsHookExW(WH_CALLWNDPROC, &WatchOwnerMessages, nullptr, ::GetCurrentThreadId());
  // Bounds the loop should the tooltip's timer never come.
  const UINT_PTR bound = ::SetTimer(nullptr, 0, 5000, &EndMenuSoon);
  // The hover as the button's own tooltip sees it, then the press; the press's notice
  // opens the menu, whose loop runs inside this pump.
  ::SendMessageW(button, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
  ::SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  Pump();
  ::KillTimer(nullptr, bound);
  ::UnhookWindowsHookEx(filter);
  ::UnhookWindowsHookEx(calls);
  g_watch = nullptr;
  EXPECT_GT(watch.tipTimers, 0) << "the tooltip's delay ran out inside the menu";
  EXPECT_GT(watch.idles, 1);
  EXPECT_EQ(watch.idlesWithATipShown, 0);
  EXPECT_EQ(watch.shows, 0);
  EXPECT_EQ(app->window()->model().menuOpen, 0);
  Close(w);
}

TEST_F(RunningPlayer, HandOverBringsAMinimisedPlayerBack) {
  HWND w = Start();
  ASSERT_NE(w, nullptr);
  ::ShowWindow(w, SW_MINIMIZE);
  ASSERT_TRUE(::IsIconic(w));
  EXPECT_EQ(::SendMessageW(w, kMsgDeckPlayer, 0, 0), 0);
  EXPECT_FALSE(::IsIconic(w));
  Close(w);
}

TEST_F(RunningPlayer, SettingsAreWrittenOnlyWhenSomethingChanged) {
  // First run: the window position is new, so all five values are written.
  Close(Start(SW_HIDE));
  EXPECT_EQ(sys->settingsWrites,
            (std::vector<std::string>{"SAVEPATH", "MODEDATA", "FLAGDATA", "INTROTIME", "WinPos"}));
  // Same place (centred again), nothing else touched: nothing is written.
  sys->settingsWrites.clear();
  Close(Start(SW_HIDE));
  EXPECT_TRUE(sys->settingsWrites.empty());
  // A mode chosen from the menu is kept for the next run.
  sys->settingsWrites.clear();
  HWND w = Start(SW_HIDE);
  ::SendMessageW(w, WM_COMMAND, cmd::RepeatTrack, 0);
  Close(w);
  EXPECT_EQ(sys->settingsWrites.size(), 5u);
  EXPECT_EQ(Config(L"MODEDATA"), 0x0211u);
}

// Windows may end the process right after the end-of-session message: the command and the
// settings must be back by then, and the later teardown writes nothing twice.
TEST_F(RunningPlayer, TheEndOfTheSessionClosesThePlayer) {
  HWND w = Start(SW_HIDE);
  ASSERT_NE(w, nullptr);
  ::SendMessageW(w, WM_COMMAND, cmd::RepeatTrack, 0);
  EXPECT_TRUE(::SendMessageW(w, WM_QUERYENDSESSION, 0, 0));
  ::SendMessageW(w, WM_ENDSESSION, FALSE, 0);  // another program refused: the player runs on
  ASSERT_TRUE(::IsWindow(w));
  EXPECT_NE(PlayCommand(), L"previous.exe /play");
  EXPECT_TRUE(sys->settingsWrites.empty());

  ::SendMessageW(w, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  EXPECT_FALSE(::IsWindow(w));
  EXPECT_EQ(PlayCommand(), L"previous.exe /play");
  EXPECT_EQ(Config(L"MODEDATA"), 0x0211u);
  EXPECT_EQ(sys->settingsWrites.size(), 5u);
  app.reset();
  EXPECT_EQ(sys->settingsWrites.size(), 5u);
}

// GetSystemMetrics as Windows 95 and NT 4.0 answer it: they know no virtual screen.
int WINAPI MetricsOfWindows95(int index) {
  switch (index) {
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CYVIRTUALSCREEN:
      return 0;
    default:
      return ::GetSystemMetrics(index);
  }
}

TEST_F(RunningPlayer, StoredPlacementAndTopmostAreApplied) {
  struct Case {
    const char* label;
    DWORD flags;
    DWORD winPos;
    bool atStored;
  };
  const Case cases[] = {
      {"restore on", FlagRestorePosition | FlagStopOnExit | FlagAlwaysOnTop, (100u << 16) | 120u, true},
      {"restore off: centred", FlagStopOnExit, (100u << 16) | 120u, false},
      {"never stored: centred", FlagRestorePosition | FlagStopOnExit, 0xFFFFFFFFu, false},
      {"off the screen: centred", FlagRestorePosition | FlagStopOnExit, (0xFFF8u << 16) | 0xFFF0u, false},
  };
  for (deck::ui::MetricSource metrics : {deck::ui::MetricSource{nullptr}, &MetricsOfWindows95})
  for (const Case& c : cases) {
    SCOPED_TRACE(metrics ? "as Windows 95" : "Wine's metrics");
    deck::ui::SetMetricSource(metrics);
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kConfigKey);
    SetConfig(L"FLAGDATA", c.flags);
    SetConfig(L"WinPos", c.winPos);
    HWND w = Start(SW_HIDE);
    ASSERT_NE(w, nullptr) << c.label;
    RECT r{};
    ::GetWindowRect(w, &r);
    const int cx = (::GetSystemMetrics(SM_CXSCREEN) - 328) / 2, cy = (::GetSystemMetrics(SM_CYSCREEN) - 175) / 2;
    if (c.atStored) {
      EXPECT_EQ(r.left, 100) << c.label;
      EXPECT_EQ(r.top, 120) << c.label;
    } else {
      EXPECT_EQ(r.left, cx) << c.label;
      EXPECT_EQ(r.top, cy) << c.label;
    }
    EXPECT_EQ((::GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, (c.flags & FlagAlwaysOnTop) != 0) << c.label;
    Close(w);
  }
  deck::ui::SetMetricSource(nullptr);
}

// The tooltips are made once the window is on the screen and painted; every control
// gets its own, with its text: those of the mini layout with the layout, at the start when
// the player starts in it, else at its first showing.
struct ToolTipMade {
  bool playerShown;
  bool playerPainted;
};
std::vector<ToolTipMade>* madeTips = nullptr;

LRESULT CALLBACK WatchToolTips(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_CREATEWND && madeTips) {
    wchar_t cls[32] = {};
    ::GetClassNameW(reinterpret_cast<HWND>(wp), cls, 32);
    if (std::wstring(cls) == TOOLTIPS_CLASSW) {
      HWND player = ::FindWindowW(kPlayerClassName, nullptr);
      madeTips->push_back({::IsWindowVisible(player) != FALSE, !::GetUpdateRect(player, nullptr, FALSE)});
    }
  }
  return ::CallNextHookEx(nullptr, code, wp, lp);
}

BOOL CALLBACK CollectToolTexts(HWND h, LPARAM p) {
  auto* into = reinterpret_cast<std::pair<HWND, std::multiset<std::wstring>>*>(p);
  wchar_t cls[32] = {};
  ::GetClassNameW(h, cls, 32);
  if (::GetWindow(h, GW_OWNER) != into->first || std::wstring(cls) != TOOLTIPS_CLASSW) return TRUE;
  const int n = static_cast<int>(::SendMessageW(h, TTM_GETTOOLCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    wchar_t text[80] = {};
    TTTOOLINFOW ti{};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.lpszText = text;
    if (::SendMessageW(h, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(&ti))) into->second.insert(text);
  }
  return TRUE;
}

TEST_F(RunningPlayer, TooltipsComeAfterTheWindowIsShownOnEveryControl) {
  namespace L = player::layout;
  std::multiset<std::wstring> normal, both;
  for (const L::ButtonLayout& b : L::NormalButtons()) normal.insert(ui::LoadText(b.toolTip));
  for (int id : {L::kPositionBar.toolTip, L::kDriveLabel.toolTip, L::kTitleImage.toolTip,
                 L::kDisplayModeIndicator.toolTip, L::kRepeatIndicator.toolTip, L::kIntroIndicator.toolTip,
                 L::kPlayOrderIndicator.toolTip})
    normal.insert(ui::LoadText(id));
  both = normal;
  for (const L::ButtonLayout& b : L::MiniButtons()) both.insert(ui::LoadText(b.toolTip));
  auto texts = [](HWND w) {
    std::pair<HWND, std::multiset<std::wstring>> found{w, {}};
    ::EnumThreadWindows(::GetCurrentThreadId(), &CollectToolTexts, reinterpret_cast<LPARAM>(&found));
    return found.second;
  };

  for (bool mini : {false, true}) {
    SCOPED_TRACE(mini ? "mini layout" : "normal layout");
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kConfigKey);
    SetConfig(L"FLAGDATA", mini ? FlagMiniLayout | FlagStopOnExit : FlagStopOnExit);
    std::vector<ToolTipMade> made;
    madeTips = &made;
    HHOOK hook = ::SetWindowsHookExW(WH_CBT, &WatchToolTips, nullptr, ::GetCurrentThreadId());
    // Only one start is shown: taking a shown window down waits for the X server.
    HWND w = Start(mini ? SW_HIDE : SW_SHOWNORMAL);
    ::UnhookWindowsHookEx(hook);
    madeTips = nullptr;
    ASSERT_NE(w, nullptr);
    const std::multiset<std::wstring>& expected = mini ? both : normal;
    ASSERT_EQ(made.size(), expected.size());
    if (!mini) {
      EXPECT_TRUE(made.front().playerShown);
      EXPECT_TRUE(made.front().playerPainted);
    }
    EXPECT_EQ(texts(w), expected);
    if (!mini) {
      ::SendMessageW(w, WM_COMMAND, cmd::MiniLayout, 0);
      EXPECT_EQ(texts(w), both) << "the mini layout's come with it";
      ::SendMessageW(w, WM_COMMAND, cmd::NormalLayout, 0);
      EXPECT_EQ(texts(w), both);
    }
    Close(w);
  }
}

BOOL CALLBACK CountOwned(HWND h, LPARAM p) {
  auto* counted = reinterpret_cast<std::pair<HWND, int>*>(p);
  if (::GetWindow(h, GW_OWNER) == counted->first) ++counted->second;
  return TRUE;
}

// The options dialog switches it while the player runs; the window owns topmost tooltips.
TEST_F(RunningPlayer, AlwaysOnTopSwitchesWhileRunningAndTheTooltipsStayOwned) {
  HWND w = Start(SW_HIDE);
  ASSERT_NE(w, nullptr);
  std::pair<HWND, int> before{w, 0};
  ::EnumThreadWindows(::GetCurrentThreadId(), &CountOwned, reinterpret_cast<LPARAM>(&before));
  ASSERT_GT(before.second, 20);  // one tooltip per button and label
  for (bool on : {true, false, true}) {
    app->window()->SetTopmost(on);
    EXPECT_EQ((::GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, on) << on;
  }
  std::pair<HWND, int> after{w, 0};
  ::EnumThreadWindows(::GetCurrentThreadId(), &CountOwned, reinterpret_cast<LPARAM>(&after));
  EXPECT_EQ(after.second, before.second);
  Close(w);
}

}  // namespace
}  // namespace deck
