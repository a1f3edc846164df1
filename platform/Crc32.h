#pragma once
// CRC-32 with zlib's polynomial and conditioning (the zip and PNG CRC): the "copy CRC"
// of a rip and the check of the title database's undo journal.

#include <cstddef>
#include <cstdint>

namespace deck {

class Crc32 {
 public:
  void Update(const std::uint8_t* data, std::size_t size);
  std::uint32_t Value() const { return ~state_; }

 private:
  std::uint32_t state_ = 0xFFFFFFFFu;
};

std::uint32_t Crc32Of(const void* data, std::size_t size);

}  // namespace deck
