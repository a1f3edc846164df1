// image: a whole disc copied into a BIN file of its sectors (a data track's all 2,352 bytes
// of each, raw), a cue sheet naming its tracks, sessions and indexes (from the Q
// sub-channel read beside every sector), its catalogue number and ISRCs where the drive
// gives them, and its CD-TEXT packs as read from the lead-in. Loading the sheet as an
// image drive gives back the same disc.

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cdrom/QSubChannel.h"
#include "cdrom/RawRead.h"
#include "discinfo/DiscInfo.h"
#include "discinfo/TextCodes.h"
#include "tools/deckinfo/DeckInfo.h"
#include "tools/deckinfo/HostFiles.h"
#include "tools/deckinfo/ToolSystem.h"
#include "wavexport/RipWorker.h"
#include "wavexport/WavNaming.h"

namespace deckinfo {

namespace {

std::string Msf(std::uint32_t lba) {
  char s[16];
  std::snprintf(s, sizeof s, "%02u:%02u:%02u", lba / 4500, lba / 75 % 60, lba % 75);
  return s;
}

// The name a sheet uses for a file beside it: the path's last part. Both split in the code
// of the host's names, minding double-byte characters whose trail byte looks like '\'.
std::size_t NameStart(const std::string& path) {
  const std::size_t sep = deck::LastSeparator(HostNameCode(), path);
  if (sep != std::string::npos) return sep + 1;
  return path.size() > 1 && path[1] == ':' ? 2 : 0;  // "D:disc.cue"
}

std::string FileName(const std::string& path) { return path.substr(NameStart(path)); }

std::string WithExtension(const std::string& path, const char* extension) {
  const std::size_t start = NameStart(path);
  const std::size_t dot = path.rfind('.');
  return (dot == std::string::npos || dot < start ? path : path.substr(0, dot)) + extension;
}

struct TrackMarks {
  std::map<int, std::uint32_t> indexes;  // index number -> first LBA seen with it
  std::string isrc;
};

// What of the disc the image holds: each session from its first sector to its lead-out.
// The lead-out and the next lead-in between sessions hold nothing a drive reads; a sheet's
// "REM SESSION" line makes its loader put that gap back.
struct Extent {
  std::uint32_t start, end;
  std::uint32_t skipped;  // sectors left out before it: disc LBA minus BIN sector
};

// The sheet's own TITLE, PERFORMER and SONGWRITER lines, for programs that do not read the
// CDTEXTFILE: the first CD-TEXT block whose every text the sheet's character set (the
// host's, as its file names are written) can hold, as rippers write them.
using SheetTexts = std::map<std::pair<int, std::uint8_t>, std::string>;  // (track, pack type) -> text

SheetTexts TextsForSheet(const deck::DiscInfo& info) {
  for (int block = 0; block < 8; ++block) {
    SheetTexts texts;
    bool fits = true, any = false;
    for (const deck::CdTextEntry& e : info.cdTextEntries) {
      if (e.block != block || e.packType < 0x80 || e.packType > 0x82) continue;
      std::u32string text = deck::DecodeCdTextOf(info, e.block, e.doubleByte != 0, e.text);
      if (text == U"\t") {  // CD-TEXT's "the same as the track before"
        auto before = texts.find({e.track - 1, e.packType});
        if (before != texts.end()) texts[{e.track, e.packType}] = before->second;
        continue;
      }
      // A sheet's quoted word has no escapes, and a line ends at a line break.
      for (char32_t& c : text) {
        if (c == '"') c = '\'';
        else if (c < 0x20 || c == 0x7F) c = ' ';
      }
      std::string bytes;
      if (text.empty()) continue;
      if (!HostTextFrom(text, bytes)) {
        fits = false;
        break;
      }
      texts[{e.track, e.packType}] = std::move(bytes);
      any = true;
    }
    if (fits && any) return texts;
  }
  return {};
}

void AddTexts(std::string& sheet, const SheetTexts& texts, int track, const char* indent) {
  static const char* const kCommands[] = {"TITLE", "PERFORMER", "SONGWRITER"};
  for (std::uint8_t type = 0x80; type <= 0x82; ++type) {
    auto it = texts.find({track, type});
    if (it != texts.end()) sheet += std::string(indent) + kCommands[type - 0x80] + " \"" + it->second + "\"\r\n";
  }
}

// Where the sectors of the disc lie: its sessions as extents, with what the BIN leaves out.
struct DiscLayout {
  std::vector<Extent> extents{{0, 0, 0}};
  std::map<int, std::size_t> sessionOf;  // track number -> index in extents
  bool anyData = false;
  std::uint32_t total = 0;  // sectors in the BIN
  std::int32_t toLba = 0;   // what the TOC's addresses are above LBAs
  std::uint32_t StartOf(const deck::TrackInfo& t) const { return static_cast<std::uint32_t>(t.start - toLba); }
  std::uint32_t EndOf(const deck::TrackInfo& t) const { return StartOf(t) + static_cast<std::uint32_t>(t.length); }
};

// The TOC's lengths run to the next track, save where the engine ended the last audio track
// of a session at its lead-out: a track after a hole opens a new session.
DiscLayout LayOut(const deck::DiscInfo& info, std::int32_t toLba) {
  DiscLayout layout;
  layout.toLba = toLba;
  std::vector<Extent>& extents = layout.extents;
  for (std::size_t i = 0; i < info.tracks.size(); ++i) {
    const deck::TrackInfo& t = info.tracks[i];
    layout.anyData = layout.anyData || t.IsDataTrack();
    if (i > 0 && layout.StartOf(t) != extents.back().end) {
      const std::uint32_t end = extents.back().end;
      if (layout.StartOf(t) < end || layout.StartOf(t) - end != deck::kSessionGap) {
        throw CommandError("track " + std::to_string(t.number) + " does not follow its session's lead-out as a cue sheet can show");
      }
      extents.push_back({layout.StartOf(t), layout.StartOf(t), extents.back().skipped + deck::kSessionGap});
    }
    if (layout.EndOf(t) < extents.back().end) throw CommandError("track " + std::to_string(t.number) + " overlaps the one before");
    extents.back().end = layout.EndOf(t);
    layout.sessionOf[t.number] = extents.size() - 1;
  }
  for (const Extent& e : extents) layout.total += e.end - e.start;
  return layout;
}

// What the sectors and their Q frames tell beside the audio.
struct SectorFindings {
  std::map<int, TrackMarks> marks;
  std::map<int, std::uint8_t> modeOf;  // data track number -> mode byte of its first sector
  std::string catalog;
};
const TrackMarks& MarksOf(const SectorFindings& found, int track) {
  static const TrackMarks kNone;
  auto m = found.marks.find(track);
  return m == found.marks.end() ? kNone : m->second;
}
std::uint8_t ModeOf(const SectorFindings& found, int track) {
  auto m = found.modeOf.find(track);
  return m == found.modeOf.end() ? 0 : m->second;
}

// Every sector from LBA 0 (a first track may start later, behind a hidden pregap) to the
// last lead-out but those between sessions, with its Q frame: 13 a time, up to 5 tries
// each, as the ripper reads. A disc with a data track is read as whole raw sectors of any
// type; an audio disc as the ripper reads it, so drives that know only READ CDDA image it too.
SectorFindings CopySectors(deck::CdEngine& engine, const deck::DiscInfo& info, const DiscLayout& layout,
                           HostOutputFile& bin, StopOnSignals& stop, const std::string& out) {
  SectorFindings found;
  std::vector<std::uint8_t> buffer(deck::kRipBlockSectors * deck::kCdDaSubQSectorSize);
  std::vector<std::uint8_t> audio(deck::kRipBlockSectors * deck::kCdDaSectorSize);
  engine.SetReadSpeed(deck::kFastestSpeed);
  int lastTrack = -1, lastIndex = -1;
  std::uint32_t nextAfterPosition = 0;
  for (const Extent& extent : layout.extents) {
    nextAfterPosition = extent.start;
    for (std::uint32_t lba = extent.start; lba < extent.end;) {
      if (stop.Stopping()) throw CommandError("stopped before the end: " + QuotedPath(out) + " and its files were not written");
      const std::uint32_t n = std::min(deck::kRipBlockSectors, extent.end - lba);
      deck::RawReadRequest req{.startLba = lba, .sectorCount = n, .buffer = buffer.data(),
                               .bufferSize = n * deck::kCdDaSubQSectorSize, .subChannel = 1,
                               .wholeSector = layout.anyData ? std::uint8_t{1} : std::uint8_t{0}};
      deck::CdResult r = deck::CdOtherError;
      for (std::uint32_t attempt = 0; attempt < deck::kRipMaxTries && r != deck::CdSuccess; ++attempt) r = engine.ReadAudio(req);
      if (r == deck::CdInvalidRequest) throw CommandError(layout.anyData ? "this drive cannot read whole sectors with their sub-channel" : "this drive cannot read audio data with its sub-channel");
      if (r != deck::CdSuccess) throw CommandError(ReadFailureText(engine, r, lba, n, req.bufferSize) + ", " + std::to_string(deck::kRipMaxTries) + " tries");
      for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t* sector = buffer.data() + std::size_t{i} * deck::kCdDaSubQSectorSize;
        std::copy(sector, sector + deck::kCdDaSectorSize, audio.begin() + std::size_t{i} * deck::kCdDaSectorSize);
        for (const deck::TrackInfo& t : info.tracks) {
          if (t.IsDataTrack() && layout.StartOf(t) == lba + i) found.modeOf[t.number] = sector[15];
        }
        deck::QFrame q;
        if (!deck::DecodeQ(sector + deck::kCdDaSectorSize, q)) continue;
        if (q.adr == 1 && q.track >= 1 && q.track <= 99) {
          // A catalogue or ISRC frame takes the place of a position frame: a change of index
          // seen just after one is taken to have begun with it.
          if (q.track != lastTrack || q.index != lastIndex) found.marks[q.track].indexes.try_emplace(q.index, nextAfterPosition);
          lastTrack = q.track;
          lastIndex = q.index;
          nextAfterPosition = lba + i + 1;
        } else if (q.adr == 2 && found.catalog.empty()) {
          found.catalog = q.catalog;
        } else if (q.adr == 3) {
          // ISRC frames carry no track number: they belong to the track being read.
          for (const deck::TrackInfo& t : info.tracks) {
            if (lba + i >= layout.StartOf(t) && lba + i < layout.EndOf(t) && found.marks[t.number].isrc.empty()) found.marks[t.number].isrc = q.isrc;
          }
        }
      }
      bin.Write(audio.data(), std::size_t{n} * deck::kCdDaSectorSize);
      lba += n;
    }
  }
  engine.SetReadSpeed(deck::kFastestSpeed);
  return found;
}

// The cue sheet of the image: times are places in the BIN, which leaves out the gaps
// between sessions.
std::string SheetText(const deck::DiscInfo& info, const DiscLayout& layout, const SectorFindings& found,
                      const std::string& binName, const std::string* cdtName) {
  const SheetTexts texts = cdtName ? TextsForSheet(info) : SheetTexts{};
  std::string sheet;
  if (!found.catalog.empty()) sheet += "CATALOG " + found.catalog + "\r\n";
  if (cdtName) sheet += "CDTEXTFILE \"" + *cdtName + "\"\r\n";
  AddTexts(sheet, texts, 0, "");
  sheet += "FILE \"" + binName + "\" BINARY\r\n";
  std::size_t session = 0;
  for (const deck::TrackInfo& t : info.tracks) {
    const Extent& extent = layout.extents[layout.sessionOf.at(t.number)];
    if (layout.sessionOf.at(t.number) != session) {
      session = layout.sessionOf.at(t.number);
      char rem[32];
      std::snprintf(rem, sizeof rem, "  REM SESSION %02zu\r\n", session + 1);
      sheet += rem;
    }
    auto at = [&](std::uint32_t lba) { return Msf(lba - extent.skipped); };
    const std::uint32_t start = layout.StartOf(t);
    char line[64];
    const char* mode = "AUDIO";
    if (t.IsDataTrack()) mode = ModeOf(found, t.number) == 2 ? "MODE2/2352" : "MODE1/2352";
    std::snprintf(line, sizeof line, "  TRACK %02d %s\r\n", t.number, mode);
    sheet += line;
    AddTexts(sheet, texts, t.number, "    ");
    const std::uint8_t control = t.controlAdr & 0x0F;
    if (control & 0x0B) {
      sheet += "    FLAGS";
      if (control & 0x02) sheet += " DCP";
      if (control & 0x08) sheet += " 4CH";
      if (control & 0x01) sheet += " PRE";
      sheet += "\r\n";
    }
    const TrackMarks& m = MarksOf(found, t.number);
    if (!m.isrc.empty()) sheet += "    ISRC " + m.isrc + "\r\n";
    // INDEX 00 where the Q channel shows a pregap before the TOC's start (the first
    // track's from LBA 0 on); INDEX 01 is the TOC's; later indexes as the Q channel has them.
    auto pregap = m.indexes.find(0);
    if (pregap != m.indexes.end() && pregap->second < start && pregap->second >= extent.start) sheet += "    INDEX 00 " + at(pregap->second) + "\r\n";
    else if (t.number == info.tracks.front().number && start > 0) sheet += "    INDEX 00 " + at(0) + "\r\n";
    sheet += "    INDEX 01 " + at(start) + "\r\n";
    for (auto [index, from] : m.indexes) {
      if (index < 2 || from <= start) continue;
      std::snprintf(line, sizeof line, "    INDEX %02d %s\r\n", index, at(from).c_str());
      sheet += line;
    }
  }
  return sheet;
}

void Report(Context& c, const std::string& out, const std::string& binPath, const deck::DiscInfo& info,
            const DiscLayout& layout, const SectorFindings& found, std::size_t cdTextBytes) {
  if (c.options().json) {
    JsonWriter j(c.out());
    j.BeginObject();
    j.String("cue", PathText(out));
    j.String("bin", PathText(binPath));
    j.Number("sectors", layout.total);
    j.Number("tracks", static_cast<long long>(info.tracks.size()));
    j.Number("cdTextBytes", static_cast<long long>(cdTextBytes));
    j.String("catalog", found.catalog);
    j.EndObject();
    j.Finish();
  } else {
    std::fprintf(c.out(), "%s: %zu tracks, %u sectors in %s%s%s\n", PathText(out).c_str(), info.tracks.size(), layout.total,
                 PathText(binPath).c_str(), cdTextBytes ? ", CD-TEXT" : "", found.catalog.empty() ? "" : ", catalogue number");
  }
}

int Image(Context& c) {
  const std::string* out = c.options().Value("out");
  if (!out) throw UsageError("image needs --out FILE.cue");
  deck::CdEngine& engine = c.Engine();
  deck::DiscInfo info;
  if (deck::CdResult r = engine.ReadDiscInfo(info, 0); r != deck::CdSuccess && info.tracks.empty()) {
    throw CommandError("reading the disc failed: " + CdResultText(r));
  }
  if (info.tracks.empty()) throw CommandError("the disc has no tracks");
  const DiscLayout layout = LayOut(info, engine.Family() == deck::SystemFamily::Nt ? deck::kLbaToFrameOffset : 0);

  std::vector<std::uint8_t> cdText;
  const bool haveCdText = engine.ReadCdTextPacks(cdText) == deck::CdSuccess && cdText.size() > 4;

  // All three files are made (and their places checked) before the first read.
  StopOnSignals stop;
  const std::vector<std::string> imageFiles = c.ImageFiles();
  HostOutputFile cue(*out, imageFiles);
  HostOutputFile bin(WithExtension(*out, ".bin"), imageFiles);
  std::unique_ptr<HostOutputFile> cdt;
  if (haveCdText) cdt = std::make_unique<HostOutputFile>(WithExtension(*out, ".cdt"), imageFiles);

  const SectorFindings found = CopySectors(engine, info, layout, bin, stop, *out);
  const std::string cdtName = FileName(WithExtension(*out, ".cdt"));
  const std::string sheet = SheetText(info, layout, found, FileName(bin.path()), haveCdText ? &cdtName : nullptr);

  // The packs without the reply's 4-byte header: the form other programs read.
  if (cdt) cdt->Write(cdText.data() + 4, cdText.size() - 4);
  cue.Write(sheet.data(), sheet.size());

  // The sheet and the files it names must always match, and a rename commits one file at
  // a time. So the new set is first complete under its part names; then the old sheet
  // goes, then the BIN and CD-TEXT files take their places, and the new sheet comes last.
  // A kill before the old sheet goes leaves the old set whole; after the new sheet is in
  // place, the new set; in between there is no sheet at all, never a sheet naming files
  // it was not made with. Part files a kill leaves are removed by the next run.
  if (cdt) cdt->Finish();
  bin.Finish();
  cue.Finish();
  if (stop.Stopping()) throw CommandError("stopped before the end: " + QuotedPath(*out) + " and its files were not written");
  bool removedOldSheet = false;
  {
    HostFiles files;
    if (files.files().Examine(*out).kind == deck::FileKind::Regular) {
      removedOldSheet = true;
      if (const deck::SysResult r = files.files().RemoveFile(*out); !r) {
        throw CommandError("cannot replace " + QuotedPath(*out) + ": " + HostFileError(r.error) + "; the old sheet and its files are left as they were");
      }
    }
  }
  try {
    if (cdt) cdt->Commit();
    bin.Commit();
    cue.Commit();
  } catch (const CommandError& e) {
    if (!removedOldSheet) throw;
    throw CommandError(e.message() + "; the older sheet " + QuotedPath(*out) + " was removed before, so that no sheet names files it was not made with");
  }

  Report(c, *out, bin.path(), info, layout, found, haveCdText ? cdText.size() - 4 : 0);
  return 0;
}

RegisterCommand image({"image", "--out FILE.cue", Image});

}  // namespace
}  // namespace deckinfo
