#pragma once
// The shell's and the common dialogs' text functions in their two forms, beside the
// system's own (platform/win32/TextApi.h). The wide ones are found at run time, so the
// program loads on Windows 95, whose libraries may lack them; missing, they fail.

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
    return ::SHGetFileInfoA(path, attributes, info, size, flags);
  }
  static BOOL getPathFromIdList(LPCITEMIDLIST pidl, Char* path) { return ::SHGetPathFromIDListA(pidl, path); }
  static BOOL getSaveFileName(OpenFileName* ofn) { return ::GetSaveFileNameA(ofn); }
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

template <typename Fn>
decltype(auto) ByFormOfShell(Fn&& fn) {
  return ByForm<AnsiShell, WideShell>(static_cast<Fn&&>(fn));
}

}  // namespace deck::wav
