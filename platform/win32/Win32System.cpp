#include "platform/win32/Win32System.h"

#include <windows.h>

#include "platform/win32/SystemTextForm.h"
#include "platform/win32/Text.h"

namespace deck {

namespace {
HANDLE H(Handle h) { return reinterpret_cast<HANDLE>(h); }
Handle FromH(HANDLE h) { return reinterpret_cast<Handle>(h); }
SysResult Done(BOOL ok, DWORD bytes = 0) {
  return SysResult{ok != FALSE, ok ? 0u : static_cast<std::uint32_t>(::GetLastError()), bytes};
}
HKEY RootKey(RegRoot r) {
  switch (r) {
    case RegRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
    case RegRoot::CurrentUser: return HKEY_CURRENT_USER;
    case RegRoot::LocalMachine: break;
  }
  return HKEY_LOCAL_MACHINE;
}
}  // namespace

Win32System::Win32System() : form_(SystemTextForm()) {}

OpenResult Win32System::OpenFile(const std::string& path, std::uint32_t access, std::uint32_t share,
                                   std::uint32_t disposition, std::uint32_t flags) {
  HANDLE h = Wide() ? ::CreateFileW(WideFrom932(path).c_str(), access, share, nullptr, disposition, flags, nullptr)
                    : ::CreateFileA(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return OpenResult{kInvalidHandle, ::GetLastError()};
  return OpenResult{FromH(h), 0};
}

bool Win32System::Close(Handle h) { return ::CloseHandle(H(h)) != FALSE; }

SysResult Win32System::IoControl(Handle h, std::uint32_t code, const void* in, std::uint32_t inSize,
                                       void* out, std::uint32_t outSize) {
  DWORD returned = 0;
  BOOL ok = ::DeviceIoControl(H(h), code, const_cast<void*>(in), inSize, out, outSize, &returned, nullptr);
  return Done(ok, returned);
}

SysResult Win32System::Read(Handle h, void* buffer, std::uint32_t size) {
  DWORD got = 0;
  BOOL ok = ::ReadFile(H(h), buffer, size, &got, nullptr);
  return Done(ok, got);
}

SysResult Win32System::Write(Handle h, const void* data, std::uint32_t size) {
  DWORD put = 0;
  BOOL ok = ::WriteFile(H(h), data, size, &put, nullptr);
  return Done(ok, put);
}

// The 32-bit halves of SetFilePointer and GetFileSize, which Windows 95 has: a result of
// all ones is a failure only when the last error says so.
SysResult Win32System::Seek(Handle h, std::uint64_t offset) {
  LONG high = static_cast<LONG>(offset >> 32);
  ::SetLastError(NO_ERROR);
  DWORD low = ::SetFilePointer(H(h), static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
  DWORD error = low == INVALID_SET_FILE_POINTER ? ::GetLastError() : NO_ERROR;
  return SysResult{error == NO_ERROR, error, 0};
}

SysResult Win32System::SetEnd(Handle h) { return Done(::SetEndOfFile(H(h))); }
SysResult Win32System::Flush(Handle h) { return Done(::FlushFileBuffers(H(h))); }

bool Win32System::FileSize(Handle h, std::uint64_t& size, std::uint32_t& error) {
  DWORD high = 0;
  ::SetLastError(NO_ERROR);
  DWORD low = ::GetFileSize(H(h), &high);
  error = low == INVALID_FILE_SIZE ? ::GetLastError() : NO_ERROR;
  if (error != NO_ERROR) return false;
  size = (static_cast<std::uint64_t>(high) << 32) | low;
  return true;
}

SysResult Win32System::RemoveFile(const std::string& path) {
  return Done(Wide() ? ::DeleteFileW(WideFrom932(path).c_str()) : ::DeleteFileA(path.c_str()));
}

SysResult Win32System::RenameFile(const std::string& from, const std::string& to, bool replace) {
  if (Wide()) {
    DWORD flags = MOVEFILE_COPY_ALLOWED | (replace ? (MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) : 0);
    return Done(::MoveFileExW(WideFrom932(from).c_str(), WideFrom932(to).c_str(), flags));
  }
  // Windows 95/98 have no MoveFileEx: the file replaced steps aside first and comes back
  // when the move fails, so a failed replace loses neither file.
  if (::MoveFileA(from.c_str(), to.c_str())) return SysResult{true, 0, 0};
  DWORD error = ::GetLastError();
  if (!replace || (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)) return SysResult{false, error, 0};
  const std::string aside = to + ".old";
  ::DeleteFileA(aside.c_str());
  if (!::MoveFileA(to.c_str(), aside.c_str())) return Done(FALSE);
  if (!::MoveFileA(from.c_str(), to.c_str())) {
    error = ::GetLastError();
    ::MoveFileA(aside.c_str(), to.c_str());
    return SysResult{false, error, 0};
  }
  ::DeleteFileA(aside.c_str());
  return SysResult{true, 0, 0};
}

SysResult Win32System::MakeDirectory(const std::string& path) {
  return Done(Wide() ? ::CreateDirectoryW(WideFrom932(path).c_str(), nullptr) : ::CreateDirectoryA(path.c_str(), nullptr));
}

std::uint32_t Win32System::FileAttributes(const std::string& path) {
  return Wide() ? ::GetFileAttributesW(WideFrom932(path).c_str()) : ::GetFileAttributesA(path.c_str());
}

namespace {
template <typename Data, typename Next>
void CollectFound(HANDLE h, Data& fd, Next next, std::vector<System::FindEntry>& out) {
  do {
    System::FindEntry e;
    if constexpr (sizeof fd.cFileName[0] == 1) {
      e.name = fd.cFileName;
    } else {
      e.name = To932(fd.cFileName);
    }
    e.attributes = fd.dwFileAttributes;
    e.size = (static_cast<std::uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
    out.push_back(std::move(e));
  } while (next(h, &fd));
  ::FindClose(h);
}
}  // namespace

bool Win32System::FindFiles(const std::string& pattern, std::vector<FindEntry>& out) {
  out.clear();
  WIN32_FIND_DATAW fw;
  WIN32_FIND_DATAA fa;
  HANDLE h = Wide() ? ::FindFirstFileW(WideFrom932(pattern).c_str(), &fw) : ::FindFirstFileA(pattern.c_str(), &fa);
  if (h == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  if (Wide()) {
    CollectFound(h, fw, ::FindNextFileW, out);
  } else {
    CollectFound(h, fa, ::FindNextFileA, out);
  }
  return true;
}

bool Win32System::DosDeviceNames(std::vector<std::string>& names) {
  names.clear();
  std::vector<char> buf(65535);
  // Looked up rather than imported: an NT function that Windows 95 need not export.
  using QueryFn = DWORD(WINAPI*)(LPCSTR, LPSTR, DWORD);
  static const auto query =
      reinterpret_cast<QueryFn>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "QueryDosDeviceA"));
  if (!query) return false;
  DWORD n = query(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  if (n == 0) return false;
  for (DWORD i = 0; i < n && buf[i] != '\0';) {
    std::string name(&buf[i]);
    i += static_cast<DWORD>(name.size()) + 1;
    names.push_back(std::move(name));
  }
  return true;
}

std::uint32_t Win32System::LogicalDrives() { return ::GetLogicalDrives(); }
std::uint32_t Win32System::DriveType(const std::string& root) {
  return Wide() ? ::GetDriveTypeW(WideFrom932(root).c_str()) : ::GetDriveTypeA(root.c_str());
}

bool Win32System::DiskFree(const std::string& root, DiskFreeSpace& out) {
  DWORD spc = 0, bps = 0, fc = 0, tc = 0;
  BOOL ok = Wide() ? ::GetDiskFreeSpaceW(WideFrom932(root).c_str(), &spc, &bps, &fc, &tc)
                   : ::GetDiskFreeSpaceA(root.c_str(), &spc, &bps, &fc, &tc);
  if (!ok) return false;
  out = DiskFreeSpace{spc, bps, fc, tc};
  return true;
}

VersionInfo Win32System::Version() {
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (!::GetVersionExA(&v)) return {};
  return VersionInfo{v.dwMajorVersion, v.dwMinorVersion, v.dwBuildNumber, v.dwPlatformId};
}

std::uint32_t Win32System::TickCount() { return ::GetTickCount(); }
void Win32System::SleepMs(std::uint32_t ms) { ::Sleep(ms); }

std::string Win32System::ModulePath() {
  if (!Wide()) {
    char buf[MAX_PATH * 2];
    DWORD n = ::GetModuleFileNameA(nullptr, buf, static_cast<DWORD>(std::size(buf)));
    return std::string(buf, n);
  }
  wchar_t buf[MAX_PATH * 2];
  DWORD n = ::GetModuleFileNameW(nullptr, buf, static_cast<DWORD>(std::size(buf)));
  return To932(std::wstring(buf, n));
}

std::string Win32System::CurrentDirectory() {
  if (!Wide()) {
    char buf[MAX_PATH * 2];
    DWORD n = ::GetCurrentDirectoryA(static_cast<DWORD>(std::size(buf)), buf);
    return std::string(buf, n);
  }
  wchar_t buf[MAX_PATH * 2];
  DWORD n = ::GetCurrentDirectoryW(static_cast<DWORD>(std::size(buf)), buf);
  return To932(std::wstring(buf, n));
}

bool Win32System::ChangeDirectory(const std::string& path) {
  return (Wide() ? ::SetCurrentDirectoryW(WideFrom932(path).c_str()) : ::SetCurrentDirectoryA(path.c_str())) != FALSE;
}

Handle Win32System::NewEvent(bool manualReset, bool initialState) {
  HANDLE h = ::CreateEventA(nullptr, manualReset, initialState, nullptr);  // unnamed: no text
  return h ? FromH(h) : 0;
}
bool Win32System::SignalEvent(Handle h) { return ::SetEvent(H(h)) != FALSE; }
bool Win32System::ClearEvent(Handle h) { return ::ResetEvent(H(h)) != FALSE; }
std::uint32_t Win32System::WaitEvent(Handle h, std::uint32_t ms) { return ::WaitForSingleObject(H(h), ms); }

Handle Win32System::OpenLibrary(const std::string& name) {
  HMODULE m = Wide() ? ::LoadLibraryW(WideFrom932(name).c_str()) : ::LoadLibraryA(name.c_str());
  return reinterpret_cast<Handle>(m);
}

ProcAddress Win32System::FindExport(Handle lib, const std::string& name) {
  return reinterpret_cast<ProcAddress>(::GetProcAddress(reinterpret_cast<HMODULE>(lib), name.c_str()));
}

bool Win32System::CloseLibrary(Handle lib) { return ::FreeLibrary(reinterpret_cast<HMODULE>(lib)) != FALSE; }

std::uint32_t Win32System::CallExport(ProcAddress proc, CallConv conv, const std::uintptr_t* a, std::size_t n) {
  // Every argument of these libraries is one 32-bit word; the convention decides who pops.
  using U = std::uintptr_t;
  if (conv == CallConv::Stdcall) {
    switch (n) {
      case 0: return reinterpret_cast<DWORD(WINAPI*)()>(proc)();
      case 1: return reinterpret_cast<DWORD(WINAPI*)(U)>(proc)(a[0]);
      case 2: return reinterpret_cast<DWORD(WINAPI*)(U, U)>(proc)(a[0], a[1]);
      case 3: return reinterpret_cast<DWORD(WINAPI*)(U, U, U)>(proc)(a[0], a[1], a[2]);
      case 4: return reinterpret_cast<DWORD(WINAPI*)(U, U, U, U)>(proc)(a[0], a[1], a[2], a[3]);
      case 5: return reinterpret_cast<DWORD(WINAPI*)(U, U, U, U, U)>(proc)(a[0], a[1], a[2], a[3], a[4]);
      case 6: return reinterpret_cast<DWORD(WINAPI*)(U, U, U, U, U, U)>(proc)(a[0], a[1], a[2], a[3], a[4], a[5]);
      default: return 0;
    }
  }
  switch (n) {
    case 0: return reinterpret_cast<DWORD(__cdecl*)()>(proc)();
    case 1: return reinterpret_cast<DWORD(__cdecl*)(U)>(proc)(a[0]);
    case 2: return reinterpret_cast<DWORD(__cdecl*)(U, U)>(proc)(a[0], a[1]);
    default: return 0;
  }
}

OpenResult Win32System::RegOpen(RegRoot root, const std::string& subKey, bool write, bool create,
                                   bool volatileKey) {
  HKEY key = nullptr;
  REGSAM sam = write ? KEY_ALL_ACCESS : KEY_READ;
  LONG rc;
  DWORD options = volatileKey ? REG_OPTION_VOLATILE : REG_OPTION_NON_VOLATILE;
  DWORD disp = 0;
  if (Wide()) {
    std::wstring w = WideFrom932(subKey);
    rc = create ? ::RegCreateKeyExW(RootKey(root), w.c_str(), 0, nullptr, options, sam, nullptr, &key, &disp)
                : ::RegOpenKeyExW(RootKey(root), w.c_str(), 0, sam, &key);
  } else {
    rc = create ? ::RegCreateKeyExA(RootKey(root), subKey.c_str(), 0, nullptr, options, sam, nullptr, &key, &disp)
                : ::RegOpenKeyExA(RootKey(root), subKey.c_str(), 0, sam, &key);
  }
  if (rc != ERROR_SUCCESS) return OpenResult{kInvalidHandle, static_cast<std::uint32_t>(rc)};
  return OpenResult{reinterpret_cast<Handle>(key), 0};
}

namespace {
// A string value as code page 932 bytes with one terminator, however the value was stored.
SysResult FinishString(std::string s, void* buffer, std::uint32_t size) {
  while (!s.empty() && s.back() == '\0') s.pop_back();
  s.push_back('\0');
  if (s.size() > size) return SysResult{false, static_cast<std::uint32_t>(ERROR_MORE_DATA), static_cast<std::uint32_t>(s.size())};
  std::copy(s.begin(), s.end(), static_cast<char*>(buffer));
  return SysResult{true, 0, static_cast<std::uint32_t>(s.size())};
}
}  // namespace

// String values travel as code page 932 bytes above the seam; the NT family keeps them as
// UTF-16 in the registry.
SysResult Win32System::RegQuery(Handle key, const std::string& name, std::uint32_t& type, void* buffer,
                                     std::uint32_t size) {
  HKEY k = reinterpret_cast<HKEY>(key);
  std::wstring wname = Wide() ? WideFrom932(name) : std::wstring();
  DWORD t = 0, need = 0;
  LONG rc = Wide() ? ::RegQueryValueExW(k, wname.c_str(), nullptr, &t, nullptr, &need)
                   : ::RegQueryValueExA(k, name.c_str(), nullptr, &t, nullptr, &need);
  if (rc != ERROR_SUCCESS) return SysResult{false, static_cast<std::uint32_t>(rc), 0};
  type = t;
  if (t == REG_SZ || t == REG_EXPAND_SZ) {
    if (!Wide()) {
      std::string a(need + 1, '\0');
      DWORD got = static_cast<DWORD>(a.size());
      rc = ::RegQueryValueExA(k, name.c_str(), nullptr, &t, reinterpret_cast<BYTE*>(a.data()), &got);
      if (rc != ERROR_SUCCESS) return SysResult{false, static_cast<std::uint32_t>(rc), 0};
      a.resize(got);
      return FinishString(std::move(a), buffer, size);
    }
    std::wstring w(need / sizeof(wchar_t) + 1, L'\0');
    DWORD got = static_cast<DWORD>(w.size() * sizeof(wchar_t));
    rc = ::RegQueryValueExW(k, wname.c_str(), nullptr, &t, reinterpret_cast<BYTE*>(w.data()), &got);
    if (rc != ERROR_SUCCESS) return SysResult{false, static_cast<std::uint32_t>(rc), 0};
    w.resize(got / sizeof(wchar_t));
    while (!w.empty() && w.back() == L'\0') w.pop_back();
    return FinishString(To932(w), buffer, size);
  }
  DWORD got = size;
  rc = Wide() ? ::RegQueryValueExW(k, wname.c_str(), nullptr, &t, static_cast<BYTE*>(buffer), &got)
              : ::RegQueryValueExA(k, name.c_str(), nullptr, &t, static_cast<BYTE*>(buffer), &got);
  if (rc != ERROR_SUCCESS) return SysResult{false, static_cast<std::uint32_t>(rc), got};
  return SysResult{true, 0, got};
}

SysResult Win32System::RegSet(Handle key, const std::string& name, std::uint32_t type, const void* data,
                                   std::uint32_t size) {
  HKEY k = reinterpret_cast<HKEY>(key);
  LONG rc;
  bool text = type == REG_SZ || type == REG_EXPAND_SZ;
  if (!Wide()) {
    std::string s(static_cast<const char*>(data), size);
    if (text) {
      while (!s.empty() && s.back() == '\0') s.pop_back();
      s.push_back('\0');
    }
    rc = ::RegSetValueExA(k, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(s.data()), static_cast<DWORD>(s.size()));
  } else if (text) {
    std::string s(static_cast<const char*>(data), size);
    while (!s.empty() && s.back() == '\0') s.pop_back();
    std::wstring w = WideFrom932(s);
    rc = ::RegSetValueExW(k, WideFrom932(name).c_str(), 0, type, reinterpret_cast<const BYTE*>(w.c_str()),
                          static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t)));
  } else {
    rc = ::RegSetValueExW(k, WideFrom932(name).c_str(), 0, type, static_cast<const BYTE*>(data), size);
  }
  return SysResult{rc == ERROR_SUCCESS, static_cast<std::uint32_t>(rc), rc == ERROR_SUCCESS ? size : 0};
}

bool Win32System::RegClose(Handle key) { return ::RegCloseKey(reinterpret_cast<HKEY>(key)) == ERROR_SUCCESS; }

// The bytes as the registry keeps them: UTF-16 strings on the NT family, bytes of the
// system code page on 95/98.
SysResult Win32System::RegQueryRaw(Handle key, const std::string& name, std::uint32_t& type, void* buffer,
                                   std::uint32_t size) {
  HKEY k = reinterpret_cast<HKEY>(key);
  DWORD t = 0, got = size;
  LONG rc = Wide() ? ::RegQueryValueExW(k, WideFrom932(name).c_str(), nullptr, &t, static_cast<BYTE*>(buffer), &got)
                   : ::RegQueryValueExA(k, name.c_str(), nullptr, &t, static_cast<BYTE*>(buffer), &got);
  if (rc != ERROR_SUCCESS) return SysResult{false, static_cast<std::uint32_t>(rc), got};
  type = t;
  return SysResult{true, 0, got};
}

SysResult Win32System::RegSetRaw(Handle key, const std::string& name, std::uint32_t type, const void* data,
                                 std::uint32_t size) {
  HKEY k = reinterpret_cast<HKEY>(key);
  const BYTE* bytes = static_cast<const BYTE*>(data);
  LONG rc = Wide() ? ::RegSetValueExW(k, WideFrom932(name).c_str(), 0, type, bytes, size)
                   : ::RegSetValueExA(k, name.c_str(), 0, type, bytes, size);
  return SysResult{rc == ERROR_SUCCESS, static_cast<std::uint32_t>(rc), rc == ERROR_SUCCESS ? size : 0};
}

}  // namespace deck
