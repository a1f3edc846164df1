#include "discinfo/DiscDatabase.h"

#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/ByteOrder.h"
#include "platform/Crc32.h"
#include "platform/FileFault.h"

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
bool WalkRecords(std::span<const std::uint8_t> file, std::optional<std::uint32_t>& damagedAt, Visit&& visit) {
  damagedAt.reset();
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
  if (pos < file.size()) damagedAt = static_cast<std::uint32_t>(pos);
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

TitleSaveFault FaultOfError(std::uint32_t error) {
  switch (FileFaultOf(error)) {
    case FileFault::AccessDenied:
    case FileFault::WriteProtected: return TitleSaveFault::Refused;
    case FileFault::InUse: return TitleSaveFault::InUse;
    case FileFault::DiskFull: return TitleSaveFault::DiskFull;
    default: return TitleSaveFault::System;
  }
}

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
  std::optional<std::uint32_t> damagedAt;
  WalkRecords(file, damagedAt, [&](std::uint32_t pos, std::uint32_t size, std::uint32_t) {
    out.push_back({pos, size});
    return false;
  });
  damaged = damagedAt.has_value();
  return out;
}

std::optional<std::uint32_t> DamagedRecordAt(std::span<const std::uint8_t> file) {
  std::optional<std::uint32_t> damagedAt;
  WalkRecords(file, damagedAt, [](std::uint32_t, std::uint32_t, std::uint32_t) { return false; });
  return damagedAt;
}

std::optional<DiscRecordSpan> FindDiscRecord(std::span<const std::uint8_t> file,
                                             const std::vector<std::uint32_t>& key) {
  std::optional<DiscRecordSpan> found;
  std::optional<std::uint32_t> damagedAt;
  WalkRecords(file, damagedAt, [&](std::uint32_t pos, std::uint32_t size, std::uint32_t k) {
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
  outcome_.path = path;
  // The read-only attribute is the user's word: Windows refuses to open such a file for
  // writing, and so is it refused here where the system would not (Wine run by root).
  const std::uint32_t attributes = sys.FileAttributes(path);
  const bool markedReadOnly =
      attributes != win::kInvalidFileAttributes && (attributes & win::kFileAttributeReadOnly) != 0;
  const OpenResult r = markedReadOnly ? OpenResult{kInvalidHandle, win::kErrorAccessDenied}
                                      : sys.OpenFile(path, win::kGenericRead | win::kGenericWrite, 0,
                                                     win::kOpenAlways, win::kFileAttributeNormal);
  if (r.ok()) {
    file = r.handle;
    isOpen = 1;
    return;
  }
  openError_ = r.error;
  // A read-only file (or one the user may only read) still shows the titles it holds.
  if (FaultOfError(r.error) != TitleSaveFault::Refused) return;
  const OpenResult ro = sys.OpenFile(path, win::kGenericRead, 0, win::kOpenExisting, win::kFileAttributeNormal);
  if (ro.ok()) {
    file = ro.handle;
    isOpen = 1;
    readOnly_ = true;
  }
}

void DiscDatabase::Fail(TitleSaveFault fault, std::uint32_t error, std::uint32_t offset) {
  if (!outcome_.ok()) return;
  outcome_.fault = fault;
  outcome_.error = error;
  outcome_.offset = offset;
}

bool DiscDatabase::Did(const SysResult& r) {
  if (!r) Fail(FaultOfError(r.error), r.error);
  return r.ok;
}

// A write that takes fewer bytes than it was given ran out of room.
bool DiscDatabase::Wrote(const SysResult& r, std::size_t size) {
  if (!Did(r)) return false;
  if (r.bytes == size) return true;
  Fail(TitleSaveFault::DiskFull, win::kErrorDiskFull);
  return false;
}

DiscDatabase::~DiscDatabase() {
  if (isOpen == 1) sys.Close(file);
}

DiscDatabase::Usable DiscDatabase::CheckHeader() {
  if (isOpen != 1) {
    Fail(FaultOfError(openError_), openError_);
    return Usable::No;
  }
  std::uint64_t size = 0;
  std::uint32_t error = 0;
  if (!sys.FileSize(file, size, error)) {
    Fail(FaultOfError(error), error);
    return Usable::No;
  }
  if (!Did(sys.Seek(file, 0))) return Usable::No;
  if (size == 0) {
    if (readOnly_) {
      Fail(TitleSaveFault::Refused, openError_);
      return Usable::No;
    }
    if (!Wrote(sys.Write(file, kDiscDatabaseHeader, kDiscDatabaseHeaderSize), kDiscDatabaseHeaderSize) ||
        !Did(sys.Flush(file)))
      return Usable::No;
    return Usable::JustCreated;
  }
  // Whole-file reads are 32-bit; a database this large is not one of ours.
  if (size < kDiscDatabaseHeaderSize || size > 0x7FFFFFFFu) {
    Fail(TitleSaveFault::NotADatabase);
    return Usable::No;
  }
  char head[kDiscDatabaseHeaderSize];
  const SysResult r = sys.Read(file, head, sizeof head);
  if (!Did(r)) return Usable::No;
  if (r.bytes != sizeof head || std::memcmp(head, kDiscDatabaseHeader, sizeof head) != 0) {
    Fail(TitleSaveFault::NotADatabase);
    return Usable::No;
  }
  return Usable::Yes;
}

bool DiscDatabase::ReadWhole(std::vector<std::uint8_t>& out) {
  std::uint64_t size = 0;
  std::uint32_t error = 0;
  if (!sys.FileSize(file, size, error)) {
    Fail(FaultOfError(error), error);
    return false;
  }
  if (size > 0x7FFFFFFFu) {
    Fail(TitleSaveFault::NotADatabase);
    return false;
  }
  if (!Did(sys.Seek(file, 0))) return false;
  out.resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  while (got < out.size()) {
    const SysResult r = sys.Read(file, out.data() + got, static_cast<std::uint32_t>(out.size() - got));
    if (!Did(r)) return false;
    if (r.bytes == 0) {
      Fail(TitleSaveFault::System, win::kErrorIoDevice);  // shorter than the size it gave
      return false;
    }
    got += r.bytes;
  }
  return true;
}

bool DiscDatabase::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes, std::uint64_t newEnd) {
  if (!Did(sys.Seek(file, offset))) return false;
  if (!bytes.empty() && !Wrote(sys.Write(file, bytes.data(), static_cast<std::uint32_t>(bytes.size())), bytes.size()))
    return false;
  return Did(sys.Seek(file, newEnd)) && Did(sys.SetEnd(file)) && Did(sys.Flush(file));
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
  if (!jr.ok()) {
    Fail(FaultOfError(jr.error), jr.error);
    return false;
  }
  const bool journaled =
      Wrote(sys.Write(jr.handle, j.data(), static_cast<std::uint32_t>(j.size())), j.size()) && Did(sys.Flush(jr.handle));
  sys.Close(jr.handle);
  if (!journaled) {
    sys.RemoveFile(jpath);
    return false;
  }

  // The save counts only once the journal is gone; a journal that outlives it would roll
  // the new content back at the next open.
  if (!WriteAt(offset, newTail, offset + newTail.size()) || !Did(sys.RemoveFile(jpath))) {
    // Put the old bytes back now; if even that fails the journal stays for the next open.
    if (WriteAt(offset, oldTail, offset + oldTail.size())) sys.RemoveFile(jpath);
    return false;
  }
  return true;
}

bool DiscDatabase::Recover(std::vector<std::uint8_t>& content) {
  const std::string jpath = JournalPath();
  const OpenResult jr = sys.OpenFile(jpath, win::kGenericRead, 0, win::kOpenExisting, win::kFileAttributeNormal);
  if (!jr.ok()) {
    if (jr.error == win::kErrorFileNotFound || jr.error == win::kErrorPathNotFound) return true;
    Fail(FaultOfError(jr.error), jr.error);
    return false;
  }

  std::vector<std::uint8_t> j;
  std::uint64_t size = 0;
  std::uint32_t error = 0;
  bool read = sys.FileSize(jr.handle, size, error) && size <= 0x7FFFFFFFu;
  if (!read) Fail(FaultOfError(error), error);
  if (read) {
    j.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    while (read && got < j.size()) {
      const SysResult r = sys.Read(jr.handle, j.data() + got, static_cast<std::uint32_t>(j.size() - got));
      read = Did(r) && r.bytes > 0;
      got += r.bytes;
    }
  }
  sys.Close(jr.handle);
  if (!read) {
    Fail(TitleSaveFault::System, win::kErrorIoDevice);
    return false;
  }

  Journal jn;
  const bool fits = FitsTheFile(j, content, jn);
  // A file opened for reading only is shown as the roll-back would leave it, and neither
  // it nor its journal is touched.
  if (readOnly_) {
    if (fits) RollBack(content, jn);
    return true;
  }
  if (!fits) {
    sys.RemoveFile(jpath);
    return true;
  }
  if (!WriteAt(jn.offset, jn.oldTail, jn.oldLength)) return false;
  RollBack(content, jn);
  return Did(sys.RemoveFile(jpath));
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
  outcome_ = TitleSaveOutcome{.path = path};
  const bool stored = Store(info);
  // Every refusal names its fault; this one only keeps a missed path from reading as stored.
  if (!stored) Fail(TitleSaveFault::System, win::kErrorInvalidFunction);
  return stored ? 1 : 0;
}

bool DiscDatabase::Store(const DiscInfo& info) {
  try {
    // A file found empty gets its header and then the record too: the titles the user
    // just confirmed would otherwise be dropped without a word.
    if (CheckHeader() == Usable::No) return false;
    if (readOnly_) {
      Fail(TitleSaveFault::Refused, openError_);
      return false;
    }
    std::vector<std::uint8_t> content;
    if (!ReadWhole(content) || !Recover(content)) return false;
    // Every record of the disc goes, not just the first: a file that came to hold two
    // would otherwise keep showing the older one after this save.
    const std::vector<std::uint32_t> key = DiscKey(info);
    const std::span<const std::uint8_t> all(content);
    std::uint32_t offset = static_cast<std::uint32_t>(content.size());
    std::vector<std::uint8_t> newTail;
    std::optional<std::uint32_t> damagedAt;
    WalkRecords(all, damagedAt, [&](std::uint32_t pos, std::uint32_t size, std::uint32_t k) {
      const bool same = SameKey(all, pos, k, key);
      if (same && offset == content.size()) offset = pos;
      if (!same && offset != content.size()) newTail.insert(newTail.end(), all.begin() + pos, all.begin() + pos + size);
      return false;
    });
    // A record appended behind a damaged one could never be found again; cutting the
    // damage off, or writing the record in front of it, would destroy or move bytes that
    // may yet be recovered by hand. So the file stays as it is and the user is told where.
    if (damagedAt) {
      Fail(TitleSaveFault::Damaged, 0, *damagedAt);
      return false;
    }
    const std::span<const std::uint8_t> oldTail = all.subspan(offset);
    const std::vector<std::uint8_t> record = BuildDiscRecord(info);
    newTail.insert(newTail.end(), record.begin(), record.end());
    if (offset + std::uint64_t{newTail.size()} > 0x7FFFFFFFu) {
      Fail(TitleSaveFault::System, win::kErrorFileTooLarge);
      return false;
    }
    return Replace(offset, oldTail, newTail);
  } catch (...) {
    Fail(TitleSaveFault::System, win::kErrorNotEnoughMemory);
    return false;
  }
}

}  // namespace deck
