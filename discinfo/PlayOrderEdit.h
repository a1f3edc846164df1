#pragma once
// What the play-order dialog does to the programmed order, apart from its controls: the
// lines that show a play list, the totals, and adding, deleting and moving entries.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "discinfo/DiscInfo.h"

namespace deck {

inline constexpr std::size_t kProgramLimit = 200;

struct OrderLine {
  std::u16string text;
  std::int32_t data = 0;  // the entry's position in the play list
};

struct OrderLines {
  std::vector<OrderLine> lines;
  std::uint32_t totalFrames = 0;  // summed length of the listed tracks
};

// One line per entry that names a track of the disc (a valid position whose track number
// is not 0), formatted with lineFormat ("ﾄﾗｯｸ%3d\t( %2d : %02d) %s": number, minutes and
// seconds of the length, the title shown for the track).
OrderLines BuildOrderLines(const DiscInfo& disc, const PlayList& list, const std::string& lineFormat);

// The totals: countFormat takes the count as a number text; timeFormat the minutes as a
// number text at least two wide, and the seconds.
std::string OrderCountText(const std::string& countFormat, std::uint64_t count);
std::string OrderTimeText(const std::string& timeFormat, std::uint32_t frames);

// Appends the normalOrder entries at the given positions, in that order, while the
// program holds fewer than kProgramLimit entries; false when the limit left some out.
bool AddToProgram(PlayList& program, const PlayList& normalOrder, const std::vector<std::int32_t>& positions);
// Removes the entries at the given positions in one pass.
void DeleteFromProgram(PlayList& program, const std::vector<std::int32_t>& positions);
// Moves the entry at p one place (d = -1 up, +1 down); up from the top goes to the end and
// down from the bottom to the front. The entry's new position, or -1 when p is no entry.
int MoveInProgram(PlayList& program, int p, int d);

}  // namespace deck
