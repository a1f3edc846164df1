#pragma once
// While the player runs it is the shell's command for playing an inserted audio CD.
// The previous command is saved when the handler is made and put back when it goes.
// A copy of it waits in the player's settings key meanwhile, so that a start after a
// crash, which finds the player's own command in place, can still put the user's back.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/System.h"

namespace deck {

inline constexpr const char* kPlayCommandKey = "AudioCD\\shell\\play\\command";
inline constexpr std::uint32_t kPlayCommandMax = 1024;  // characters
// Under the settings key: the command to put back while the player runs; empty after a
// clean end.
inline constexpr const char* kKeptPlayCommand = "PrevPlayCommand";

class AutoPlayHandler {
 public:
  // programPath: the program's own full file name, in the code of the machine's file names.
  AutoPlayHandler(Registry& registry, const std::string& programPath);
  ~AutoPlayHandler();
  AutoPlayHandler(const AutoPlayHandler&) = delete;
  AutoPlayHandler& operator=(const AutoPlayHandler&) = delete;

  // The command the player writes: the path in double quotes, a blank and %1.
  static std::string CommandFor(const std::string& programPath);

  bool registered() const { return saved_; }

 private:
  bool FoundIsOwn(const std::string& own);
  void TakeKept();
  bool Keep(std::uint32_t type, const void* data, std::uint32_t size);

  Registry& registry_;
  Handle key_ = kInvalidHandle;
  // The previous command's bytes as the registry holds them (terminator included), so
  // characters outside code page 932 come back unharmed.
  std::vector<char> previous_;
  std::uint32_t previousLength_ = 0;
  std::uint32_t previousType_ = win::kRegSz;
  bool saved_ = false;
};

}  // namespace deck
