#include "platform/win32/Win32System.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/SystemTextForm.h"
#include "platform/win32/TextApi.h"
#include "platform/win32/WaveOut.h"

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

NameCode Win32System::Names() {
  return ByForm(form_, [](auto api) { return api.kNames; });
}

namespace {

// The reserved DOS device names name a device in every folder, with any extension
// ("NUL", "C:\music\con.wav"); "\\.\" names a device outright.
bool IsDeviceName(NameCode code, const std::string& path) {
  if (path.rfind("\\\\.\\", 0) == 0) return true;
  std::size_t nameAt = 0;
  for (std::size_t i = 0; i < path.size(); i += NameCharBytes(code, path, i)) {
    const char c = path[i];
    if (c == '\\' || c == '/' || c == ':') nameAt = i + 1;
  }
  std::string name = path.substr(nameAt, path.find('.', nameAt) - nameAt);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL" || name == "CLOCK$" || name == "CONIN$" ||
      name == "CONOUT$") {
    return true;
  }
  return name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) && name[3] >= '1' &&
         name[3] <= '9';
}

}  // namespace

// A handle without access rights asks nothing of the file's contents: a pipe or a device
// is not waited on, and its type tells a disk file from the rest (Wine reaches the host's
// FIFOs and /dev this way too).
FileFacts Win32System::Examine(const std::string& path) {
  FileFacts f;
  if (IsDeviceName(Names(), path)) {
    f.kind = FileKind::Device;
    return f;
  }
  const DWORD attributes = FileAttributes(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    f.kind = FileKind::Folder;
    return f;
  }
  // Windows 95 refuses FILE_SHARE_DELETE.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | (form_ == TextForm::Wide ? FILE_SHARE_DELETE : 0);
  HANDLE h = ByForm(form_, [&](auto api) {
    return api.createFile(api.Path(path).c_str(), 0, share, nullptr, OPEN_EXISTING, 0, nullptr);
  });
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // Nothing can be there under a name Windows refuses ("a?b.wav") or one too long:
    // creating it fails with the system's own words for that.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
        error == ERROR_FILENAME_EXCED_RANGE) {
      f.kind = attributes == INVALID_FILE_ATTRIBUTES ? FileKind::Missing : FileKind::Other;
    } else {
      // Held open by someone without sharing: a file all the same when its attributes say so.
      f.kind = attributes == INVALID_FILE_ATTRIBUTES ? FileKind::Other : FileKind::Regular;
    }
    return f;
  }
  switch (::GetFileType(h)) {
    case FILE_TYPE_DISK: f.kind = FileKind::Regular; break;
    case FILE_TYPE_CHAR: f.kind = FileKind::Device; break;
    case FILE_TYPE_PIPE: f.kind = FileKind::Pipe; break;
    default: f.kind = FileKind::Other; break;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (f.kind == FileKind::Regular && ::GetFileInformationByHandle(h, &info)) {
    f.identified = true;
    f.volume = info.dwVolumeSerialNumber;
    f.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  }
  ::CloseHandle(h);
  return f;
}

OpenResult Win32System::OpenFile(const std::string& path, std::uint32_t access, std::uint32_t share,
                                   std::uint32_t disposition, std::uint32_t flags) {
  // Windows 95/98/Me refuse FILE_SHARE_DELETE (ERROR_INVALID_PARAMETER) and have no
  // deleting while open to share anyway.
  if (form_ == TextForm::Ansi) share &= ~static_cast<std::uint32_t>(FILE_SHARE_DELETE);
  HANDLE h = ByForm(form_, [&](auto api) {
    return api.createFile(api.Path(path).c_str(), access, share, nullptr, disposition, flags, nullptr);
  });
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
  // NUL, CON or a pipe answer a size of 0: such a thing is no file to read as data.
  ::SetLastError(NO_ERROR);
  if (::GetFileType(H(h)) != FILE_TYPE_DISK) {
    error = ::GetLastError() != NO_ERROR ? ::GetLastError() : ERROR_NOT_SUPPORTED;
    return false;
  }
  DWORD high = 0;
  ::SetLastError(NO_ERROR);
  DWORD low = ::GetFileSize(H(h), &high);
  error = low == INVALID_FILE_SIZE ? ::GetLastError() : NO_ERROR;
  if (error != NO_ERROR) return false;
  size = (static_cast<std::uint64_t>(high) << 32) | low;
  return true;
}

SysResult Win32System::RemoveFile(const std::string& path) {
  return Done(ByForm(form_, [&](auto api) { return api.deleteFile(api.Path(path).c_str()); }));
}

SysResult Win32System::RenameFile(const std::string& from, const std::string& to, bool replace) {
  return Done(
      ByForm(form_, [&](auto api) { return api.moveFile(api.Path(from).c_str(), api.Path(to).c_str(), replace); }));
}

SysResult Win32System::MakeDirectory(const std::string& path) {
  return Done(ByForm(form_, [&](auto api) { return api.createDirectory(api.Path(path).c_str(), nullptr); }));
}

std::uint32_t Win32System::FileAttributes(const std::string& path) {
  return ByForm(form_, [&](auto api) { return api.getFileAttributes(api.Path(path).c_str()); });
}

bool Win32System::FindFiles(const std::string& pattern, std::vector<FindEntry>& out) {
  out.clear();
  return ByForm(form_, [&](auto api) {
    typename decltype(api)::FindData fd;
    HANDLE h = api.findFirstFile(api.Path(pattern).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
      out.push_back(FindEntry{api.Name(fd.cFileName), fd.dwFileAttributes,
                              (static_cast<std::uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow});
    } while (api.findNextFile(h, &fd));
    ::FindClose(h);
    return true;
  });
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
  return ByForm(form_, [&](auto api) { return api.getDriveType(api.Path(root).c_str()); });
}

bool Win32System::DiskFree(const std::string& root, DiskFreeSpace& out) {
  DWORD spc = 0, bps = 0, fc = 0, tc = 0;
  BOOL ok = ByForm(form_, [&](auto api) { return api.getDiskFreeSpace(api.Path(root).c_str(), &spc, &bps, &fc, &tc); });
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
  return ByForm(form_, [&](auto api) {
    typename decltype(api)::Char buf[MAX_PATH * 2];
    const DWORD n = api.getModuleFileName(nullptr, buf, static_cast<DWORD>(std::size(buf)));
    return api.Name(typename decltype(api)::String(buf, n).c_str());
  });
}

std::string Win32System::CurrentDirectory() {
  return ByForm(form_, [&](auto api) {
    typename decltype(api)::Char buf[MAX_PATH * 2];
    const DWORD n = api.getCurrentDirectory(static_cast<DWORD>(std::size(buf)), buf);
    return api.Name(typename decltype(api)::String(buf, std::min<DWORD>(n, std::size(buf) - 1)).c_str());
  });
}

bool Win32System::ChangeDirectory(const std::string& path) {
  return ByForm(form_, [&](auto api) { return api.setCurrentDirectory(api.Path(path).c_str()); }) != FALSE;
}

Handle Win32System::NewEvent(bool manualReset, bool initialState) {
  HANDLE h = ::CreateEventA(nullptr, manualReset, initialState, nullptr);  // unnamed: no text
  return h ? FromH(h) : 0;
}
bool Win32System::SignalEvent(Handle h) { return ::SetEvent(H(h)) != FALSE; }
bool Win32System::ClearEvent(Handle h) { return ::ResetEvent(H(h)) != FALSE; }
std::uint32_t Win32System::WaitEvent(Handle h, std::uint32_t ms) { return ::WaitForSingleObject(H(h), ms); }

Handle Win32System::OpenLibrary(const std::string& name) {
  HMODULE m = ByForm(form_, [&](auto api) { return api.loadLibrary(api.Path(name).c_str()); });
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
  DWORD options = volatileKey ? REG_OPTION_VOLATILE : REG_OPTION_NON_VOLATILE;
  DWORD disp = 0;
  const LONG rc = ByForm(form_, [&](auto api) {
    const auto name = api.Text(subKey);
    return create ? api.regCreateKeyEx(RootKey(root), name.c_str(), 0, nullptr, options, sam, nullptr, &key, &disp)
                  : api.regOpenKeyEx(RootKey(root), name.c_str(), 0, sam, &key);
  });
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


// A value in the form's own text: a string as the registry keeps it (UTF-16 on the NT
// family), anything else as its bytes, read into bytes (at most size of them).
template <typename Api>
SysResult QueryValue(Api api, HKEY k, const std::string& name, std::uint32_t& type, typename Api::String& text,
                     void* bytes, std::uint32_t size) {
  using Char = typename Api::Char;
  const auto valueName = api.Text(name);
  DWORD t = 0, need = 0;
  LONG rc = api.regQueryValueEx(k, valueName.c_str(), nullptr, &t, nullptr, &need);
  if (rc != ERROR_SUCCESS) return SysResult{false, static_cast<std::uint32_t>(rc), 0};
  type = t;
  if (t != REG_SZ && t != REG_EXPAND_SZ) {
    DWORD got = size;
    rc = api.regQueryValueEx(k, valueName.c_str(), nullptr, &t, static_cast<BYTE*>(bytes), &got);
    return SysResult{rc == ERROR_SUCCESS, static_cast<std::uint32_t>(rc), got};
  }
  text.assign(need / sizeof(Char) + 1, Char{});
  DWORD got = static_cast<DWORD>(text.size() * sizeof(Char));
  rc = api.regQueryValueEx(k, valueName.c_str(), nullptr, &t, reinterpret_cast<BYTE*>(text.data()), &got);
  if (rc != ERROR_SUCCESS) return SysResult{false, static_cast<std::uint32_t>(rc), 0};
  text.resize(got / sizeof(Char));
  return SysResult{true, 0, got};
}

bool IsStringType(std::uint32_t type) { return type == REG_SZ || type == REG_EXPAND_SZ; }
}  // namespace

// String values travel as code page 932 bytes above the seam; the NT family keeps them as
// UTF-16 in the registry.
SysResult Win32System::RegQuery(Handle key, const std::string& name, std::uint32_t& type, void* buffer,
                                     std::uint32_t size) {
  return ByForm(form_, [&](auto api) {
    typename decltype(api)::String text;
    const SysResult r = QueryValue(api, reinterpret_cast<HKEY>(key), name, type, text, buffer, size);
    if (!r || !IsStringType(type)) return r;
    return FinishString(api.Cp932(text.c_str()), buffer, size);
  });
}

// A name kept by an older version as bytes rather than a string was code page 932.
SysResult Win32System::RegQueryName(Handle key, const std::string& name, std::string& value, std::uint32_t limit) {
  return ByForm(form_, [&](auto api) {
    typename decltype(api)::String text;
    std::string bytes(limit, '\0');
    std::uint32_t type = 0;
    SysResult r = QueryValue(api, reinterpret_cast<HKEY>(key), name, type, text, bytes.data(), limit);
    if (!r) return r;
    if (!IsStringType(type)) text = api.Text(bytes.substr(0, bytes.find('\0')));
    text.resize(std::char_traits<typename decltype(api)::Char>::length(text.c_str()));
    if (text.size() + 1 > limit) return SysResult{false, static_cast<std::uint32_t>(ERROR_MORE_DATA), r.bytes};
    value = api.Name(text.c_str());
    return r;
  });
}

SysResult Win32System::RegSetName(Handle key, const std::string& name, const std::string& value) {
  const LONG rc = ByForm(form_, [&](auto api) {
    using Char = typename decltype(api)::Char;
    const auto text = api.Path(value.substr(0, value.find('\0')));
    return api.regSetValueEx(reinterpret_cast<HKEY>(key), api.Text(name).c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>((text.size() + 1) * sizeof(Char)));
  });
  return SysResult{rc == ERROR_SUCCESS, static_cast<std::uint32_t>(rc), 0};
}

SysResult Win32System::RegSet(Handle key, const std::string& name, std::uint32_t type, const void* data,
                                   std::uint32_t size) {
  HKEY k = reinterpret_cast<HKEY>(key);
  const bool text = type == REG_SZ || type == REG_EXPAND_SZ;
  const LONG rc = ByForm(form_, [&](auto api) {
    using Char = typename decltype(api)::Char;
    if (!text) return api.regSetValueEx(k, api.Text(name).c_str(), 0, type, static_cast<const BYTE*>(data), size);
    const std::string bytes(static_cast<const char*>(data), size);
    const auto value = api.Text(bytes.substr(0, bytes.find('\0')));
    return api.regSetValueEx(k, api.Text(name).c_str(), 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(Char)));
  });
  return SysResult{rc == ERROR_SUCCESS, static_cast<std::uint32_t>(rc), rc == ERROR_SUCCESS ? size : 0};
}

bool Win32System::RegClose(Handle key) { return ::RegCloseKey(reinterpret_cast<HKEY>(key)) == ERROR_SUCCESS; }

// The bytes as the registry keeps them: UTF-16 strings on the NT family, bytes of the
// system code page on 95/98.
SysResult Win32System::RegQueryRaw(Handle key, const std::string& name, std::uint32_t& type, void* buffer,
                                   std::uint32_t size) {
  HKEY k = reinterpret_cast<HKEY>(key);
  DWORD t = 0, got = size;
  const LONG rc = ByForm(form_, [&](auto api) {
    return api.regQueryValueEx(k, api.Text(name).c_str(), nullptr, &t, static_cast<BYTE*>(buffer), &got);
  });
  if (rc != ERROR_SUCCESS) return SysResult{false, static_cast<std::uint32_t>(rc), got};
  type = t;
  return SysResult{true, 0, got};
}

SysResult Win32System::RegSetRaw(Handle key, const std::string& name, std::uint32_t type, const void* data,
                                 std::uint32_t size) {
  HKEY k = reinterpret_cast<HKEY>(key);
  const BYTE* bytes = static_cast<const BYTE*>(data);
  const LONG rc = ByForm(form_, [&](auto api) { return api.regSetValueEx(k, api.Text(name).c_str(), 0, type, bytes, size); });
  return SysResult{rc == ERROR_SUCCESS, static_cast<std::uint32_t>(rc), rc == ERROR_SUCCESS ? size : 0};
}

std::unique_ptr<PcmDevice> Win32System::OpenPcm(ThreadEvent& played) { return OpenWaveOut(played); }

}  // namespace deck
