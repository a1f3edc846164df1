#include <cstdio>
#include <string>
#include <vector>

#include "tools/deckinfo/ToolSystem.h"

#ifdef _WIN32
#include <io.h>
#define DECK_ISATTY(f) _isatty(_fileno(f))
#else
#include <unistd.h>
#define DECK_ISATTY(f) isatty(fileno(f))
#endif

namespace {

// A listing of 50,000 discs is 300,000 lines: written one system call a line (the Windows
// runtime's default, and through Wine each is a server round trip) it takes longer than
// the work. Into a file or a pipe the output goes in large pieces, flushed at exit and
// before anything is written to the error stream; a terminal gets it line by line.
void BufferStandardOutput() {
  static char buffer[1 << 16];
  if (!DECK_ISATTY(stdout)) {
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  } else {
#ifndef _WIN32
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
#endif
  }
}

}  // namespace

#ifdef _WIN32
#include <windows.h>

#include <cstdarg>

// The C++ library's printf family goes through the runtime's own formatter, which writes
// every call straight to the file past the stream's buffer: one system call (and under
// Wine a server round trip) per line. Formatted into memory and handed to fwrite, the
// output takes the stream's buffer like any other write.
extern "C" int __cdecl __mingw_vfprintf(FILE* f, const char* format, va_list args) {
  char small[1024];
  va_list again;
  va_copy(again, args);
  const int n = __mingw_vsnprintf(small, sizeof small, format, args);
  int written = n;
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
    if (std::fwrite(small, 1, n, f) != static_cast<std::size_t>(n)) written = -1;
  } else if (n >= 0) {
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    __mingw_vsnprintf(big.data(), big.size(), format, again);
    if (std::fwrite(big.data(), 1, n, f) != static_cast<std::size_t>(n)) written = -1;
  }
  va_end(again);
  return written;
}

#include "platform/win32/ByteCopy.h"

// The runtime's memcpy and memmove cost some fifty cycles a call however few the bytes
// (Wine's go through two more functions and align byte by byte), and the C++ library's
// strings call them for every piece they append: a sixth of a long listing. The tool's
// own copies, the C++ library's included, take these.
extern "C" void* __cdecl memcpy(void* to, const void* from, std::size_t n) { return deck::CopyBytes(to, from, n); }
extern "C" void* __cdecl memmove(void* to, const void* from, std::size_t n) { return deck::MoveBytes(to, from, n); }

#include "platform/win32/TextApi.h"

namespace {

// Windows 95/98 hand over the arguments in their own code page.
std::vector<std::string> Arguments(deck::AnsiApi, int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

// On the NT family they are taken from the wide command line, in the code of the system's
// file names (UTF-8), so a path of any character reaches its file. The C runtime splits it
// by the same rules as the narrow one main is given; shell32's splitter would load shell32
// and with it user32 and gdi32, a good part of the tool's start under Wine.
std::vector<std::string> Arguments(deck::WideApi, int argc, char** argv) {
  struct StartupInfo {
    int newMode;
  };
  using GetMainArgs = int(__cdecl*)(int*, wchar_t***, wchar_t***, int, StartupInfo*);
  const auto getArgs = deck::SystemEntry<GetMainArgs>("msvcrt.dll", "__wgetmainargs");
  int wargc = 0;
  wchar_t** wargv = nullptr;
  wchar_t** wenv = nullptr;
  StartupInfo startup{0};
  if (!getArgs || getArgs(&wargc, &wargv, &wenv, 0, &startup) < 0 || !wargv) return Arguments(deck::AnsiApi{}, argc, argv);
  std::vector<std::string> args;
  for (int i = 1; i < wargc; ++i) args.push_back(deck::WideApi::Name(wargv[i]));
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  BufferStandardOutput();
  return deckinfo::Run(deck::ByForm([&](auto api) { return Arguments(api, argc, argv); }));
}

std::FILE* deckinfo::CreateHostFile(const std::string& path) {
  return deck::ByForm([&](auto api) { return api.openStream(api.Path(path).c_str(), api.Text(std::string("wb")).c_str()); });
}
#else
int main(int argc, char** argv) {
  BufferStandardOutput();
  return deckinfo::Run(std::vector<std::string>(argv + 1, argv + argc));
}

std::FILE* deckinfo::CreateHostFile(const std::string& path) { return std::fopen(path.c_str(), "wb"); }
#endif
