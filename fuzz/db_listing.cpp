// The record listing of a title database (deckinfo db): every span it lists lies inside
// the file, in order, and parsing any of them stays inside its record.
#include <cstdlib>
#include <span>
#include <vector>

#include "discinfo/DiscDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace deck;
  // Most inputs get the real header, so the fuzzer spends its time on the records.
  std::vector<std::uint8_t> file;
  if (size > 0 && data[0] != 0xFF) file.assign(kDiscDatabaseHeader, kDiscDatabaseHeader + kDiscDatabaseHeaderSize);
  if (size > 0) file.insert(file.end(), data + 1, data + size);
  bool damaged = false;
  const std::vector<DiscRecordSpan> spans = ListDiscRecords(file, damaged);
  std::size_t end = kDiscDatabaseHeaderSize;
  for (const DiscRecordSpan& s : spans) {
    if (s.offset < end || s.size == 0 || s.offset + std::size_t{s.size} > file.size()) std::abort();
    end = s.offset + std::size_t{s.size};
    DiscRecord rec;
    ParseDiscRecord(std::span<const std::uint8_t>(file).subspan(s.offset, s.size), rec);
  }
  return 0;
}
