#pragma once
// While the player runs it is the shell's command for playing an inserted audio CD.
// The previous command is saved when the handler is made and put back when it goes.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/System.h"

namespace deck {

inline constexpr const char* kPlayCommandKey = "AudioCD\\shell\\play\\command";
inline constexpr std::uint32_t kPlayCommandMax = 1024;

class AutoPlayHandler {
 public:
  // programPath: the program's own full file name (code page 932).
  AutoPlayHandler(System& sys, const std::string& programPath);
  ~AutoPlayHandler();
  AutoPlayHandler(const AutoPlayHandler&) = delete;
  AutoPlayHandler& operator=(const AutoPlayHandler&) = delete;

  // The command the player writes: the path in double quotes, a blank and %1.
  static std::string CommandFor(const std::string& programPath);

  bool registered() const { return saved_; }

 private:
  System& sys_;
  Handle key_ = kInvalidHandle;
  std::vector<char> previous_;
  std::uint32_t previousLength_ = 0;  // bytes without the terminator
  std::uint32_t previousType_ = win::kRegSz;
  bool saved_ = false;
};

}  // namespace deck
