#pragma once
// The machine deckinfo looks at: the real one on Windows (with an image drive added for
// --image), or the emulated machine natively, where only an image drive exists.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cdrom/CdTypes.h"
#include "platform/Roles.h"

namespace deckinfo {

class ToolSystem {
 public:
  virtual ~ToolSystem() = default;
  virtual deck::System& system() = 0;
  // The host files the image drives read their discs from.
  virtual std::vector<std::string> ImageFiles() { return system().ImageFiles(); }
};

// Throws CommandError when the image cannot be loaded or there is no machine to look at.
std::unique_ptr<ToolSystem> MakeToolSystem(const std::string& image);

// The player's drive list: discovery, the CD-ROM classes, one device per letter.
std::vector<deck::CdDevice> ListCdDevices(deck::Roles<deck::Files, deck::Devices, deck::Process, deck::Events, deck::Libraries> sys);

// Opens a host file for writing; the name is code page 932 bytes like every other string.
std::FILE* CreateHostFile(const std::string& path);

int Run(const std::vector<std::string>& args);

// While one lives, Ctrl-C, SIGTERM and SIGHUP (on Windows the console's close, log-off
// and shut-down events) ask the command to stop instead of killing it, so that it removes
// what it has half written; a second one ends the program at once. Stopping() is the
// flag, in the form the reading worker tests.
class StopOnSignals {
 public:
  StopOnSignals();
  ~StopOnSignals();
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;
  std::atomic<std::int32_t>& flag();
  bool Stopping() { return flag() != 0; }
};

}  // namespace deckinfo
