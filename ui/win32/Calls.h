#pragma once
// The window calls whose form depends on the system: the ANSI functions on Windows 95/98/Me
// (the wide ones are stubs there), the wide ones on the NT family. Every window of the
// program is made and driven through here or through Controls.h, so one machine never mixes
// the two. Texts stay UTF-16 (or code page 932 bytes in Controls.h) above this line.

#include <windows.h>
#include <commctrl.h>

#include <string>

namespace deck::ui {

HINSTANCE Module();

LRESULT Send(HWND w, UINT msg, WPARAM wp = 0, LPARAM lp = 0);
BOOL Post(HWND w, UINT msg, WPARAM wp = 0, LPARAM lp = 0);
LRESULT DefProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CallProc(WNDPROC proc, HWND w, UINT msg, WPARAM wp, LPARAM lp);
LONG_PTR GetLong(HWND w, int index);
LONG_PTR SetLong(HWND w, int index, LONG_PTR value);

// Properties and registered messages carry ASCII names, the same in both forms.
HANDLE GetProperty(HWND w, const char* name);
void SetProperty(HWND w, const char* name, HANDLE value);
void RemoveProperty(HWND w, const char* name);
UINT RegisterMessage(const char* name);

// Redraws the window (or a part of it) at once when it is on the screen. A window that is
// not, itself or through a parent, has nothing to redraw now and is painted whole when it
// is shown; under Wine each redraw costs server requests even then.
void RedrawShown(HWND w, const RECT* part = nullptr);

// Resources by number or by an ASCII name.
HMENU LoadMenuResource(UINT id);
HCURSOR LoadSystemCursor(LPCWSTR id);  // IDC_*
HCURSOR LoadCursorResource(UINT id);
HICON LoadIconResource(UINT id);
HANDLE LoadImageResource(UINT id, UINT type, int cx, int cy, UINT flags);
HANDLE LoadNamedImage(const char* name, UINT type, int cx, int cy, UINT flags);

// A window of a system class (tooltips and the like) outside the Window objects.
HWND CreateSystemWindow(DWORD exStyle, const wchar_t* className, DWORD style, HWND parent);
void SetTitle(HWND w, const std::wstring& text);
// TTM_ADDTOOL with the tool's text in the machine's form.
bool AddTool(HWND tip, const TTTOOLINFOW& tool);

BOOL AppendMenuText(HMENU menu, UINT flags, UINT_PTR id, const std::wstring& text);
BOOL AppendMenuItem(HMENU menu, UINT flags, UINT_PTR id);  // separators and items without text
void ShowHelp(HWND owner, const std::wstring& path, UINT command, ULONG_PTR data);
HFONT CreateFontFrom(const LOGFONTW& font);

// The common controls library, found when first used: imported, it would be loaded and
// set up at every start before the window could be made (under Wine about 45 ms). The
// classes are registered once (the Windows 95 set: list and tree views, progress bars,
// trackbars, tooltips); the image lists are the dialogs' icons.
bool InitCommonControlsOnce();
HIMAGELIST CreateImageList(int cx, int cy, UINT flags, int initial, int grow);
int AddImageListIcon(HIMAGELIST list, HICON icon);
void DestroyImageList(HIMAGELIST list);

// The message loop: false once WM_QUIT (or an error) arrives.
bool NextMessage(MSG& msg);
void DispatchOne(const MSG& msg);

}  // namespace deck::ui
