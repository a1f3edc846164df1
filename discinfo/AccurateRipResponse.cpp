#include "discinfo/AccurateRipResponse.h"

#include "platform/ByteOrder.h"

namespace deck {

bool ParseAccurateRipResponse(const std::uint8_t* data, std::size_t size, std::vector<AccurateRipEntry>& out,
                              std::string& error) {
  out.clear();
  std::vector<AccurateRipEntry> entries;
  if (size == 0) {
    error = "the response is empty";
    return false;
  }
  std::size_t at = 0;
  while (at < size) {
    const std::size_t n = data[at];
    if (n == 0) {
      error = "entry " + std::to_string(entries.size() + 1) + " at byte " + std::to_string(at) + " has no tracks";
      return false;
    }
    const std::size_t need = 13 + 9 * n;
    if (size - at < need) {
      error = "the response is cut short: entry " + std::to_string(entries.size() + 1) + " at byte " +
              std::to_string(at) + " needs " + std::to_string(need) + " bytes, " + std::to_string(size - at) + " are left";
      return false;
    }
    AccurateRipEntry e;
    e.discId1 = GetLe32(data + at + 1);
    e.discId2 = GetLe32(data + at + 5);
    e.freedb = GetLe32(data + at + 9);
    if (!entries.empty() && (n != entries[0].tracks.size() || e.discId1 != entries[0].discId1 ||
                             e.discId2 != entries[0].discId2)) {
      error = "entry " + std::to_string(entries.size() + 1) + " at byte " + std::to_string(at) +
              " is for another disc than the first";
      return false;
    }
    for (std::size_t t = 0; t < n; ++t) {
      const std::uint8_t* p = data + at + 13 + 9 * t;
      e.tracks.push_back({p[0], GetLe32(p + 1), GetLe32(p + 5)});
    }
    entries.push_back(std::move(e));
    at += need;
  }
  out = std::move(entries);
  return true;
}

AccurateRipTrackResult MatchAccurateRip(const std::vector<AccurateRipEntry>& entries, std::size_t trackIndex,
                                        std::uint32_t v1, std::uint32_t v2) {
  AccurateRipTrackResult r;
  bool present = false;
  for (const AccurateRipEntry& e : entries) {
    if (trackIndex >= e.tracks.size()) continue;
    const AccurateRipTrackEntry& t = e.tracks[trackIndex];
    present = true;
    r.totalConfidence += t.confidence;
    const int version = t.checksum == v2 ? 2 : t.checksum == v1 ? 1 : 0;
    if (version != 0 && (r.match != AccurateRipMatch::Accurate || t.confidence > r.confidence)) {
      r.match = AccurateRipMatch::Accurate;
      r.version = version;
      r.confidence = t.confidence;
    }
  }
  if (present && r.match != AccurateRipMatch::Accurate) r.match = AccurateRipMatch::NoMatch;
  return r;
}

}  // namespace deck
