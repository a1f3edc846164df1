// deckinfo's own memcpy and memmove: every length around the word and string-move
// thresholds, at every alignment, and overlaps both ways, against the runtime's.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win32/ByteCopy.h"

namespace deck {
namespace {

constexpr std::size_t kLengths[] = {0, 1, 3, 4, 5, 7, 8, 15, 16, 17, 63, 64, 65, 67, 68, 1000, 4099};

std::vector<unsigned char> Pattern(std::size_t n) {
  std::vector<unsigned char> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(i * 7 + 1);
  return v;
}

TEST(ByteCopy, CopiesExactlyTheBytesAtAnyAlignment) {
  for (std::size_t n : kLengths) {
    for (std::size_t from : {0, 1, 2, 3}) {
      for (std::size_t to : {0, 1, 3}) {
        const std::vector<unsigned char> source = Pattern(n + 8);
        std::vector<unsigned char> dest(n + 8, 0xEE);
        EXPECT_EQ(CopyBytes(dest.data() + to, source.data() + from, n), dest.data() + to);
        std::vector<unsigned char> want(n + 8, 0xEE);
        std::memcpy(want.data() + to, source.data() + from, n);
        EXPECT_EQ(dest, want) << n << " bytes from +" << from << " to +" << to;  // nothing past either end
      }
    }
  }
}

TEST(ByteCopy, MovesOverlappingBytesEitherWay) {
  for (std::size_t n : kLengths) {
    for (int shift : {-17, -4, -3, -1, 1, 3, 4, 17}) {
      const std::size_t from = 20, to = static_cast<std::size_t>(20 + shift);
      std::vector<unsigned char> buffer = Pattern(n + 40);
      std::vector<unsigned char> want = buffer;
      std::memmove(want.data() + to, want.data() + from, n);
      EXPECT_EQ(MoveBytes(buffer.data() + to, buffer.data() + from, n), buffer.data() + to);
      EXPECT_EQ(buffer, want) << n << " bytes moved by " << shift;
    }
  }
}

}  // namespace
}  // namespace deck
