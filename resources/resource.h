#pragma once
// Resource ids of the program: dialogs, menus, icons, cursors and strings.
// Bitmaps are found by name and need no id.

#define IDR_MAINFRAME 128
#define IDD_ABOUTBOX 100
#define IDS_CAPTION 102
#define IDS_NO_DRIVE 105
