#pragma once
// Program and list icons (drawn at each size) and the two hand cursors.
#include <vector>

#include "tools/artgen/Image.h"

namespace artgen {

std::vector<Image> AppIcon();         // 128: the player
std::vector<Image> AudioTrackIcon();  // 131: an audio track row
std::vector<Image> DataTrackIcon();   // 132: a data track row
std::vector<Image> CheckIcon(bool ticked);  // 133 empty, 134 ticked check box

Image PointingHand();  // 129, hot spot (8, 0)
Image GrabbingHand();  // 130, hot spot (8, 0)

}  // namespace artgen
