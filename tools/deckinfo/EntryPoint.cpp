#include <string>
#include <vector>

#include "tools/deckinfo/ToolSystem.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include "platform/win32/Text.h"

int main() {
  // The arguments as the wide command line has them, turned into code page 932 bytes.
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 1; argv && i < argc; ++i) args.push_back(deck::To932(argv[i]));
  if (argv) LocalFree(argv);
  return deckinfo::Run(args);
}

std::FILE* deckinfo::CreateHostFile(const std::string& path) {
  return _wfopen(deck::WideFrom932(path).c_str(), L"wb");
}
#else
int main(int argc, char** argv) { return deckinfo::Run(std::vector<std::string>(argv + 1, argv + argc)); }

std::FILE* deckinfo::CreateHostFile(const std::string& path) { return std::fopen(path.c_str(), "wb"); }
#endif
