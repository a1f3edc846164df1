// A database left with an undo journal beside it (a save that stopped): any journal, with
// a checksum that holds (so recovery really applies it) or not. Recovery must leave the
// database either as it was or rolled back to the journal's old bytes, and no journal.
#include <cstdlib>
#include <vector>

#include "discinfo/DiscDatabase.h"
#include "testmachine/EmulatedSystem.h"

namespace {

using namespace deck;

std::uint32_t Crc32(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}

std::uint32_t Take32(const std::uint8_t*& p, const std::uint8_t* end) {
  std::uint32_t x = 0;
  for (int i = 0; i < 4 && p < end; ++i) x |= std::uint32_t{*p++} << (8 * i);
  return x;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t* p = data;
  const std::uint8_t* end = data + size;
  if (size < 2) return 0;
  const std::uint8_t how = *p++;
  // The database: the header, then as many bytes as the input says.
  std::vector<std::uint8_t> db(kDiscDatabaseHeader, kDiscDatabaseHeader + kDiscDatabaseHeaderSize);
  const std::size_t wanted = *p++ * 4u;
  const std::size_t dbBytes = std::min<std::size_t>(wanted, static_cast<std::size_t>(end - p));
  db.insert(db.end(), p, p + dbBytes);
  p += dbBytes;
  // The journal: its offset and old length near the database's own, the rest as given.
  const std::uint32_t offset = how & 1 ? kDiscDatabaseHeaderSize + Take32(p, end) % (db.size() + 8)
                                       : Take32(p, end);
  std::vector<std::uint8_t> tail(p, end);
  const std::uint32_t oldLength = how & 2 ? offset + static_cast<std::uint32_t>(tail.size()) : Take32(p, end);
  std::vector<std::uint8_t> journal = {'D', 'C', 'K', 'U', 'N', 'D', 'O', '1'};
  Put32(journal, offset);
  Put32(journal, oldLength);
  journal.insert(journal.end(), tail.begin(), tail.end());
  Put32(journal, how & 4 ? Crc32(journal) : Crc32(journal) ^ 1);

  emu::ManualClock clock;
  emu::EmulatedSystem sys(clock);
  const std::string path = "C:\\DECKPLAY\\DECKPLAY.DCK";
  sys.PutFile(path, db);
  sys.PutFile(path + ".undo", journal);
  DiscInfo disc;
  disc.endOfDisc = 9000;
  disc.tracks.resize(2);
  disc.trackCount = 2;
  DiscDatabase(sys, path).Load(disc);
  const std::vector<std::uint8_t> after = *sys.FileBytes(path);
  if (sys.Exists(path + ".undo") || sys.OpenHandleCount() != 0) std::abort();
  if (after != db) {
    // Rolled back: the bytes before the journal's offset kept, its old bytes after them.
    std::vector<std::uint8_t> want(db.begin(), db.begin() + offset);
    want.insert(want.end(), tail.begin(), tail.end());
    if (after != want) std::abort();
  }
  disc.albumTitle = "x";
  if (DiscDatabase(sys, path).Save(disc) == 1 && sys.Exists(path + ".undo")) std::abort();
  return 0;
}
