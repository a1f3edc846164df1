#pragma once
// Helpers shared by the parser fuzz targets: every parser sees a buffer of exactly the
// bytes "returned", so a read past them is caught by the address sanitizer.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace deck::fuzz {

// Splits the input: the first byte picks how much of the rest the transport "returned".
struct Split {
  std::vector<std::uint8_t> bytes;
  explicit Split(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    std::size_t rest = size - 1;
    std::size_t returned = data[0] == 0xFF ? rest : rest * data[0] / 255;
    bytes.assign(data + 1, data + 1 + returned);
  }
  std::span<const std::uint8_t> span() const { return bytes; }
};

}  // namespace deck::fuzz
