#include <cstdio>

#include "tools/deckinfo/DeckInfo.h"

namespace deckinfo {

namespace {
std::string Hex8(std::uint32_t v) {
  char s[12];
  std::snprintf(s, sizeof s, "%08x", v);
  return s;
}
}  // namespace

void WriteDiscIds(JsonWriter& j, const deck::DiscIds& ids) {
  if (!ids.valid) return;
  j.BeginObject("discIds");
  j.String("freedb", Hex8(ids.freedb));
  j.String("musicBrainz", ids.musicBrainz);
  j.String("accurateRip1", Hex8(ids.accurateRip1));
  j.String("accurateRip2", Hex8(ids.accurateRip2));
  j.Number("accurateRipTracks", ids.audioTracks);
  j.String("accurateRip", ids.AccurateRipName());
  j.EndObject();
}

void PrintDiscIds(std::FILE* f, const deck::DiscIds& ids) {
  if (!ids.valid) return;
  std::fprintf(f, "freedb %s  MusicBrainz %s\nAccurateRip %s %s (%d audio tracks): %s\n", Hex8(ids.freedb).c_str(),
               ids.musicBrainz.c_str(), Hex8(ids.accurateRip1).c_str(), Hex8(ids.accurateRip2).c_str(),
               ids.audioTracks, ids.AccurateRipName().c_str());
}

}  // namespace deckinfo
