#pragma once
// The player's machine: the real one, plus one image drive per cue sheet named in the
// environment variable DECKPLAY_IMAGES (paths separated by ';'). Image drives appear after
// the real CD-ROM drives and play through the sound device: on the NT family under letters
// no real drive uses, on the 95/98 family as one more ASPI host adapter without letters.
// When the variable is empty this is the real system.

#include <memory>
#include <string>
#include <vector>

#include "platform/System.h"

namespace deck::emu {

struct ProductOptions {
  std::vector<std::string> images;  // cue sheet paths (code page 932)
  bool sound = true;                // false: image drives stay silent
};

// The image list as DECKPLAY_IMAGES gives it: split at ';', blanks around each path and
// empty entries dropped.
std::vector<std::string> SplitImageList(const std::string& value);
// Reads DECKPLAY_IMAGES (empty when unset).
std::string ImageListFromEnvironment();

std::unique_ptr<System> MakeProductSystem();
std::unique_ptr<System> MakeProductSystem(const ProductOptions& options);

}  // namespace deck::emu
