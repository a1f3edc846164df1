// Arbitrary database bytes through Load and Save. Beyond the sanitizers it checks the
// promises callers rely on: a refused save leaves the file as it was, a stored record
// loads back as saved, and no journal or handle outlives an operation.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "discinfo/DiscDatabase.h"
#include "platform/ByteOrder.h"
#include "testmachine/EmulatedSystem.h"

namespace {

using namespace deck;

// The disc whose key the file's first record carries, so that searches can match.
DiscInfo DiscFor(const std::uint8_t* data, std::size_t size) {
  DiscInfo d;
  d.endOfDisc = 9000;
  d.trackCount = 2;
  std::uint32_t k = 0;
  if (size >= kDiscDatabaseHeaderSize + 8) k = GetLe32(data + kDiscDatabaseHeaderSize + 4);
  if (k >= 2 && k <= 101 && size >= kDiscDatabaseHeaderSize + 8 + 4ull * k) {
    const std::uint8_t* key = data + kDiscDatabaseHeaderSize + 8;
    d.endOfDisc = static_cast<std::int32_t>(GetLe32(key));
    d.trackCount = static_cast<int>(GetLe32(key + 4));
    for (std::uint32_t i = 2; i < k; ++i) {
      TrackInfo t;
      t.kind = 1;
      t.number = static_cast<int>(i - 1);
      t.start = static_cast<std::int32_t>(GetLe32(key + 4 * i));
      d.tracks.push_back(t);
    }
  } else {
    d.tracks.resize(2);
  }
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  emu::ManualClock clock;
  emu::EmulatedSystem sys(clock);
  const std::string path = "C:\\DECKPLAY\\DECKPLAY.DCK";
  const std::vector<std::uint8_t> original(data, data + size);
  sys.PutFile(path, original);

  DiscInfo disc = DiscFor(data, size);
  DiscDatabase(sys, path).Load(disc);

  disc.albumTitle = "\x83\x41\x83\x8B\x83\x6F\x83\x80";
  if (!disc.tracks.empty()) disc.tracks.back().artist = "x";
  disc.programOrder.push_back(-1);
  const std::vector<std::uint8_t> beforeSave = *sys.FileBytes(path);
  const int stored = DiscDatabase(sys, path).Save(disc);
  if (stored == 0 && *sys.FileBytes(path) != beforeSave) std::abort();
  if (stored == 1) {
    DiscInfo back = disc;
    DiscDatabase(sys, path).Load(back);
    if (back.albumTitle != disc.albumTitle || back.programOrder != disc.programOrder ||
        back.tracks != disc.tracks)
      std::abort();
  }
  if (sys.Exists(path + ".undo") || sys.OpenHandleCount() != 0) std::abort();
  return 0;
}
