#pragma once
#include <string>

#include "wavexport/win32/DestinationDialog.h"

namespace ripwine {

// Names and icons for the emulated drives, whose letters the host's shell does not know.
class FakeShell : public deck::wav::ShellServices {
 public:
  bool DriveInfo(char letter, std::string& name, int& icon) override {
    name = std::string("Disk (") + letter + ":)";
    icon = FolderIcon(false);
    return true;
  }
  std::string DocumentsFolder() override { return "C:\\My Documents"; }
  std::string SystemFolder() override { return "C:\\WINDOWS"; }
};

}  // namespace ripwine
