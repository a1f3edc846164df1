#pragma once
// The host's own files for loading an image: the real system on Windows; natively a
// System that serves only reading files (everything else fails).

#include <memory>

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

}  // namespace deckinfo
