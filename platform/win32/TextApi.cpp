#include "platform/win32/TextApi.h"

namespace deck {

BOOL AnsiApi::moveFile(const Char* from, const Char* to, bool replace) {
  if (::MoveFileA(from, to)) return TRUE;
  DWORD error = ::GetLastError();
  if (!replace || (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)) return FALSE;
  // The file replaced steps aside under a name nobody uses (MoveFile never replaces, so a
  // file of that name is left alone) and comes back when the move fails; if even that
  // fails, it stays under the aside name and the moved file under its own.
  std::string aside = std::string(to) + ".old";
  for (int n = 2; !::MoveFileA(to, aside.c_str()); ++n) {
    const DWORD e = ::GetLastError();
    if ((e != ERROR_ALREADY_EXISTS && e != ERROR_FILE_EXISTS) || n > 99) return FALSE;
    aside = std::string(to) + ".old" + std::to_string(n);
  }
  if (!::MoveFileA(from, to)) {
    error = ::GetLastError();
    ::MoveFileA(aside.c_str(), to);
    ::SetLastError(error);
    return FALSE;
  }
  ::DeleteFileA(aside.c_str());
  return TRUE;
}

BOOL WideApi::moveFile(const Char* from, const Char* to, bool replace) {
  const DWORD flags = MOVEFILE_COPY_ALLOWED | (replace ? (MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) : 0);
  return ::MoveFileExW(from, to, flags);
}

// The string functions are found when first used: imported, user32 would be loaded and set
// up at the start of every program holding this file, the console tool's too.

// Windows 95/98 have only LoadStringA, which gives the texts in the system's code page.
std::wstring AnsiApi::loadString(UINT id) {
  static const auto load = SystemEntry<decltype(&::LoadStringA)>("user32.dll", "LoadStringA");
  char buf[1024];
  const int n = load ? load(::GetModuleHandleA(nullptr), id, buf, static_cast<int>(sizeof buf)) : 0;
  return n > 0 ? WideFrom932(std::string(buf, static_cast<std::size_t>(n))) : std::wstring();
}

// With a zero length LoadStringW hands back a pointer into the resource itself, so texts
// of any length come out whole (they are not terminated there).
std::wstring WideApi::loadString(UINT id) {
  static const auto load = SystemEntry<decltype(&::LoadStringW)>("user32.dll", "LoadStringW");
  const wchar_t* p = nullptr;
  const int n = load ? load(::GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&p), 0) : 0;
  return n > 0 && p ? std::wstring(p, static_cast<std::size_t>(n)) : std::wstring();
}

}  // namespace deck
