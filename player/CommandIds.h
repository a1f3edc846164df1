#pragma once
// Command ids of the buttons and menus: the one list that both the resource compiler
// (menus.rc) and the code read. windres only sees the #define lines; the names the code
// uses are bound to them below.

// Buttons and their menu twins (WM_COMMAND ids).
#define IDM_PLAY 1224
#define IDM_PAUSE 1234
#define IDM_STOP 1244
#define IDM_PREVIOUS 1254
#define IDM_NORMAL_LAYOUT 1260
#define IDM_NEXT 1284
#define IDM_EJECT 1294
#define IDM_MINIMISE 1304
#define IDM_MINI_LAYOUT 1307
#define IDM_HELP 1314
#define IDM_EXIT 1324
// Buttons that post notifications; their ids name them for enabling.
#define IDM_FAST_FORWARD_BUTTON 1264
#define IDM_REWIND_BUTTON 1274
#define IDM_TRACK_SELECT_BUTTON 1394
#define IDM_DRIVE_BUTTON 1334
#define IDM_DISPLAY_MODE_BUTTON 1344
#define IDM_INTRO_BUTTON 1354
#define IDM_REPEAT_BUTTON 1364
#define IDM_PLAY_ORDER_BUTTON 1374
#define IDM_OPTIONS_BUTTON 1384

// System menu entries.
#define IDM_SYS_ABOUT 16
#define IDM_SYS_HELP_TOPICS 32

// Mode menu (menu resource 227).
#define IDM_HELP_ABOUT 32774
#define IDM_HELP_TOPICS 32775
#define IDM_DISPLAY_TRACK 32776
#define IDM_DISPLAY_RTRACK 32777
#define IDM_DISPLAY_TOTAL 32778
#define IDM_DISPLAY_RTOTAL 32779
#define IDM_REPEAT_NONE 32780
#define IDM_REPEAT_TRACK 32781
#define IDM_REPEAT_ALL 32782
#define IDM_INTRO_OFF 32783
#define IDM_INTRO_ON 32784
#define IDM_ORDER_NORMAL 32785
#define IDM_ORDER_RANDOM 32786
#define IDM_ORDER_PROGRAM 32787
#define IDM_TRACK_LIST_EDIT 32788
#define IDM_PLAY_ORDER_EDIT 32789
#define IDM_WAV_EXPORT 32790
#define IDM_CDTEXT_VIEW 32791
#define IDM_OPTIONS 32792

// Drive and track popup menus: first id + index.
#define IDM_DRIVE_MENU_FIRST 1424
#define IDM_DRIVE_MENU_LAST 1454
#define IDM_TRACK_MENU_FIRST 1524
#define IDM_TRACK_MENU_LAST 1623

#ifndef RC_INVOKED
namespace deck::cmd {

inline constexpr int Play = IDM_PLAY;
inline constexpr int Pause = IDM_PAUSE;
inline constexpr int Stop = IDM_STOP;
inline constexpr int Previous = IDM_PREVIOUS;
inline constexpr int NormalLayout = IDM_NORMAL_LAYOUT;
inline constexpr int Next = IDM_NEXT;
inline constexpr int Eject = IDM_EJECT;
inline constexpr int Minimise = IDM_MINIMISE;
inline constexpr int MiniLayout = IDM_MINI_LAYOUT;
inline constexpr int Help = IDM_HELP;
inline constexpr int Exit = IDM_EXIT;
inline constexpr int FastForwardButton = IDM_FAST_FORWARD_BUTTON;
inline constexpr int RewindButton = IDM_REWIND_BUTTON;
inline constexpr int TrackSelectButton = IDM_TRACK_SELECT_BUTTON;
// The buttons whose popups open at them.
inline constexpr int DriveButtonId = IDM_DRIVE_BUTTON;
inline constexpr int DisplayModeButtonId = IDM_DISPLAY_MODE_BUTTON;
inline constexpr int IntroButtonId = IDM_INTRO_BUTTON;
inline constexpr int RepeatButtonId = IDM_REPEAT_BUTTON;
inline constexpr int PlayOrderButtonId = IDM_PLAY_ORDER_BUTTON;
inline constexpr int OptionsButtonId = IDM_OPTIONS_BUTTON;

inline constexpr int SysAbout = IDM_SYS_ABOUT;
inline constexpr int SysHelpTopics = IDM_SYS_HELP_TOPICS;

inline constexpr int HelpAbout = IDM_HELP_ABOUT;
inline constexpr int HelpTopics = IDM_HELP_TOPICS;
inline constexpr int DisplayTrack = IDM_DISPLAY_TRACK;
inline constexpr int DisplayRTrack = IDM_DISPLAY_RTRACK;
inline constexpr int DisplayTotal = IDM_DISPLAY_TOTAL;
inline constexpr int DisplayRTotal = IDM_DISPLAY_RTOTAL;
inline constexpr int RepeatNone = IDM_REPEAT_NONE;
inline constexpr int RepeatTrack = IDM_REPEAT_TRACK;
inline constexpr int RepeatAll = IDM_REPEAT_ALL;
inline constexpr int IntroOff = IDM_INTRO_OFF;
inline constexpr int IntroOn = IDM_INTRO_ON;
inline constexpr int OrderNormal = IDM_ORDER_NORMAL;
inline constexpr int OrderRandom = IDM_ORDER_RANDOM;
inline constexpr int OrderProgram = IDM_ORDER_PROGRAM;
inline constexpr int TrackListEdit = IDM_TRACK_LIST_EDIT;
inline constexpr int PlayOrderEdit = IDM_PLAY_ORDER_EDIT;
inline constexpr int WavExport = IDM_WAV_EXPORT;
inline constexpr int CdTextView = IDM_CDTEXT_VIEW;
inline constexpr int Options = IDM_OPTIONS;
inline constexpr int ModeMenuFirst = IDM_HELP_ABOUT;
inline constexpr int ModeMenuLast = IDM_OPTIONS;

inline constexpr int DriveMenuFirst = IDM_DRIVE_MENU_FIRST;
inline constexpr int DriveMenuLast = IDM_DRIVE_MENU_LAST;
inline constexpr int TrackMenuFirst = IDM_TRACK_MENU_FIRST;
inline constexpr int TrackMenuLast = IDM_TRACK_MENU_LAST;

// Notifications posted by skin buttons (wParam = mouse state 0..4).
inline constexpr unsigned FastForward = 0x57C;
inline constexpr unsigned Rewind = 0x586;
inline constexpr unsigned OptionsButton = 0x587;
inline constexpr unsigned TrackSelect = 0x588;
inline constexpr unsigned DisplayModeButton = 0x589;
inline constexpr unsigned HelpButton = 0x58A;
inline constexpr unsigned IntroButton = 0x58B;
inline constexpr unsigned RepeatButton = 0x58C;
inline constexpr unsigned PlayOrderButton = 0x58D;
inline constexpr unsigned DriveSelect = 0x58E;

// Position bar drag (wParam = phase 0..4, lParam = position in frames).
inline constexpr unsigned PositionBarDrag = 0x6BC;

// Rip worker progress and end (WM_USER + 800).
inline constexpr unsigned WorkerProgress = 0x720;

inline constexpr int PollTimerId = 1;
inline constexpr unsigned PollIntervalMs = 200;

}  // namespace deck::cmd
#endif
