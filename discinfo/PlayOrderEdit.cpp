#include "discinfo/PlayOrderEdit.h"

#include <algorithm>

#include "discinfo/TextCodes.h"
#include "ui/TextFormat.h"

namespace deck {

OrderLines BuildOrderLines(const DiscInfo& disc, const PlayList& list, const std::string& lineFormat) {
  OrderLines out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::int32_t at = list[i];
    if (at < 0 || static_cast<std::size_t>(at) >= disc.tracks.size()) continue;
    const TrackInfo& t = disc.tracks[static_cast<std::size_t>(at)];
    if (t.number == 0) continue;
    const std::uint32_t length = t.length < 0 ? 0 : static_cast<std::uint32_t>(t.length);
    // Formatted in UTF-8, which carries the title in any character code.
    const std::string line = Format(Utf8FromCp932(lineFormat).c_str(), t.number, static_cast<int>(length / 4500),
                                    static_cast<int>((length / 75) % 60), Utf8FromCodePoints(ShownTitle(t)).c_str());
    out.lines.push_back(OrderLine{Utf16FromCodePoints(DecodeUtf8(line)), static_cast<std::int32_t>(i)});
    out.totalFrames += length;
  }
  return out;
}

std::string OrderCountText(const std::string& countFormat, std::uint64_t count) {
  return Format(countFormat.c_str(), NumberText(count).c_str());
}

std::string OrderTimeText(const std::string& timeFormat, std::uint32_t frames) {
  std::string minutes = NumberText(frames / 4500);
  if (minutes.size() < 2) minutes.insert(0, 2 - minutes.size(), ' ');
  return Format(timeFormat.c_str(), minutes.c_str(), static_cast<int>((frames / 75) % 60));
}

bool AddToProgram(PlayList& program, const PlayList& normalOrder, const std::vector<std::int32_t>& positions) {
  for (std::int32_t p : positions) {
    if (program.size() >= kProgramLimit) return false;
    if (p < 0 || static_cast<std::size_t>(p) >= normalOrder.size()) continue;
    program.push_back(normalOrder[static_cast<std::size_t>(p)]);
  }
  return true;
}

void DeleteFromProgram(PlayList& program, const std::vector<std::int32_t>& positions) {
  PlayList kept;
  for (std::size_t i = 0; i < program.size(); ++i)
    if (std::find(positions.begin(), positions.end(), static_cast<std::int32_t>(i)) == positions.end())
      kept.push_back(program[i]);
  program.swap(kept);
}

int MoveInProgram(PlayList& program, int p, int d) {
  const int n = static_cast<int>(program.size());
  if (p < 0 || p >= n) return -1;
  const std::int32_t entry = program[static_cast<std::size_t>(p)];
  program.erase(program.begin() + p);
  int to = p + d;
  if (d < 0 && p == 0) to = n - 1;
  if (d > 0 && p == n - 1) to = 0;
  program.insert(program.begin() + to, entry);
  return to;
}

}  // namespace deck
