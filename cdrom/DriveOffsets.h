#pragma once
// Read offset corrections of common drive models, by their INQUIRY vendor and product.

#include <cstdint>
#include <optional>
#include <string_view>

namespace deck {

// Samples, as the AccurateRip drive list gives them (+N: read N samples later). Vendor and
// product are matched without regard to case and runs of blanks. None for a model not in
// the table.
std::optional<std::int32_t> KnownReadOffset(std::string_view vendor, std::string_view product);

}  // namespace deck
