#pragma once
// The text the CD-TEXT viewer shows for the album or a track: each field the block gives,
// with its label, one per line, in the block's own character code.

#include <array>
#include <string>

#include "discinfo/DiscInfo.h"

namespace deck {

// Labels of title, performer, songwriter, composer, arranger and message, each a code
// page 932 format with one "%s" for the field.
using CdTextLabels = std::array<std::string, 6>;

// Fields that are empty are left out; each line ends with CR LF.
std::u16string CdTextFieldsText(const DiscInfo& disc, int block, const CdTextFields& fields,
                                const CdTextLabels& labels);

}  // namespace deck
