#include "wavexport/win32/ShellCalls.h"

#include "platform/win32/SystemTextForm.h"
#include "platform/win32/Text.h"

namespace deck::wav {

namespace {

template <typename Fn>
Fn WideEntry(const wchar_t* library, const char* name) {
  HMODULE m = ::GetModuleHandleW(library);
  return m ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(m, name))) : nullptr;
}

}  // namespace

bool GetShellFileInfo(const std::string& path, DWORD attributes, UINT flags, ShellFileInfo& out) {
  using WideFn = DWORD_PTR(WINAPI*)(LPCWSTR, DWORD, SHFILEINFOW*, UINT, UINT);
  DWORD_PTR r = 0;
  if (SystemIsWide()) {
    auto fn = WideEntry<WideFn>(L"shell32.dll", "SHGetFileInfoW");
    if (!fn) return false;
    SHFILEINFOW info{};
    r = fn(WideFrom932(path).c_str(), attributes, &info, sizeof info, flags);
    out.displayName = To932(info.szDisplayName);
    out.icon = info.iIcon;
  } else {
    SHFILEINFOA info{};
    r = ::SHGetFileInfoA(path.c_str(), attributes, &info, sizeof info, flags);
    out.displayName = info.szDisplayName;
    out.icon = info.iIcon;
  }
  if (flags & SHGFI_SYSICONINDEX) out.list = reinterpret_cast<HIMAGELIST>(r);
  return r != 0;
}

std::string PathFromIdList(LPCITEMIDLIST pidl) {
  using WideFn = BOOL(WINAPI*)(LPCITEMIDLIST, LPWSTR);
  if (SystemIsWide()) {
    auto fn = WideEntry<WideFn>(L"shell32.dll", "SHGetPathFromIDListW");
    wchar_t buf[MAX_PATH] = {};
    return fn && fn(pidl, buf) ? To932(buf) : std::string();
  }
  char buf[MAX_PATH] = {};
  return ::SHGetPathFromIDListA(pidl, buf) ? std::string(buf) : std::string();
}

std::string WindowsFolder() {
  if (SystemIsWide()) {
    wchar_t buf[MAX_PATH] = {};
    ::GetWindowsDirectoryW(buf, MAX_PATH);
    return To932(buf);
  }
  char buf[MAX_PATH] = {};
  ::GetWindowsDirectoryA(buf, MAX_PATH);
  return buf;
}

std::string SystemErrorText(DWORD error) {
  constexpr DWORD kFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  if (SystemIsWide()) {
    wchar_t buf[1024] = {};
    ::FormatMessageW(kFlags, nullptr, error, 0, buf, 1024, nullptr);
    return To932(buf);
  }
  char buf[1024] = {};
  ::FormatMessageA(kFlags, nullptr, error, 0, buf, sizeof buf, nullptr);
  return buf;
}

}  // namespace deck::wav
