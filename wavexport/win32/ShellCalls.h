#pragma once
// The shell, common-dialog and system calls of the export dialogs in the form of the
// machine: ANSI with code page 932 bytes on the 95/98 family, wide on NT. The wide shell
// and common-dialog functions are found at run time, so the program loads on Windows 95,
// whose libraries may lack them.

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>

namespace deck::wav {

struct ShellFileInfo {
  std::string displayName;
  int icon = 0;
  HIMAGELIST list = nullptr;  // with SHGFI_SYSICONINDEX: the system's image list
};
// SHGetFileInfo; false when the shell gives nothing.
bool GetShellFileInfo(const std::string& path, DWORD attributes, UINT flags, ShellFileInfo& out);
// Paths in the code of the system's file names.
std::string PathFromIdList(LPCITEMIDLIST pidl);
std::string WindowsFolder();

}  // namespace deck::wav
