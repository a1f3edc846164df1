#pragma once
// A folder of the test's own under the temporary folder, named (given in UTF-8) in the code
// of the system's file names with the process id appended; emptied and removed at the end.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/Text.h"
#include "platform/win32/Win32System.h"

namespace deck::test {

// A name given in UTF-8, in the code of the files' names.
inline std::string Named(Files& files, const std::string& utf8) {
  std::string name;
  NameFromUtf8(files.Names(), utf8, name);
  return name;
}

class TempFolder {
 public:
  TempFolder(Win32System& sys, const std::string& utf8) : sys_(sys) {
    wchar_t tmp[MAX_PATH];
    std::string name;
    if (::GetTempPathW(MAX_PATH, tmp) == 0 || !NameFromUtf8(sys.Names(), Utf8FromWide(tmp) + utf8, name)) return;
    path_ = name + std::to_string(::GetCurrentProcessId());
    sys_.MakeDirectory(path_);
  }
  ~TempFolder() {
    std::vector<System::FindEntry> entries;
    sys_.FindFiles(path_ + "\\*", entries);
    for (const auto& e : entries)
      if (!(e.attributes & win::kFileAttributeDirectory)) sys_.RemoveFile(path_ + "\\" + e.name);
    ::RemoveDirectoryW(WideFromName(sys_.Names(), path_).c_str());
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool ok() { return !path_.empty() && (sys_.FileAttributes(path_) & win::kFileAttributeDirectory) != 0; }
  const std::string& path() const { return path_; }

 private:
  Win32System& sys_;
  std::string path_;
};

}  // namespace deck::test
