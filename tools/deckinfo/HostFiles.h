#pragma once
// The host's own files: the real system's on Windows, natively plain POSIX files. Whatever is not a regular file (a FIFO, a device, a
// folder) is refused when opened, so no command blocks on a pipe or reads a device.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/OutputFile.h"
#include "platform/System.h"

namespace deckinfo {

class HostFiles {
 public:
  // imageFiles: the files the disc being read comes from, which nothing may write over.
  explicit HostFiles(std::vector<std::string> imageFiles = {});
  ~HostFiles();
  deck::Files& files() { return *files_; }

 private:
  std::unique_ptr<deck::Files> real_, files_;
};

// The code the host's file names are in.
deck::NameCode HostNameCode();
// A file operation's error in words ("access denied", "the disk is full").
std::string HostFileError(std::uint32_t error);

// A whole host file of at most limit bytes, read shared with any writer so that looking
// never keeps the player out. Throws CommandError saying what is wrong with it.
std::vector<std::uint8_t> ReadHostFile(const std::string& path, std::uint64_t limit);

// A file written as NAME.part beside the one asked for, which takes NAME's place at
// Commit; without Commit (a failed or stopped command) the part file is removed, so
// nothing is left where the user expects a finished file and an older NAME stays as it
// was. A target that is not a regular file, or one of imageFiles, is refused at once.
class HostOutputFile {
 public:
  HostOutputFile(std::string path, const std::vector<std::string>& imageFiles);  // throws CommandError
  ~HostOutputFile();
  HostOutputFile(const HostOutputFile&) = delete;
  HostOutputFile& operator=(const HostOutputFile&) = delete;

  void Write(const void* data, std::size_t size);  // throws CommandError
  // The whole contents printed through the C library instead of Write.
  void Print(const std::function<void(std::FILE*)>& print);  // throws CommandError
  // Closes the part file, complete; Commit then only renames.
  void Finish();  // throws CommandError
  void Commit();  // throws CommandError
  const std::string& path() const { return path_; }

 private:
  HostFiles files_;
  std::string path_;
  deck::PartFile part_;
  bool finished_ = false;
};

}  // namespace deckinfo
