#pragma once
// The shell's and the common dialogs' text functions in their two forms, beside the
// system's own (platform/win32/TextApi.h). All are found at run time: the wide ones so the
// program loads on Windows 95, whose libraries may lack them (missing, they fail), and all
// so the shell's and the dialogs' libraries are loaded when a dialog first needs them, not
// at every start (under Wine tens of milliseconds before the window is shown).

#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include "platform/win32/TextApi.h"

namespace deck::wav {

struct AnsiShell : AnsiApi {
  using FileInfo = SHFILEINFOA;
  using OpenFileName = OPENFILENAMEA;
  static inline const DWORD kOpenFileNameSize = OPENFILENAME_SIZE_VERSION_400A;  // as Windows 95 knows it
  static DWORD_PTR getFileInfo(const Char* path, DWORD attributes, FileInfo* info, UINT size, UINT flags) {
    static const auto fn = SystemEntry<decltype(&::SHGetFileInfoA)>("shell32.dll", "SHGetFileInfoA");
    return fn ? fn(path, attributes, info, size, flags) : 0;
  }
  static BOOL getPathFromIdList(LPCITEMIDLIST pidl, Char* path) {
    static const auto fn = SystemEntry<decltype(&::SHGetPathFromIDListA)>("shell32.dll", "SHGetPathFromIDListA");
    return fn ? fn(pidl, path) : FALSE;
  }
  static BOOL getSaveFileName(OpenFileName* ofn) {
    static const auto fn = SystemEntry<decltype(&::GetSaveFileNameA)>("comdlg32.dll", "GetSaveFileNameA");
    return fn ? fn(ofn) : FALSE;
  }
};

struct WideShell : WideApi {
  using FileInfo = SHFILEINFOW;
  using OpenFileName = OPENFILENAMEW;
  static inline const DWORD kOpenFileNameSize = OPENFILENAME_SIZE_VERSION_400W;
  static DWORD_PTR getFileInfo(const Char* path, DWORD attributes, FileInfo* info, UINT size, UINT flags) {
    using Fn = DWORD_PTR(WINAPI*)(LPCWSTR, DWORD, SHFILEINFOW*, UINT, UINT);
    static const auto fn = SystemEntry<Fn>("shell32.dll", "SHGetFileInfoW");
    return fn ? fn(path, attributes, info, size, flags) : 0;
  }
  static BOOL getPathFromIdList(LPCITEMIDLIST pidl, Char* path) {
    using Fn = BOOL(WINAPI*)(LPCITEMIDLIST, LPWSTR);
    static const auto fn = SystemEntry<Fn>("shell32.dll", "SHGetPathFromIDListW");
    return fn ? fn(pidl, path) : FALSE;
  }
  static BOOL getSaveFileName(OpenFileName* ofn) {
    using Fn = BOOL(WINAPI*)(OPENFILENAMEW*);
    static const auto fn = SystemEntry<Fn>("comdlg32.dll", "GetSaveFileNameW");
    return fn ? fn(ofn) : FALSE;
  }
};

// The two without a text form.
inline HRESULT SpecialFolderLocation(int folder, LPITEMIDLIST* pidl) {
  static const auto fn =
      SystemEntry<decltype(&::SHGetSpecialFolderLocation)>("shell32.dll", "SHGetSpecialFolderLocation");
  return fn ? fn(nullptr, folder, pidl) : E_FAIL;
}
inline void FreeIdList(LPITEMIDLIST pidl) {
  static const auto fn = SystemEntry<decltype(&::CoTaskMemFree)>("ole32.dll", "CoTaskMemFree");
  if (fn) fn(pidl);
}

template <typename Fn>
decltype(auto) ByFormOfShell(Fn&& fn) {
  return ByForm<AnsiShell, WideShell>(static_cast<Fn&&>(fn));
}

}  // namespace deck::wav
