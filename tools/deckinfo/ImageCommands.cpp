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

// The TOC's lengths run to the next track, save where the engine ended the last audio track
// of a session at its lead-out: a track after a hole opens a new session.
int Image(Context& c) {
  const std::string* out = c.options().Value("out");
  if (!out) throw UsageError("image needs --out FILE.cue");
  deck::CdEngine& engine = c.Engine();
  deck::DiscInfo info;
  if (deck::CdResult r = engine.ReadDiscInfo(info, 0); r != deck::CdSuccess && info.tracks.empty()) {
    throw CommandError("reading the disc failed (" + std::to_string(r) + ")");
  }
  if (info.tracks.empty()) throw CommandError("the disc has no tracks");
  const std::int32_t toLba = engine.Family() == deck::SystemFamily::Nt ? deck::kLbaToFrameOffset : 0;
  auto startOf = [&](const deck::TrackInfo& t) { return static_cast<std::uint32_t>(t.start - toLba); };
  auto endOf = [&](const deck::TrackInfo& t) { return startOf(t) + static_cast<std::uint32_t>(t.length); };

  std::vector<Extent> extents{{0, 0, 0}};
  std::map<int, std::size_t> sessionOf;  // track number -> index in extents
  bool anyData = false;
  for (std::size_t i = 0; i < info.tracks.size(); ++i) {
    const deck::TrackInfo& t = info.tracks[i];
    anyData = anyData || t.IsDataTrack();
    if (i > 0 && startOf(t) != extents.back().end) {
      const std::uint32_t end = extents.back().end;
      if (startOf(t) < end || startOf(t) - end != deck::kSessionGap) {
        throw CommandError("track " + std::to_string(t.number) + " does not follow its session's lead-out as a cue sheet can show");
      }
      extents.push_back({startOf(t), startOf(t), extents.back().skipped + deck::kSessionGap});
    }
    if (endOf(t) < extents.back().end) throw CommandError("track " + std::to_string(t.number) + " overlaps the one before");
    extents.back().end = endOf(t);
    sessionOf[t.number] = extents.size() - 1;
  }
  std::uint32_t total = 0;
  for (const Extent& e : extents) total += e.end - e.start;

  std::vector<std::uint8_t> cdText;
  const bool haveCdText = engine.ReadCdTextPacks(cdText) == deck::CdSuccess && cdText.size() > 4;

  // All three files are made (and their places checked) before the first read.
  StopOnSignals stop;
  const std::vector<std::string> imageFiles = c.ImageFiles();
  HostOutputFile cue(*out, imageFiles);
  HostOutputFile bin(WithExtension(*out, ".bin"), imageFiles);
  std::unique_ptr<HostOutputFile> cdt;
  if (haveCdText) cdt = std::make_unique<HostOutputFile>(WithExtension(*out, ".cdt"), imageFiles);

  // Every sector from LBA 0 (a first track may start later, behind a hidden pregap) to the
  // last lead-out but those between sessions, with its Q frame: 13 a time, up to 5 tries each, as the ripper reads. A disc
  // with a data track is read as whole raw sectors of any type; an audio disc as the ripper
  // reads it, so drives that know only READ CDDA image it too.
  std::map<int, TrackMarks> marks;
  std::map<int, std::uint8_t> modeOf;  // data track number -> mode byte of its first sector
  std::string catalog;
  std::vector<std::uint8_t> buffer(deck::kRipBlockSectors * deck::kCdDaSubQSectorSize);
  std::vector<std::uint8_t> audio(deck::kRipBlockSectors * deck::kCdDaSectorSize);
  engine.SetReadSpeed(deck::kFastestSpeed);
  int lastTrack = -1, lastIndex = -1;
  std::uint32_t nextAfterPosition = 0;
  for (const Extent& extent : extents) {
    nextAfterPosition = extent.start;
    for (std::uint32_t lba = extent.start; lba < extent.end;) {
      if (stop.Stopping()) throw CommandError("stopped before the end: " + QuotedPath(*out) + " and its files were not written");
      const std::uint32_t n = std::min(deck::kRipBlockSectors, extent.end - lba);
      deck::RawReadRequest req{.startLba = lba, .sectorCount = n, .buffer = buffer.data(),
                               .bufferSize = n * deck::kCdDaSubQSectorSize, .subChannel = 1,
                               .wholeSector = anyData ? std::uint8_t{1} : std::uint8_t{0}};
      deck::CdResult r = deck::CdOtherError;
      for (std::uint32_t attempt = 0; attempt < deck::kRipMaxTries && r != deck::CdSuccess; ++attempt) r = engine.ReadAudio(req);
      if (r == deck::CdInvalidRequest) throw CommandError(anyData ? "this drive cannot read whole sectors with their sub-channel" : "this drive cannot read audio data with its sub-channel");
      if (r != deck::CdSuccess) throw CommandError("reading sectors from LBA " + std::to_string(lba) + " failed (" + std::to_string(r) + ")");
      for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t* sector = buffer.data() + std::size_t{i} * deck::kCdDaSubQSectorSize;
        std::copy(sector, sector + deck::kCdDaSectorSize, audio.begin() + std::size_t{i} * deck::kCdDaSectorSize);
        for (const deck::TrackInfo& t : info.tracks) {
          if (t.IsDataTrack() && startOf(t) == lba + i) modeOf[t.number] = sector[15];
        }
        deck::QFrame q;
        if (!deck::DecodeQ(sector + deck::kCdDaSectorSize, q)) continue;
        if (q.adr == 1 && q.track >= 1 && q.track <= 99) {
          // A catalogue or ISRC frame takes the place of a position frame: a change of index
          // seen just after one is taken to have begun with it.
          if (q.track != lastTrack || q.index != lastIndex) marks[q.track].indexes.try_emplace(q.index, nextAfterPosition);
          lastTrack = q.track;
          lastIndex = q.index;
          nextAfterPosition = lba + i + 1;
        } else if (q.adr == 2 && catalog.empty()) {
          catalog = q.catalog;
        } else if (q.adr == 3) {
          // ISRC frames carry no track number: they belong to the track being read.
          for (const deck::TrackInfo& t : info.tracks) {
            if (lba + i >= startOf(t) && lba + i < endOf(t) && marks[t.number].isrc.empty()) marks[t.number].isrc = q.isrc;
          }
        }
      }
      bin.Write(audio.data(), std::size_t{n} * deck::kCdDaSectorSize);
      lba += n;
    }
  }
  engine.SetReadSpeed(deck::kFastestSpeed);

  std::string sheet;
  if (!catalog.empty()) sheet += "CATALOG " + catalog + "\r\n";
  if (haveCdText) sheet += "CDTEXTFILE \"" + FileName(WithExtension(*out, ".cdt")) + "\"\r\n";
  sheet += "FILE \"" + FileName(bin.path()) + "\" BINARY\r\n";
  std::size_t session = 0;
  for (const deck::TrackInfo& t : info.tracks) {
    const Extent& extent = extents[sessionOf[t.number]];
    if (sessionOf[t.number] != session) {
      session = sessionOf[t.number];
      char rem[32];
      std::snprintf(rem, sizeof rem, "  REM SESSION %02zu\r\n", session + 1);
      sheet += rem;
    }
    // Times in the sheet are places in the BIN, which leaves out the gaps between sessions.
    auto at = [&](std::uint32_t lba) { return Msf(lba - extent.skipped); };
    const std::uint32_t start = startOf(t);
    char line[64];
    const char* mode = "AUDIO";
    if (t.IsDataTrack()) mode = modeOf[t.number] == 2 ? "MODE2/2352" : "MODE1/2352";
    std::snprintf(line, sizeof line, "  TRACK %02d %s\r\n", t.number, mode);
    sheet += line;
    const std::uint8_t control = t.controlAdr & 0x0F;
    if (control & 0x0B) {
      sheet += "    FLAGS";
      if (control & 0x02) sheet += " DCP";
      if (control & 0x08) sheet += " 4CH";
      if (control & 0x01) sheet += " PRE";
      sheet += "\r\n";
    }
    const TrackMarks& m = marks[t.number];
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

  if (cdt) cdt->Write(cdText.data(), cdText.size());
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
    if (files.system().Examine(*out).kind == deck::FileKind::Regular) {
      removedOldSheet = true;
      if (const deck::SysResult r = files.system().RemoveFile(*out); !r) {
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

  if (c.options().json) {
    JsonWriter j(c.out());
    j.BeginObject();
    j.String("cue", PathText(*out));
    j.String("bin", PathText(bin.path()));
    j.Number("sectors", total);
    j.Number("tracks", static_cast<long long>(info.tracks.size()));
    j.Number("cdTextBytes", haveCdText ? static_cast<long long>(cdText.size()) : 0);
    j.String("catalog", catalog);
    j.EndObject();
    j.Finish();
  } else {
    std::fprintf(c.out(), "%s: %zu tracks, %u sectors in %s%s%s\n", PathText(*out).c_str(), info.tracks.size(), total,
                 PathText(bin.path()).c_str(), haveCdText ? ", CD-TEXT" : "", catalog.empty() ? "" : ", catalogue number");
  }
  return 0;
}

RegisterCommand image({"image", "--out FILE.cue", Image});

}  // namespace
}  // namespace deckinfo
