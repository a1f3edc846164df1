#include <string>
#include <vector>

#include "tools/deckinfo/ToolSystem.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/SystemTextForm.h"
#include "platform/win32/Text.h"

int main(int argc, char** argv) {
  // Windows 95/98 hand over the arguments in their own code page; on the NT family they are
  // taken from the wide command line and turned into code page 932 bytes.
  // CommandLineToArgvW is looked up rather than imported: deckinfo then loads whatever the
  // shell of the machine exports.
  using ToArgv = LPWSTR*(WINAPI*)(LPCWSTR, int*);
  HMODULE shell = deck::SystemIsWide() ? ::LoadLibraryA("shell32.dll") : nullptr;
  auto toArgv = shell ? reinterpret_cast<ToArgv>(::GetProcAddress(shell, "CommandLineToArgvW")) : nullptr;
  if (!toArgv) return deckinfo::Run(std::vector<std::string>(argv + 1, argv + argc));
  int wargc = 0;
  wchar_t** wargv = toArgv(GetCommandLineW(), &wargc);
  std::vector<std::string> args;
  for (int i = 1; wargv && i < wargc; ++i) args.push_back(deck::To932(wargv[i]));
  if (wargv) LocalFree(wargv);
  return deckinfo::Run(args);
}

std::FILE* deckinfo::CreateHostFile(const std::string& path) {
  if (!deck::SystemIsWide()) return std::fopen(path.c_str(), "wb");
  return _wfopen(deck::WideFrom932(path).c_str(), L"wb");
}
#else
int main(int argc, char** argv) { return deckinfo::Run(std::vector<std::string>(argv + 1, argv + argc)); }

std::FILE* deckinfo::CreateHostFile(const std::string& path) { return std::fopen(path.c_str(), "wb"); }
#endif
