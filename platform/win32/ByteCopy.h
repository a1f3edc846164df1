#pragma once
// Byte copies for a program that puts them in place of the runtime's memcpy and memmove
// (deckinfo): those cost some fifty cycles a call whatever the length, which a program
// appending many short pieces to strings pays on every piece.

#include <cstddef>
#include <cstdint>

namespace deck {

// Forwards: below 64 bytes by words and then bytes, above by the processor's string moves
// (which take some thirty cycles to start). The empty asm keeps the compiler from turning
// the loops back into calls of memcpy.
inline void* CopyBytes(void* to, const void* from, std::size_t n) {
  auto* d = static_cast<unsigned char*>(to);
  const auto* s = static_cast<const unsigned char*>(from);
  if (n < 64) {
    for (; n >= 4; n -= 4) {
      std::uint32_t word;
      __builtin_memcpy(&word, s, 4);
      __builtin_memcpy(d, &word, 4);
      d += 4;
      s += 4;
      asm volatile("" : "+r"(d), "+r"(s));
    }
    for (; n != 0; --n) {
      *d++ = *s++;
      asm volatile("" : "+r"(d), "+r"(s));
    }
    return to;
  }
  std::size_t words = n / 4, rest = n % 4;
  asm volatile("rep movsl" : "+D"(d), "+S"(s), "+c"(words) : : "memory");
  asm volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(rest) : : "memory");
  return to;
}

// As CopyBytes where the destination does not start inside the source; otherwise from the
// end down, a byte at a time (a string's insert, rare and short).
inline void* MoveBytes(void* to, const void* from, std::size_t n) {
  auto* d = static_cast<unsigned char*>(to);
  const auto* s = static_cast<const unsigned char*>(from);
  if (d <= s || d >= s + n) return CopyBytes(to, from, n);
  d += n;
  s += n;
  for (; n != 0; --n) {
    *--d = *--s;
    asm volatile("" : "+r"(d), "+r"(s));
  }
  return to;
}

}  // namespace deck
