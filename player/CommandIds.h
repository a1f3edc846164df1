#pragma once
// Command ids and private messages shared by the buttons, menus and handlers.

namespace deck::cmd {

// Buttons and their menu twins (WM_COMMAND ids).
inline constexpr int Play = 1224;
inline constexpr int Pause = 1234;
inline constexpr int Stop = 1244;
inline constexpr int Previous = 1254;
inline constexpr int NormalLayout = 1260;
inline constexpr int Next = 1284;
inline constexpr int Eject = 1294;
inline constexpr int Minimise = 1304;
inline constexpr int MiniLayout = 1307;
inline constexpr int Help = 1314;
inline constexpr int Exit = 1324;
// Buttons that post notifications; their ids name them for enabling.
inline constexpr int FastForwardButton = 1264;
inline constexpr int RewindButton = 1274;
inline constexpr int TrackSelectButton = 1394;

// System menu entries.
inline constexpr int SysAbout = 16;
inline constexpr int SysHelpTopics = 32;

// Mode menu (menu resource 227).
inline constexpr int HelpAbout = 32774;
inline constexpr int HelpTopics = 32775;
inline constexpr int DisplayTrack = 32776;
inline constexpr int DisplayRTrack = 32777;
inline constexpr int DisplayTotal = 32778;
inline constexpr int DisplayRTotal = 32779;
inline constexpr int RepeatNone = 32780;
inline constexpr int RepeatTrack = 32781;
inline constexpr int RepeatAll = 32782;
inline constexpr int IntroOff = 32783;
inline constexpr int IntroOn = 32784;
inline constexpr int OrderNormal = 32785;
inline constexpr int OrderRandom = 32786;
inline constexpr int OrderProgram = 32787;
inline constexpr int TrackListEdit = 32788;
inline constexpr int PlayOrderEdit = 32789;
inline constexpr int WavExport = 32790;
inline constexpr int CdTextView = 32791;
inline constexpr int Options = 32792;
inline constexpr int ModeMenuFirst = 32774;
inline constexpr int ModeMenuLast = 32792;

// Drive and track popup menus: first id + index.
inline constexpr int DriveMenuFirst = 1424;
inline constexpr int DriveMenuLast = 1454;
inline constexpr int TrackMenuFirst = 1524;
inline constexpr int TrackMenuLast = 1623;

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
