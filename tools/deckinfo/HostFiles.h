#pragma once
// The host's own files: the real system on Windows; natively a System that serves plain
// files only (everything else fails). Whatever is not a regular file (a FIFO, a device, a
// folder) is refused when opened, so no command blocks on a pipe or reads a device.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/System.h"

namespace deckinfo {

class HostFiles {
 public:
  HostFiles();
  ~HostFiles();
  deck::System& system() { return *sys_; }

 private:
  std::unique_ptr<deck::System> sys_;
};

// The code the host's file names are in.
deck::NameCode HostNameCode();

// A whole host file of at most limit bytes, read shared with any writer so that looking
// never keeps the player out. Throws CommandError saying what is wrong with it.
std::vector<std::uint8_t> ReadHostFile(const std::string& path, std::uint64_t limit);

// A file written under a temporary name beside the one asked for and renamed to it by
// Commit; without Commit (a failed command) the partial file is removed, so nothing is
// left where the user expects a finished file.
class HostOutputFile {
 public:
  explicit HostOutputFile(std::string path);  // throws CommandError
  ~HostOutputFile();
  HostOutputFile(const HostOutputFile&) = delete;
  HostOutputFile& operator=(const HostOutputFile&) = delete;

  void Write(const void* data, std::size_t size);  // throws CommandError
  void Commit();                                   // throws CommandError
  const std::string& path() const { return path_; }

 private:
  void Discard();
  HostFiles files_;
  std::string path_, temporary_;
  deck::Handle handle_ = deck::kInvalidHandle;
};

}  // namespace deckinfo
