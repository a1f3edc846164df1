#include "wavexport/win32/ShellCalls.h"

#include "wavexport/win32/ShellApi.h"

namespace deck::wav {

bool GetShellFileInfo(const std::string& path, DWORD attributes, UINT flags, ShellFileInfo& out) {
  return ByFormOfShell([&](auto api) {
    typename decltype(api)::FileInfo info{};
    const DWORD_PTR r = api.getFileInfo(api.Text(path).c_str(), attributes, &info, sizeof info, flags);
    out.displayName = api.Cp932(info.szDisplayName);
    out.icon = info.iIcon;
    if (flags & SHGFI_SYSICONINDEX) out.list = reinterpret_cast<HIMAGELIST>(r);
    return r != 0;
  });
}

std::string PathFromIdList(LPCITEMIDLIST pidl) {
  return ByFormOfShell([&](auto api) {
    typename decltype(api)::Char buf[MAX_PATH] = {};
    return api.getPathFromIdList(pidl, buf) ? api.Name(buf) : std::string();
  });
}

std::string WindowsFolder() {
  return ByForm([&](auto api) {
    typename decltype(api)::Char buf[MAX_PATH] = {};
    api.getWindowsDirectory(buf, MAX_PATH);
    return api.Name(buf);
  });
}

}  // namespace deck::wav
