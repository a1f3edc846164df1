#pragma once
// The machine deckinfo looks at: the real one on Windows (with an image drive added for
// --image), or the emulated machine natively, where only an image drive exists.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cdrom/CdTypes.h"
#include "platform/System.h"

namespace deckinfo {

class ToolSystem {
 public:
  virtual ~ToolSystem() = default;
  virtual deck::System& system() = 0;
};

// Throws CommandError when the image cannot be loaded or there is no machine to look at.
std::unique_ptr<ToolSystem> MakeToolSystem(const std::string& image);

// The player's drive list: discovery, the CD-ROM classes, one device per letter.
std::vector<deck::CdDevice> ListCdDevices(deck::System& sys);

// Opens a host file for writing; the name is code page 932 bytes like every other string.
std::FILE* CreateHostFile(const std::string& path);

int Run(const std::vector<std::string>& args);

}  // namespace deckinfo
