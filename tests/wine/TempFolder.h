#pragma once
// A folder of the test's own under the temporary folder, named in code page 932 with the
// process id appended; emptied and removed at the end.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/Text.h"
#include "platform/win32/Win32System.h"

namespace deck::test {

class TempFolder {
 public:
  TempFolder(Win32System& sys, const std::string& name932) : sys_(sys) {
    wchar_t tmp[MAX_PATH];
    if (::GetTempPathW(MAX_PATH, tmp) == 0) return;
    path_ = To932(tmp) + name932 + std::to_string(::GetCurrentProcessId());
    sys_.MakeDirectory(path_);
  }
  ~TempFolder() {
    std::vector<System::FindEntry> entries;
    sys_.FindFiles(path_ + "\\*", entries);
    for (const auto& e : entries)
      if (!(e.attributes & win::kFileAttributeDirectory)) sys_.RemoveFile(path_ + "\\" + e.name);
    ::RemoveDirectoryW(WideFrom932(path_).c_str());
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
