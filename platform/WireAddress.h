#pragma once
// Request blocks of the 32-bit platform carry buffer addresses in 4-byte fields. On the
// 32-bit program an address is its own wire value. Where pointers are wider (the native
// build running over the emulated machine) the address is entered in a small process-wide
// table and the field carries a tagged index that the emulation turns back into the pointer.

#include <cstdint>

namespace deck {

std::uint32_t ToWireAddress(void* p);
void* FromWireAddress(std::uint32_t wire);

}  // namespace deck
