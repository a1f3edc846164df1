#pragma once
// The player's skin: both frames and every named bitmap of the buttons, indicators,
// displays and position bar, drawn to fit the window layouts.
#include <map>
#include <string>
#include <vector>

#include "tools/artgen/Image.h"

namespace artgen {

// A control's place on its layout's frame.
struct Placement {
  std::string name;  // bitmap name; for buttons the stem without the state digit
  Rect rect;
};

struct Skin {
  std::map<std::string, Image> bitmaps;
  std::vector<Placement> normalButtons, miniButtons;
};

Skin BuildSkin();

// Review sheets: both layouts assembled from the bitmaps, and every button in its states.
Image ComposeNormal(const Skin& s, int buttonState);
Image ComposeNormalNotReady(const Skin& s);  // no disc: disabled keys, unlit labels, inactive title
Image ComposeMini(const Skin& s, int buttonState);
Image ComposeButtonSheet(const Skin& s);

}  // namespace artgen
