#pragma once
// The disc-title database: one file beside the program holding, per titled disc, the
// album and track titles and the programmed order. Records are found by a linear scan
// comparing a key built from the table of contents. An object lives for one Load or
// Save and holds the file exclusively meanwhile; nothing is cached between operations.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "discinfo/DiscInfo.h"
#include "discinfo/TitleSaveOutcome.h"
#include "platform/System.h"

namespace deck {

// The 44 bytes every database file starts with (no terminator in the file).
inline constexpr char kDiscDatabaseHeader[] = "Corvane Audio CD Data Base System Ver1.00   ";
inline constexpr std::uint32_t kDiscDatabaseHeaderSize = 44;
static_assert(sizeof kDiscDatabaseHeader == kDiscDatabaseHeaderSize + 1);

// The executable's path with everything from its last "." removed, plus ".DCK". The dot
// is searched over the characters of the names' code, so a code page 932 trail byte 0x2E
// is never taken for it.
std::string DiscDatabasePathFor(NameCode code, const std::string& modulePath);

// end-of-disc, track count, then every track's start, as the disc information holds them.
std::vector<std::uint32_t> DiscKey(const DiscInfo& info);

// The record Save appends for a disc, byte for byte.
std::vector<std::uint8_t> BuildDiscRecord(const DiscInfo& info);

// One record as stored; texts are album title, album artist, then title and artist of
// each track. ParseDiscRecord fails on any length that runs past the record.
struct DiscRecord {
  std::vector<std::uint32_t> key;
  PlayList program;
  std::vector<std::string> texts;
};
bool ParseDiscRecord(std::span<const std::uint8_t> record, DiscRecord& out);

// The well-formed records after the header, in file order. Stops at the first damaged
// record; `damaged` tells whether it did (trailing bytes that cannot hold a record count).
struct DiscRecordSpan {
  std::uint32_t offset = 0;  // from the start of the file
  std::uint32_t size = 0;
};
std::vector<DiscRecordSpan> ListDiscRecords(std::span<const std::uint8_t> file, bool& damaged);
// Where the first damaged record begins (from the start of the file), if one is there.
std::optional<std::uint32_t> DamagedRecordAt(std::span<const std::uint8_t> file);

// Over a whole file's bytes, header included: the first well-formed record with the key
// before any damage, and what Load takes from it (titles and program order; false and
// nothing changed when there is no readable record).
std::optional<DiscRecordSpan> FindDiscRecord(std::span<const std::uint8_t> file,
                                             const std::vector<std::uint32_t>& key);
bool ApplyDiscRecord(std::span<const std::uint8_t> file, DiscInfo& info);

// The undo journal a save keeps beside the file while it rewrites it.
inline std::string DiscJournalPathFor(const std::string& databasePath) { return databasePath + ".undo"; }

// What the next open makes of a database's bytes with a journal's bytes beside it: true
// when the journal rolls the file back (content is then the file as it was before the
// interrupted save); false when the journal is incomplete or does not fit the file, which
// recovery then deletes and leaves the file as it is.
bool RollBackWithJournal(std::vector<std::uint8_t>& content, std::span<const std::uint8_t> journal);

class DiscDatabase {
 public:
  // The player's own file is DiscDatabasePathFor(the program's path). A file that may
  // not be written is opened for reading only: its titles show, and saving is refused.
  DiscDatabase(Files& files, std::string path);
  ~DiscDatabase();
  DiscDatabase(const DiscDatabase&) = delete;
  DiscDatabase& operator=(const DiscDatabase&) = delete;

  // Empties the titles and the program order, then fills them from this disc's record.
  void Load(DiscInfo& info);
  // 1 when the record was stored, 0 otherwise; a failed save leaves the file as it was,
  // and SaveOutcome() tells why it failed.
  int Save(const DiscInfo& info);
  const TitleSaveOutcome& SaveOutcome() const { return outcome_; }

  const std::string& Path() const { return path; }
  bool IsOpen() const { return isOpen == 1; }
  bool IsReadOnly() const { return readOnly_; }
  // The undo journal a save keeps while it rewrites the file.
  std::string JournalPath() const { return DiscJournalPathFor(path); }

 private:
  enum class Usable { No, Yes, JustCreated };
  Usable CheckHeader();
  bool ReadWhole(std::vector<std::uint8_t>& out);
  bool Recover(std::vector<std::uint8_t>& content);
  bool Replace(std::uint32_t offset, std::span<const std::uint8_t> oldTail,
               std::span<const std::uint8_t> newTail);
  bool WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes, std::uint64_t newEnd);
  bool Store(const DiscInfo& info);
  // Keeps the first failure of an operation: the one that stopped it.
  void Fail(TitleSaveFault fault, std::uint32_t error = 0, std::uint32_t offset = 0);
  bool Did(const SysResult& r);
  bool Wrote(const SysResult& r, std::size_t size);

  Files& sys;
  std::string path;
  int isOpen = 0;
  Handle file = kInvalidHandle;
  bool readOnly_ = false;
  std::uint32_t openError_ = 0;  // why the open for writing was refused
  TitleSaveOutcome outcome_;
};

}  // namespace deck
