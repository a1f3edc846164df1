// Sources the feature check must reject: a metric Windows 95 and NT 4.0 do not know, used
// without the fallback, and a tooltip message of common controls 6.0. Never built.
#include <windows.h>
#include <commctrl.h>

int ScreenWidth() { return ::GetSystemMetrics(SM_CXVIRTUALSCREEN); }
void Show(HWND tip) { ::SendMessageW(tip, TTM_POPUP, 0, 0); }
