#include "discinfo/DiscDatabase.h"

#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/ByteOrder.h"
#include "platform/Crc32.h"

namespace deck {

namespace {

std::uint32_t Get32(std::span<const std::uint8_t> b, std::uint64_t at) { return GetLe32(b.subspan(at, 4).data()); }

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  std::uint8_t field[4];
  PutLe32(field, v);
  out.insert(out.end(), field, field + 4);
}

void PutText(std::vector<std::uint8_t>& out, const std::string& s) {
  Put32(out, static_cast<std::uint32_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

std::uint32_t JournalCrc(std::span<const std::uint8_t> b) { return Crc32Of(b.data(), b.size()); }


// Walks the records after the header, calling visit(offset, size, k) for each well-formed
// one until it returns true. A size below 12, a size past the end of the file, a key that
// does not fit its record, or a tail too short for a record ends the walk as damaged.
template <typename Visit>
bool WalkRecords(std::span<const std::uint8_t> file, bool& damaged, Visit&& visit) {
  damaged = false;
  std::uint64_t pos = kDiscDatabaseHeaderSize;
  while (pos < file.size()) {
    const std::uint64_t left = file.size() - pos;
    if (left < 12) break;
    const std::uint32_t size = Get32(file, pos);
    const std::uint32_t k = Get32(file, pos + 4);
    if (size < 12 || size > left || 12 + 4ull * k > size) break;
    if (visit(static_cast<std::uint32_t>(pos), size, k)) return true;
    pos += size;
  }
  damaged = pos < file.size();
  return false;
}

bool SameKey(std::span<const std::uint8_t> file, std::uint32_t pos, std::uint32_t k,
             const std::vector<std::uint32_t>& key) {
  if (k != key.size()) return false;
  for (std::uint32_t i = 0; i < k; ++i)
    if (Get32(file, pos + 8 + 4ull * i) != key[i]) return false;
  return true;
}

// The undo journal: what a save is about to overwrite, so that an interrupted save can
// be rolled back on the next open. Layout (little-endian): magic, offset, old length,
// the old bytes from offset on, then a CRC of all that precedes it.
constexpr char kJournalMagic[8] = {'D', 'C', 'K', 'U', 'N', 'D', 'O', '1'};
constexpr std::uint32_t kJournalFixed = 8 + 4 + 4 + 4;

struct Journal {
  std::uint32_t offset = 0, oldLength = 0;
  std::span<const std::uint8_t> oldTail;
};

bool ParseJournal(std::span<const std::uint8_t> j, Journal& out) {
  if (j.size() < kJournalFixed || std::memcmp(j.data(), kJournalMagic, 8) != 0) return false;
  if (JournalCrc(j.first(j.size() - 4)) != Get32(j, j.size() - 4)) return false;
  out.offset = Get32(j, 8);
  out.oldLength = Get32(j, 12);
  if (out.offset < kDiscDatabaseHeaderSize || out.oldLength < out.offset ||
      out.oldLength - out.offset != j.size() - kJournalFixed)
    return false;
  out.oldTail = j.subspan(16, j.size() - kJournalFixed);
  return true;
}

// An incomplete journal means the save stopped before touching the database, and a
// database shorter than the journal's offset was not left so by a save.
bool FitsTheFile(std::span<const std::uint8_t> j, const std::vector<std::uint8_t>& content, Journal& out) {
  return ParseJournal(j, out) && content.size() >= out.offset;
}

void RollBack(std::vector<std::uint8_t>& content, const Journal& jn) {
  content.resize(jn.offset);
  content.insert(content.end(), jn.oldTail.begin(), jn.oldTail.end());
}

}  // namespace

std::string DiscDatabasePathFor(NameCode code, const std::string& modulePath) {
  std::size_t dot = std::string::npos;
  for (std::size_t i = 0; i < modulePath.size(); i += NameCharBytes(code, modulePath, i)) {
    if (modulePath[i] == '.') dot = i;
  }
  return modulePath.substr(0, dot) + ".DCK";
}

std::vector<std::uint32_t> DiscKey(const DiscInfo& info) {
  std::vector<std::uint32_t> key;
  key.reserve(2 + info.tracks.size());
  key.push_back(static_cast<std::uint32_t>(info.endOfDisc));
  key.push_back(static_cast<std::uint32_t>(info.trackCount));
  for (const TrackInfo& t : info.tracks) key.push_back(static_cast<std::uint32_t>(t.start));
  return key;
}

std::vector<std::uint8_t> BuildDiscRecord(const DiscInfo& info) {
  const std::vector<std::uint32_t> key = DiscKey(info);
  std::uint64_t d = 4 + 8 + info.albumTitle.size() + info.albumArtist.size();
  for (const TrackInfo& t : info.tracks) d += 8 + t.title.size() + t.artist.size();
  const std::uint64_t size = 12 + 4ull * key.size() + 4ull * info.programOrder.size() + d;

  std::vector<std::uint8_t> r;
  r.reserve(size);
  Put32(r, static_cast<std::uint32_t>(size));
  Put32(r, static_cast<std::uint32_t>(key.size()));
  for (std::uint32_t v : key) Put32(r, v);
  Put32(r, static_cast<std::uint32_t>(info.programOrder.size()));
  for (std::int32_t v : info.programOrder) Put32(r, static_cast<std::uint32_t>(v));
  Put32(r, static_cast<std::uint32_t>(d));
  PutText(r, info.albumTitle);
  PutText(r, info.albumArtist);
  for (const TrackInfo& t : info.tracks) {
    PutText(r, t.title);
    PutText(r, t.artist);
  }
  return r;
}

bool ParseDiscRecord(std::span<const std::uint8_t> rec, DiscRecord& out) {
  // Emptied, not replaced: a caller going through thousands of records keeps the room its
  // vectors and strings already have.
  out.key.clear();
  out.program.clear();
  std::size_t kept = 0;
  const auto fail = [&] {
    out.texts.resize(kept);
    return false;
  };
  if (rec.size() < 12) return fail();
  const std::uint64_t size = Get32(rec, 0);
  if (size < 12 || size > rec.size()) return fail();
  const std::uint64_t k = Get32(rec, 4);
  if (k < 2 || 12 + 4 * k > size) return fail();
  std::uint64_t at = 8;
  for (std::uint64_t i = 0; i < k; ++i, at += 4) out.key.push_back(Get32(rec, at));
  const std::uint64_t p = Get32(rec, at);
  at += 4;
  if (at + 4 * p + 4 > size) return fail();
  for (std::uint64_t i = 0; i < p; ++i, at += 4) out.program.push_back(static_cast<std::int32_t>(Get32(rec, at)));
  const std::uint64_t d = Get32(rec, at);
  if (d < 4 || at + d > size) return fail();
  const std::uint64_t end = at + d;
  at += 4;
  const std::uint64_t texts = 2 + 2 * (k - 2);
  for (std::uint64_t i = 0; i < texts; ++i) {
    if (at + 4 > end) return fail();
    const std::uint64_t n = Get32(rec, at);
    at += 4;
    if (n > end - at) return fail();
    const char* text = reinterpret_cast<const char*>(rec.data() + at);
    if (kept < out.texts.size()) {
      out.texts[kept].assign(text, static_cast<std::size_t>(n));
    } else {
      out.texts.emplace_back(text, static_cast<std::size_t>(n));
    }
    ++kept;
    at += n;
  }
  out.texts.resize(kept);
  return true;
}

std::vector<DiscRecordSpan> ListDiscRecords(std::span<const std::uint8_t> file, bool& damaged) {
  std::vector<DiscRecordSpan> out;
  WalkRecords(file, damaged, [&](std::uint32_t pos, std::uint32_t size, std::uint32_t) {
    out.push_back({pos, size});
    return false;
  });
  return out;
}

std::optional<DiscRecordSpan> FindDiscRecord(std::span<const std::uint8_t> file,
                                             const std::vector<std::uint32_t>& key) {
  std::optional<DiscRecordSpan> found;
  bool damaged = false;
  WalkRecords(file, damaged, [&](std::uint32_t pos, std::uint32_t size, std::uint32_t k) {
    if (SameKey(file, pos, k, key)) found = DiscRecordSpan{pos, size};
    return found.has_value();
  });
  return found;
}

bool ApplyDiscRecord(std::span<const std::uint8_t> file, DiscInfo& info) {
  const std::optional<DiscRecordSpan> at = FindDiscRecord(file, DiscKey(info));
  DiscRecord rec;
  if (!at || !ParseDiscRecord(file.subspan(at->offset, at->size), rec)) return false;
  info.programOrder = std::move(rec.program);
  info.albumTitle = std::move(rec.texts[0]);
  info.albumArtist = std::move(rec.texts[1]);
  for (std::size_t i = 0; i < info.tracks.size(); ++i) {
    info.tracks[i].title = std::move(rec.texts[2 + 2 * i]);
    info.tracks[i].artist = std::move(rec.texts[3 + 2 * i]);
  }
  return true;
}

DiscDatabase::DiscDatabase(Files& files, std::string p) : sys(files), path(std::move(p)) {
  const OpenResult r = sys.OpenFile(path, win::kGenericRead | win::kGenericWrite, 0, win::kOpenAlways,
                                    win::kFileAttributeNormal);
  if (r.ok()) {
    file = r.handle;
    isOpen = 1;
  }
}

DiscDatabase::~DiscDatabase() {
  if (isOpen == 1) sys.Close(file);
}

DiscDatabase::Usable DiscDatabase::CheckHeader() {
  if (isOpen != 1) return Usable::No;
  std::uint64_t size = 0;
  std::uint32_t error = 0;
  if (!sys.FileSize(file, size, error) || !sys.Seek(file, 0)) return Usable::No;
  if (size == 0) {
    const SysResult w = sys.Write(file, kDiscDatabaseHeader, kDiscDatabaseHeaderSize);
    if (!w || w.bytes != kDiscDatabaseHeaderSize || !sys.Flush(file)) return Usable::No;
    return Usable::JustCreated;
  }
  // Whole-file reads are 32-bit; a database this large is not one of ours.
  if (size < kDiscDatabaseHeaderSize || size > 0x7FFFFFFFu) return Usable::No;
  char head[kDiscDatabaseHeaderSize];
  const SysResult r = sys.Read(file, head, sizeof head);
  if (!r || r.bytes != sizeof head) return Usable::No;
  return std::memcmp(head, kDiscDatabaseHeader, sizeof head) == 0 ? Usable::Yes : Usable::No;
}

bool DiscDatabase::ReadWhole(std::vector<std::uint8_t>& out) {
  std::uint64_t size = 0;
  std::uint32_t error = 0;
  if (!sys.FileSize(file, size, error) || size > 0x7FFFFFFFu || !sys.Seek(file, 0)) return false;
  out.resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  while (got < out.size()) {
    const SysResult r = sys.Read(file, out.data() + got, static_cast<std::uint32_t>(out.size() - got));
    if (!r || r.bytes == 0) return false;
    got += r.bytes;
  }
  return true;
}

bool DiscDatabase::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes, std::uint64_t newEnd) {
  if (!sys.Seek(file, offset)) return false;
  if (!bytes.empty()) {
    const SysResult w = sys.Write(file, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    if (!w || w.bytes != bytes.size()) return false;
  }
  return sys.Seek(file, newEnd) && sys.SetEnd(file) && sys.Flush(file);
}

// Before a save touches the database it writes what it will overwrite to the journal and
// flushes it; the journal goes once the database is flushed. So whatever stops a save
// (a full disk, a failed flush, a crash), the journal can bring the old content back,
// and the database itself stays exclusively held throughout.
bool DiscDatabase::Replace(std::uint32_t offset, std::span<const std::uint8_t> oldTail,
                           std::span<const std::uint8_t> newTail) {
  const std::string jpath = JournalPath();
  std::vector<std::uint8_t> j;
  j.reserve(kJournalFixed + oldTail.size());
  j.insert(j.end(), kJournalMagic, kJournalMagic + 8);
  Put32(j, offset);
  Put32(j, static_cast<std::uint32_t>(offset + oldTail.size()));
  j.insert(j.end(), oldTail.begin(), oldTail.end());
  Put32(j, JournalCrc(j));

  const OpenResult jr = sys.OpenFile(jpath, win::kGenericRead | win::kGenericWrite, 0, win::kCreateAlways,
                                     win::kFileAttributeNormal);
  if (!jr.ok()) return false;
  const SysResult w = sys.Write(jr.handle, j.data(), static_cast<std::uint32_t>(j.size()));
  const bool journaled = w && w.bytes == j.size() && sys.Flush(jr.handle);
  sys.Close(jr.handle);
  if (!journaled) {
    sys.RemoveFile(jpath);
    return false;
  }

  // The save counts only once the journal is gone; a journal that outlives it would roll
  // the new content back at the next open.
  if (!WriteAt(offset, newTail, offset + newTail.size()) || !sys.RemoveFile(jpath)) {
    // Put the old bytes back now; if even that fails the journal stays for the next open.
    if (WriteAt(offset, oldTail, offset + oldTail.size())) sys.RemoveFile(jpath);
    return false;
  }
  return true;
}

bool DiscDatabase::Recover(std::vector<std::uint8_t>& content) {
  const std::string jpath = JournalPath();
  const OpenResult jr = sys.OpenFile(jpath, win::kGenericRead, 0, win::kOpenExisting, win::kFileAttributeNormal);
  if (!jr.ok()) return jr.error == win::kErrorFileNotFound || jr.error == win::kErrorPathNotFound;

  std::vector<std::uint8_t> j;
  std::uint64_t size = 0;
  std::uint32_t error = 0;
  bool read = sys.FileSize(jr.handle, size, error) && size <= 0x7FFFFFFFu;
  if (read) {
    j.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    while (read && got < j.size()) {
      const SysResult r = sys.Read(jr.handle, j.data() + got, static_cast<std::uint32_t>(j.size() - got));
      read = r && r.bytes > 0;
      got += r.bytes;
    }
  }
  sys.Close(jr.handle);
  if (!read) return false;

  Journal jn;
  if (!FitsTheFile(j, content, jn)) {
    sys.RemoveFile(jpath);
    return true;
  }
  if (!WriteAt(jn.offset, jn.oldTail, jn.oldLength)) return false;
  RollBack(content, jn);
  return sys.RemoveFile(jpath).ok;
}

bool RollBackWithJournal(std::vector<std::uint8_t>& content, std::span<const std::uint8_t> journal) {
  Journal jn;
  if (!FitsTheFile(journal, content, jn)) return false;
  RollBack(content, jn);
  return true;
}

void DiscDatabase::Load(DiscInfo& info) {
  auto clear = [&] {
    info.albumTitle.clear();
    info.albumArtist.clear();
    for (TrackInfo& t : info.tracks) {
      t.title.clear();
      t.artist.clear();
    }
    info.programOrder.clear();
  };
  clear();
  try {
    if (CheckHeader() != Usable::Yes) return;
    std::vector<std::uint8_t> content;
    if (!ReadWhole(content) || !Recover(content)) return;
    ApplyDiscRecord(content, info);
  } catch (...) {
    clear();
  }
}

int DiscDatabase::Save(const DiscInfo& info) {
  try {
    // A file found empty gets its header and then the record too: the titles the user
    // just confirmed would otherwise be dropped without a word.
    if (CheckHeader() == Usable::No) return 0;
    std::vector<std::uint8_t> content;
    if (!ReadWhole(content) || !Recover(content)) return 0;
    // Every record of the disc goes, not just the first: a file that came to hold two
    // would otherwise keep showing the older one after this save.
    const std::vector<std::uint32_t> key = DiscKey(info);
    const std::span<const std::uint8_t> all(content);
    std::uint32_t offset = static_cast<std::uint32_t>(content.size());
    std::vector<std::uint8_t> newTail;
    bool damaged = false;
    WalkRecords(all, damaged, [&](std::uint32_t pos, std::uint32_t size, std::uint32_t k) {
      const bool same = SameKey(all, pos, k, key);
      if (same && offset == content.size()) offset = pos;
      if (!same && offset != content.size()) newTail.insert(newTail.end(), all.begin() + pos, all.begin() + pos + size);
      return false;
    });
    // A record appended behind a damaged one could never be found again.
    if (damaged) return 0;
    const std::span<const std::uint8_t> oldTail = all.subspan(offset);
    const std::vector<std::uint8_t> record = BuildDiscRecord(info);
    newTail.insert(newTail.end(), record.begin(), record.end());
    if (offset + std::uint64_t{newTail.size()} > 0x7FFFFFFFu) return 0;
    return Replace(offset, oldTail, newTail) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace deck
