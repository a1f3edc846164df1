// Reads a program's version resource through the system's version API, as the file
// properties page does, and prints what it finds, one "key=value" line each (UTF-8):
//   fixed=FILE VERSION NUMBERS product=PRODUCT VERSION NUMBERS
//   translation=LANG:CODEPAGE ...        in the order the resource lists them
//   BLOCK/NAME=TEXT                      every named value of every listed block
//   ansi/BLOCK/NAME=TEXT                 the same values through VerQueryValueA
// Usage: VersionReader PROGRAM.exe (exit 1 when the resource cannot be read)
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const kNames[] = {"CompanyName",  "FileDescription",  "FileVersion", "InternalName",
                              "LegalCopyright", "OriginalFilename", "ProductName", "ProductVersion"};

std::string Utf8(const wchar_t* w) {
  int n = ::WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  return s;
}

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: VersionReader PROGRAM.exe\n", stderr);
    return 2;
  }
  DWORD handle = 0;
  DWORD size = ::GetFileVersionInfoSizeA(argv[1], &handle);
  std::vector<char> data(size);
  if (!size || !::GetFileVersionInfoA(argv[1], 0, size, data.data())) {
    std::printf("error=no version resource (%lu)\n", ::GetLastError());
    return 1;
  }
  void* p = nullptr;
  UINT len = 0;
  if (::VerQueryValueW(data.data(), L"\\", &p, &len) && len >= sizeof(VS_FIXEDFILEINFO)) {
    auto* f = static_cast<VS_FIXEDFILEINFO*>(p);
    std::printf("fixed=%lu.%lu.%lu.%lu product=%lu.%lu.%lu.%lu signature=%08lX\n", HIWORD(f->dwFileVersionMS),
                LOWORD(f->dwFileVersionMS), HIWORD(f->dwFileVersionLS), LOWORD(f->dwFileVersionLS),
                HIWORD(f->dwProductVersionMS), LOWORD(f->dwProductVersionMS), HIWORD(f->dwProductVersionLS),
                LOWORD(f->dwProductVersionLS), f->dwSignature);
  }
  std::vector<std::string> blocks;
  if (::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &p, &len)) {
    const WORD* t = static_cast<const WORD*>(p);
    std::printf("translation=");
    for (UINT i = 0; i + 1 < len / sizeof(WORD); i += 2) {
      char block[16];
      std::snprintf(block, sizeof block, "%04X%04X", t[i], t[i + 1]);
      blocks.push_back(block);
      std::printf("%s%04X:%04X", i ? " " : "", t[i], t[i + 1]);
    }
    std::printf("\n");
  }
  for (const std::string& b : blocks) {
    for (const char* name : kNames) {
      std::wstring path = L"\\StringFileInfo\\" + Wide(b) + L"\\" + Wide(name);
      if (::VerQueryValueW(data.data(), path.c_str(), &p, &len))
        std::printf("%s/%s=%s\n", b.c_str(), name, Utf8(static_cast<const wchar_t*>(p)).c_str());
      std::string ansiPath = "\\StringFileInfo\\" + b + "\\" + name;
      if (::VerQueryValueA(data.data(), ansiPath.c_str(), &p, &len))
        std::printf("ansi/%s/%s=%s\n", b.c_str(), name, static_cast<const char*>(p));
    }
  }
  return 0;
}
