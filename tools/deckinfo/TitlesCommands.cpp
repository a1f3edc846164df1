// The title commands: titles (the disc's database record and the text rules per track)
// and db FILE.DCK (every record of a database file).

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "discinfo/DiscDatabase.h"
#include "discinfo/DiscInfo.h"
#include "discinfo/TextCodes.h"
#include "platform/TextCodec.h"
#include "tools/deckinfo/DeckInfo.h"

#include "tools/deckinfo/HostFiles.h"

namespace deckinfo {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Far beyond any real database (10,000 discs take about 3 MB), and small enough to hold.
constexpr std::uint64_t kLargestDatabase = 256u << 20;

bool HasHeader(const Bytes& file) {
  return file.size() >= deck::kDiscDatabaseHeaderSize &&
         std::equal(file.begin(), file.begin() + deck::kDiscDatabaseHeaderSize, deck::kDiscDatabaseHeader);
}

// The file as the player's next open sees it: a save that was interrupted left an undo
// journal beside the file, and that open rolls the file back with it (or deletes a journal
// that had not been completed). Only looking here, nothing is written.
struct Database {
  Bytes bytes;
  enum class Journal { None, RolledBack, Ignored } journal = Journal::None;
  std::string journalPath;

  const char* JournalName() const {
    return journal == Journal::RolledBack ? "rolledBack" : journal == Journal::Ignored ? "ignored" : "none";
  }
  void PrintJournal(TextOut& out) const {
    if (journal == Journal::None) return;
    out << "undo journal " << QuotedPath(journalPath)
        << (journal == Journal::RolledBack
                ? ": a save was interrupted; shown as the player's next open rolls it back"
                : ": incomplete, the file was not touched; the player's next open deletes it");
    out.EndLine();
  }
};

Database ReadDatabase(const std::string& path) {
  Database d;
  d.bytes = ReadHostFile(path, kLargestDatabase);
  d.journalPath = deck::DiscJournalPathFor(path);
  HostFiles files;
  if (files.files().Examine(d.journalPath).kind != deck::FileKind::Missing) {
    const Bytes journal = ReadHostFile(d.journalPath, kLargestDatabase);
    d.journal = deck::RollBackWithJournal(d.bytes, journal) ? Database::Journal::RolledBack : Database::Journal::Ignored;
  }
  // A file the player would refuse to use is refused by both commands alike; an empty file
  // is a database without records (the player writes the header on first use).
  if (!d.bytes.empty() && !HasHeader(d.bytes)) {
    throw CommandError(QuotedPath(path) + " is not a disc-title database (it does not begin with the header)");
  }
  return d;
}

void Text(JsonWriter& j, const std::string& key, const std::string& bytes) {
  j.String(key + "Hex", Hex(bytes));
  j.String(key, Utf8From932(bytes));
}

void Numbers(JsonWriter& j, std::string_view key, const auto& values) {
  j.BeginArray(key);
  for (auto v : values) j.Number({}, static_cast<long long>(v));
  j.EndArray();
}

// What the player shows: the user's title (code page 932) or the CD-TEXT in its block's
// character code, as characters, and the bytes it comes from.
struct ShownText {
  std::u32string text;
  std::string bytes;
};
ShownText Showing(const std::string& user, const std::string& cdText, std::u32string text) {
  return {std::move(text), user.empty() ? cdText : user};
}
ShownText AlbumTitle(const deck::DiscInfo& d) {
  return Showing(d.albumTitle, d.albumCdText.title, deck::ShownAlbumTitle(d));
}
ShownText AlbumArtist(const deck::DiscInfo& d) {
  return Showing(d.albumArtist, d.albumCdText.performer, deck::ShownAlbumArtist(d));
}
ShownText Title(const deck::TrackInfo& t) { return Showing(t.title, t.cdText.title, deck::ShownTitle(t)); }
ShownText Artist(const deck::TrackInfo& t) { return Showing(t.artist, t.cdText.performer, deck::ShownArtist(t)); }

void Text(JsonWriter& j, const std::string& key, const ShownText& shown) {
  j.String(key + "Hex", Hex(shown.bytes));
  j.String(key, deck::Utf8FromCodePoints(shown.text));
}

std::string Line(const ShownText& shown) { return "\"" + Printable(shown.text) + "\" [" + Hex(shown.bytes) + "]"; }

int Titles(Context& c) {
  deck::DiscInfo info;
  if (deck::CdResult r = c.Engine().ReadDiscInfo(info, 0); r != deck::CdSuccess) {
    throw CommandError("reading the disc: " + CdResultText(r));
  }
  // No default: with --image the machine's own program path names no host file.
  const std::string* db = c.options().Value("db");
  if (!db) throw UsageError("titles needs --db FILE.DCK (the file beside the player)");
  const std::string& path = *db;
  const Database database = ReadDatabase(path);
  const Bytes& file = database.bytes;

  const std::vector<std::uint32_t> key = deck::DiscKey(info);
  const std::optional<deck::DiscRecordSpan> at = deck::FindDiscRecord(file, key);
  const bool loaded = deck::ApplyDiscRecord(file, info);
  if (c.options().json) {
    JsonWriter j(c.out());
    j.BeginObject();
    j.String("database", PathText(path));
    j.String("undoJournal", database.JournalName());
    Numbers(j, "key", key);
    j.Bool("found", at.has_value());
    j.Bool("loaded", loaded);
    if (at) {
      j.Number("offset", at->offset);
      j.Number("size", at->size);
    }
    Numbers(j, "programOrder", info.programOrder);
    Text(j, "albumTitle", info.albumTitle);
    Text(j, "albumArtist", info.albumArtist);
    Text(j, "displayAlbumTitle", AlbumTitle(info));
    Text(j, "displayAlbumArtist", AlbumArtist(info));
    j.BeginArray("tracks");
    for (const deck::TrackInfo& t : info.tracks) {
      j.BeginObject();
      j.Number("number", t.number);
      j.Number("start", t.start);
      Text(j, "title", t.title);
      Text(j, "artist", t.artist);
      Text(j, "displayTitle", Title(t));
      Text(j, "displayArtist", Artist(t));
      j.EndObject();
    }
    j.EndArray();
    j.EndObject();
    j.Finish();
    return 0;
  }
  TextOut out(c.out());
  out << "database " << QuotedPath(path);
  out.EndLine();
  database.PrintJournal(out);
  out << "key ";
  out.Joined(key).EndLine();
  if (at) {
    out << "record at " << at->offset << ", " << at->size << " bytes" << (loaded ? "" : " (unreadable)");
  } else {
    out << "no record for this disc";
  }
  out.EndLine();
  out << "program ";
  out.Joined(info.programOrder).EndLine();
  out << "album " << Line(AlbumTitle(info)) << "  artist " << Line(AlbumArtist(info));
  out.EndLine();
  for (const deck::TrackInfo& t : info.tracks) {
    if (t.number >= 0 && t.number < 10) out << ' ';
    out << t.number << "  " << Line(Title(t)) << "  " << Line(Artist(t));
    out.EndLine();
  }
  return 0;
}

int Db(Context& c) {
  if (c.options().positional.size() != 1) throw UsageError("db needs one FILE.DCK");
  const std::string& path = c.options().positional[0];
  const Database database = ReadDatabase(path);
  const Bytes& file = database.bytes;
  const bool header = HasHeader(file);
  bool damaged = false;
  const std::vector<deck::DiscRecordSpan> spans =
      header ? deck::ListDiscRecords(file, damaged) : std::vector<deck::DiscRecordSpan>{};
  const std::optional<std::uint32_t> damagedAt = header ? deck::DamagedRecordAt(file) : std::nullopt;
  const std::span<const std::uint8_t> all(file);

  JsonWriter j(c.out());
  TextOut out(c.out());
  if (c.options().json) {
    j.BeginObject();
    j.String("path", PathText(path));
    j.Number("size", static_cast<long long>(file.size()));
    j.Bool("header", header);
    j.Bool("damaged", damaged);
    if (damagedAt) j.Number("damagedAt", *damagedAt);
    j.String("undoJournal", database.JournalName());
    j.BeginArray("records");
  } else {
    out << QuotedPath(path) << ": " << file.size() << " bytes, " << (header ? "database header" : "empty: no records yet");
    out.EndLine();
    database.PrintJournal(out);
  }
  deck::DiscRecord rec;  // one for all: its room is kept from record to record
  for (const deck::DiscRecordSpan& s : spans) {
    const bool readable = deck::ParseDiscRecord(all.subspan(s.offset, s.size), rec);
    if (c.options().json) {
      j.BeginObject();
      j.Number("offset", s.offset);
      j.Number("size", s.size);
      j.Bool("readable", readable);
      Numbers(j, "key", rec.key);
      Numbers(j, "programOrder", rec.program);
      j.BeginArray("texts");
      for (const std::string& t : rec.texts) {
        j.BeginObject();
        Text(j, "text", t);
        j.EndObject();
      }
      j.EndArray();
      j.EndObject();
      continue;
    }
    out << "record at " << s.offset << ", " << s.size << " bytes" << (readable ? "" : " (unreadable)");
    out.EndLine();
    out << "  key ";
    out.Joined(rec.key).EndLine();
    out << "  program ";
    out.Joined(rec.program).EndLine();
    for (std::size_t i = 0; i < rec.texts.size(); ++i) {
      // Each label in one piece, padded to the one width.
      out << (i == 0   ? std::string_view("  album title  ")
              : i == 1 ? std::string_view("  album artist ")
              : i % 2 == 0 ? std::string_view("  title        ")
                           : std::string_view("  artist       "));
      out.Shown(rec.texts[i]).EndLine();
    }
  }
  if (c.options().json) {
    j.EndArray();
    j.EndObject();
    j.Finish();
  } else if (damagedAt) {
    // The player's own refusal, in the same words: it saves nothing into such a file.
    out << "damaged record at byte " << *damagedAt
        << ": the rest of the file holds no readable record, and the player saves no titles into it";
    out.EndLine();
  }
  return 0;
}

RegisterCommand titles({"titles", "--db FILE.DCK", Titles});
RegisterCommand db({"db", "FILE.DCK", Db});

}  // namespace
}  // namespace deckinfo
