#pragma once
// The system's text functions in their two forms, and the one place that picks a form.
// Windows 95/98/Me implement only the ANSI functions (most wide names are stubs there) and
// take code page 932 bytes as they are; the NT family gets the wide functions with the
// text converted, so Japanese is right on a system of any locale. Everything above writes
// each operation once, for either form:
//   ByForm(form, [&](auto api) { return api.deleteFile(api.Path(path).c_str()); });
// File names cross the seam in the form's own code (kNames): UTF-8 for the wide functions,
// so a name holds any character the file system does, and the system code page's bytes
// as they are for the ANSI ones.

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/FileNames.h"
#include "platform/TextCodec.h"
#include "platform/TextForm.h"
#include "platform/win32/SystemTextForm.h"
#include "platform/win32/Text.h"

namespace deck {

struct AnsiApi {
  using Char = char;
  using String = std::string;
  using FindData = WIN32_FIND_DATAA;
  using WndClassEx = WNDCLASSEXA;
  using LogFont = LOGFONTA;

  static String Text(const std::string& cp932) { return cp932; }
  static String Text(const std::wstring& w) { return To932(w); }
  static String Shown(const std::wstring& w) { return ShownIn932(w); }
  static std::string Cp932(const Char* s) { return s; }
  // What the user typed, to keep in code page 932.
  static std::string Typed(const Char* s) { return s; }
  static std::wstring Wide(const Char* s) { return WideFrom932(s); }
  static const Char* Resource(UINT id) { return MAKEINTRESOURCEA(id); }
  static constexpr NameCode kNames = NameCode::Cp932;
  static String Path(const std::string& name) { return name; }
  static std::string Name(const Char* s) { return s; }

  static constexpr auto createFile = &::CreateFileA;
  static constexpr auto deleteFile = &::DeleteFileA;
  static constexpr auto createDirectory = &::CreateDirectoryA;
  static constexpr auto getFileAttributes = &::GetFileAttributesA;
  static constexpr auto findFirstFile = &::FindFirstFileA;
  static constexpr auto findNextFile = &::FindNextFileA;
  static constexpr auto getDriveType = &::GetDriveTypeA;
  static constexpr auto getDiskFreeSpace = &::GetDiskFreeSpaceA;
  static constexpr auto getModuleFileName = &::GetModuleFileNameA;
  static constexpr auto getCurrentDirectory = &::GetCurrentDirectoryA;
  static constexpr auto setCurrentDirectory = &::SetCurrentDirectoryA;
  static constexpr auto loadLibrary = &::LoadLibraryA;
  static constexpr auto getEnvironmentVariable = &::GetEnvironmentVariableA;
  static constexpr auto getWindowsDirectory = &::GetWindowsDirectoryA;
  static constexpr auto formatMessage = &::FormatMessageA;
  static constexpr auto regCreateKeyEx = &::RegCreateKeyExA;
  static constexpr auto regOpenKeyEx = &::RegOpenKeyExA;
  static constexpr auto regQueryValueEx = &::RegQueryValueExA;
  static constexpr auto regSetValueEx = &::RegSetValueExA;

  static constexpr auto sendMessage = &::SendMessageA;
  static constexpr auto postMessage = &::PostMessageA;
  static constexpr auto defWindowProc = &::DefWindowProcA;
  static constexpr auto callWindowProc = &::CallWindowProcA;
  static constexpr auto getWindowLongPtr = &::GetWindowLongPtrA;
  static constexpr auto setWindowLongPtr = &::SetWindowLongPtrA;
  static constexpr auto setWindowText = &::SetWindowTextA;
  static constexpr auto getWindowText = &::GetWindowTextA;
  static constexpr auto getWindowTextLength = &::GetWindowTextLengthA;
  static constexpr auto getMessage = &::GetMessageA;
  static constexpr auto dispatchMessage = &::DispatchMessageA;
  static constexpr auto appendMenu = &::AppendMenuA;
  static constexpr auto winHelp = &::WinHelpA;
  static constexpr auto createWindowEx = &::CreateWindowExA;
  static constexpr auto getClassInfoEx = &::GetClassInfoExA;
  static constexpr auto registerClassEx = &::RegisterClassExA;
  static constexpr auto dialogBoxParam = &::DialogBoxParamA;
  static constexpr auto createFontIndirect = &::CreateFontIndirectA;

  // Windows 95/98 have no MoveFileEx: MoveFile, with the replaced file stepping aside
  // first so a failed replace loses neither file.
  static BOOL moveFile(const Char* from, const Char* to, bool replace);
  static std::FILE* openStream(const Char* name, const Char* mode) { return std::fopen(name, mode); }
  // A string of the program's string table; empty when there is none.
  static std::wstring loadString(UINT id);
};

struct WideApi {
  using Char = wchar_t;
  using String = std::wstring;
  using FindData = WIN32_FIND_DATAW;
  using WndClassEx = WNDCLASSEXW;
  using LogFont = LOGFONTW;

  static String Text(const std::string& cp932) { return WideFrom932(cp932); }
  static String Text(const std::wstring& w) { return w; }
  static String Shown(const std::wstring& w) { return w; }
  static std::string Cp932(const Char* s) { return To932(s); }
  // A letter code page 932 lacks keeps its plain form ("Cafe" rather than "Caf?"), as a
  // Western CD-TEXT title taken over does.
  static std::string Typed(const Char* s) { return ShownIn932(s); }
  static std::wstring Wide(const Char* s) { return s; }
  static const Char* Resource(UINT id) { return MAKEINTRESOURCEW(id); }
  static constexpr NameCode kNames = NameCode::Utf8;
  // A name that is no UTF-8 names nothing, rather than a file with stand-ins in its name.
  static String Path(const std::string& name) { return IsUtf8(name) ? WideFromUtf8(name) : String(); }
  static std::string Name(const Char* s) { return Utf8FromWide(s); }

  static constexpr auto createFile = &::CreateFileW;
  static constexpr auto deleteFile = &::DeleteFileW;
  static constexpr auto createDirectory = &::CreateDirectoryW;
  static constexpr auto getFileAttributes = &::GetFileAttributesW;
  static constexpr auto findFirstFile = &::FindFirstFileW;
  static constexpr auto findNextFile = &::FindNextFileW;
  static constexpr auto getDriveType = &::GetDriveTypeW;
  static constexpr auto getDiskFreeSpace = &::GetDiskFreeSpaceW;
  static constexpr auto getModuleFileName = &::GetModuleFileNameW;
  static constexpr auto getCurrentDirectory = &::GetCurrentDirectoryW;
  static constexpr auto setCurrentDirectory = &::SetCurrentDirectoryW;
  static constexpr auto loadLibrary = &::LoadLibraryW;
  static constexpr auto getEnvironmentVariable = &::GetEnvironmentVariableW;
  static constexpr auto getWindowsDirectory = &::GetWindowsDirectoryW;
  static constexpr auto formatMessage = &::FormatMessageW;
  static constexpr auto regCreateKeyEx = &::RegCreateKeyExW;
  static constexpr auto regOpenKeyEx = &::RegOpenKeyExW;
  static constexpr auto regQueryValueEx = &::RegQueryValueExW;
  static constexpr auto regSetValueEx = &::RegSetValueExW;

  static constexpr auto sendMessage = &::SendMessageW;
  static constexpr auto postMessage = &::PostMessageW;
  static constexpr auto defWindowProc = &::DefWindowProcW;
  static constexpr auto callWindowProc = &::CallWindowProcW;
  static constexpr auto getWindowLongPtr = &::GetWindowLongPtrW;
  static constexpr auto setWindowLongPtr = &::SetWindowLongPtrW;
  static constexpr auto setWindowText = &::SetWindowTextW;
  static constexpr auto getWindowText = &::GetWindowTextW;
  static constexpr auto getWindowTextLength = &::GetWindowTextLengthW;
  static constexpr auto getMessage = &::GetMessageW;
  static constexpr auto dispatchMessage = &::DispatchMessageW;
  static constexpr auto appendMenu = &::AppendMenuW;
  static constexpr auto winHelp = &::WinHelpW;
  static constexpr auto createWindowEx = &::CreateWindowExW;
  static constexpr auto getClassInfoEx = &::GetClassInfoExW;
  static constexpr auto registerClassEx = &::RegisterClassExW;
  static constexpr auto dialogBoxParam = &::DialogBoxParamW;
  static constexpr auto createFontIndirect = &::CreateFontIndirectW;

  static BOOL moveFile(const Char* from, const Char* to, bool replace);
  static std::FILE* openStream(const Char* name, const Char* mode) { return ::_wfopen(name, mode); }
  static std::wstring loadString(UINT id);
};

// A file name of some code (Files::Names()) as the form's text, and back: as it is where
// the form's names are in that code, else through its characters. False when the code
// cannot hold the text.
template <typename Api>
typename Api::String NameInForm(Api api, NameCode code, const std::string& name) {
  if (code == Api::kNames) return api.Path(name);
  return api.Text(WideFromName(code, name));
}
template <typename Api>
bool NameFromForm(Api api, const typename Api::Char* text, NameCode code, std::string& name) {
  if (code == Api::kNames) {
    name = api.Name(text);
    return true;
  }
  return NameFromWide(code, api.Wide(text), name);
}

// The one place the form decides which functions are called.
template <typename Ansi = AnsiApi, typename Wide = WideApi, typename Fn>
decltype(auto) ByForm(TextForm form, Fn&& fn) {
  if (form == TextForm::Wide) return fn(Wide{});
  return fn(Ansi{});
}

// In the form of the machine the program runs on.
template <typename Ansi = AnsiApi, typename Wide = WideApi, typename Fn>
decltype(auto) ByForm(Fn&& fn) {
  return ByForm<Ansi, Wide>(SystemTextForm(), static_cast<Fn&&>(fn));
}

// An export the oldest systems of the family may lack, looked up instead of imported.
template <typename Fn>
Fn SystemEntry(const char* library, const char* name) {
  HMODULE m = ::GetModuleHandleA(library);
  if (!m) m = ::LoadLibraryA(library);
  return m ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(m, name))) : nullptr;
}

}  // namespace deck
