// rip: tracks saved as WAV files through the player's own reading worker, with what a
// user needs to trust the copy: sectors and samples against the TOC, the reads that
// needed retries, the CRC-32 of the PCM data and the AccurateRip checksums; --verify
// reads every track again and compares. --offset corrects the drive's read offset,
// --secure checks every block and reads suspect sectors again, --accuraterip compares the
// checksums with a saved database response; audio hidden before track 1 is track 0.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cdrom/RawRead.h"
#include "tools/deckinfo/AccurateRip.h"
#include "discinfo/DiscIds.h"
#include "discinfo/DiscInfo.h"
#include "tools/deckinfo/DeckInfo.h"
#include "tools/deckinfo/HostFiles.h"
#include "tools/deckinfo/ToolSystem.h"
#include "wavexport/RipChecksums.h"
#include "wavexport/RipWorker.h"
#include "wavexport/WavNaming.h"
#include "wavexport/WavWriter.h"

#ifdef _WIN32
#include <io.h>
#define DECK_ISATTY(f) _isatty(_fileno(f))
#else
#include <unistd.h>
#define DECK_ISATTY(f) isatty(fileno(f))
#endif

namespace deckinfo {

namespace {

struct Retried {
  std::uint32_t lba, count, attempts;
  bool failed = false;  // the block every try failed on, where the rip stopped
};

struct Suspect {
  std::int64_t lba;  // the file's sector, at its place on the disc
  bool repaired;
  std::uint32_t reads;
};

struct TrackReport {
  TrackReport(const deck::TrackInfo& t, std::int32_t index, std::string p, bool first, bool last)
      : number(t.number), trackIndex(index), path(std::move(p)), tocSectors(static_cast<std::uint32_t>(t.length)),
        accurateRip(tocSectors * deck::kSamplesPerSector, first, last) {}
  int number;
  std::int32_t trackIndex;
  std::string path;
  std::uint32_t tocSectors;
  std::uint64_t sectors = 0;    // read and handed to the file
  std::uint64_t fileBytes = 0;  // the file's size after the run; 0 when there is none
  std::uint32_t retries = 0;
  std::vector<Retried> retried;
  deck::Crc32 crc;
  deck::AccurateRipSums accurateRip;
  std::optional<std::uint32_t> testCrc;  // --verify: the second reading's CRC
  std::int64_t firstLba = 0;             // the track's sectors on the disc
  std::vector<Suspect> suspects;         // --secure: sectors that read wrong
  std::uint32_t edgeSilence = 0;         // samples the drive had no sector for
  std::optional<deck::AccurateRipTrackResult> accurate;  // --accuraterip
  std::string failure;                   // why this track's file could not be made

  bool Damaged() const {
    for (const Suspect& x : suspects) {
      if (!x.repaired) return true;
    }
    return false;
  }
  const char* SecureText() const { return Damaged() ? "DAMAGED" : suspects.empty() ? "known good" : "repaired"; }

  bool Complete() const {
    return sectors == tocSectors && fileBytes == deck::kWavHeaderBytes + std::uint64_t{tocSectors} * deck::kCdDaSectorSize;
  }
  bool Verified() const { return testCrc && *testCrc == crc.Value(); }
};

const char* ResultText(std::uint32_t r) {
  switch (r) {
    case deck::RipDone: return "done";
    case deck::RipCancelled: return "cancelled";
    case deck::RipNoMemory: return "out of memory";
    case deck::RipCreateError: return "the file could not be created";
    case deck::RipFinishError: return "the file could not be finished";
    case deck::RipReadError: return "a block could not be read in 5 tries";
    case deck::RipAudioUnsupported: return "this drive cannot read audio data";
    case deck::RipWriteError: return "writing to the file failed";
    default: return "error";
  }
}

// The worker's blocks, counted against the track the progress record names.
class Recorder : public deck::RipBlockObserver, public deck::ReadPlanObserver {
  TrackReport* Current() {
    auto it = byIndex_.find(progress_.trackIndex);
    return it == byIndex_.end() ? nullptr : it->second;
  }

 public:
  Recorder(const deck::RipProgress& progress, std::map<std::int32_t, TrackReport*>& byIndex, bool checksums)
      : progress_(progress), byIndex_(byIndex), checksums_(checksums) {}

  void OnBlock(std::uint32_t lba, std::uint32_t count, int attempts, const std::uint8_t* data) override {
    auto it = byIndex_.find(progress_.trackIndex);
    if (it == byIndex_.end()) return;
    TrackReport& t = *it->second;
    t.sectors += count;
    if (attempts > 1) {
      t.retries += static_cast<std::uint32_t>(attempts - 1);
      t.retried.push_back({lba, count, static_cast<std::uint32_t>(attempts)});
    }
    if (!checksums_) return;
    t.crc.Update(data, std::size_t{count} * deck::kCdDaSectorSize);
    t.accurateRip.Update(data, std::size_t{count} * deck::kCdDaSectorSize);
  }

  void OnSuspect(std::int64_t lba, bool repaired, std::uint32_t reads) override {
    if (TrackReport* t = Current()) t->suspects.push_back({lba, repaired, reads});
  }
  void OnEdgeSilence(std::uint32_t samples) override {
    if (TrackReport* t = Current()) t->edgeSilence += samples;
  }

 private:
  const deck::RipProgress& progress_;
  std::map<std::int32_t, TrackReport*>& byIndex_;
  const bool checksums_;
};

class CrcSink : public deck::RipBlockSink {
 public:
  bool Append(const std::uint8_t* data, std::uint32_t bytes) override {
    crc.Update(data, bytes);
    return true;
  }
  deck::Crc32 crc;
};

// One line on the terminal, nothing when the output goes elsewhere. Blocks come far faster
// than anyone reads (thousands a second from an image drive) and every rewrite costs the
// rip time, so the line changes at most ten times a second.
class ProgressLine : public deck::RipNoticeTarget {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kEvery = std::chrono::milliseconds(100);

  ProgressLine(bool shown, std::uint64_t totalSectors, const char* what, const deck::DiscInfo& disc)
      : shown_(shown), total_(totalSectors ? totalSectors : 1), what_(what), disc_(disc) {}
  ~ProgressLine() override {
    if (shown_ && drawn_) std::fprintf(stderr, "\r%60s\r", "");
  }
  void Post(std::uint32_t, std::uintptr_t wParam, std::intptr_t lParam) override {
    if (!shown_ || wParam != deck::kRipNoticeProgress) return;
    const Clock::time_point now = Clock::now();
    if (drawn_ && now - last_ < kEvery) return;
    last_ = now;
    const auto* p = reinterpret_cast<const deck::RipProgress*>(lParam);
    const std::size_t index = static_cast<std::size_t>(p->trackIndex);
    const int number = index < disc_.tracks.size() ? disc_.tracks[index].number : 0;
    std::fprintf(stderr, "\r%s: track %2d, %3u%% of all", what_, number,
                 static_cast<unsigned>(std::uint64_t{p->totalDone} * 100 / total_));
    drawn_ = true;
  }

 private:
  bool shown_;
  std::uint64_t total_;
  const char* what_;
  const deck::DiscInfo& disc_;
  bool drawn_ = false;
  Clock::time_point last_;
};

std::string Hex32(std::uint32_t v) {
  char s[12];
  std::snprintf(s, sizeof s, "%08X", v);
  return s;
}

// How the disc was read, for the log's head.
struct RipSetup {
  DriveIdentity drive;
  std::int32_t offset = 0;
  std::string offsetSource;
  bool secure = false, c2 = false, overread = false, accurateRip = false;
  std::string ReadMode() const {
    return !secure ? "plain" : c2 ? "secure, C2 error pointers" : "secure, every block read twice";
  }
};

std::string Signed(std::int32_t v) { return (v > 0 ? "+" : "") + std::to_string(v); }

// A position in the track as m:ss.ff (minutes, seconds, frames of 1/75 s).
std::string TrackTime(std::int64_t frames) {
  if (frames < 0) frames = 0;
  char s[24];
  std::snprintf(s, sizeof s, "%lld:%02lld.%02lld", static_cast<long long>(frames / 4500),
                static_cast<long long>(frames / 75 % 60), static_cast<long long>(frames % 75));
  return s;
}

// What stopped the worker, in words: the file and the system's reason, or the sectors and
// the drive's sense data.
std::string FailureText(deck::CdEngine& engine, deck::RipResult result, const deck::RipFailure& failure,
                        const std::string& path) {
  switch (result) {
    case deck::RipCreateError:
      // The part file is created only where none stands, so "exists" is about NAME.part,
      // which is not ours: the target itself may well be missing.
      if (failure.systemError == deck::win::kErrorFileExists) {
        return "cannot create " + QuotedPath(path) + ": " +
               deck::RefusalText({.refusal = deck::OutputRefusal::PartInTheWay});
      }
      return "cannot create " + QuotedPath(path) + ": " + SystemReason(failure.systemError);
    case deck::RipWriteError:
      return "cannot write " + QuotedPath(path) + ": " + SystemReason(failure.systemError);
    case deck::RipFinishError:
      return "cannot finish " + QuotedPath(path) + ": " + SystemReason(failure.systemError);
    case deck::RipReadError:
      if (failure.count == 0) break;
      return ReadFailureText(engine, failure.read, failure.lba, failure.count, failure.count * deck::kCdDaSectorSize) +
             ", " + std::to_string(deck::kRipMaxTries) + " tries";
    case deck::RipCancelled: return "stopped before the end";
    default: break;
  }
  return ResultText(result);
}

// error: empty when every file is complete (and read the same twice); with --json it
// goes into the report, which stays the one document on the output.
void Report(std::FILE* f, bool json, std::uint32_t result, bool checksums, bool verify, const deck::DiscIds& ids,
            const std::vector<TrackReport>& tracks, const std::string& error, const RipSetup& setup,
            std::uint32_t systemError) {
  const bool ok = error.empty();
  if (json) {
    JsonWriter j(f);
    j.BeginObject();
    if (!ok) {
      j.String("error", error);
      j.Number("exitStatus", 1);
      if (systemError) j.Number("systemError", systemError);
    }
    j.String("program", "deckinfo (Corvane CD PLAYER)");
    j.BeginObject("drive");
    j.String("vendor", setup.drive.vendor);
    j.String("product", setup.drive.product);
    j.String("revision", setup.drive.revision);
    j.EndObject();
    j.Number("readOffset", setup.offset);
    j.String("readOffsetSource", setup.offsetSource);
    j.String("readMode", setup.ReadMode());
    j.Bool("overread", setup.overread);
    j.Number("result", result);
    j.String("resultText", ResultText(result));
    j.Bool("complete", ok);
    if (ids.valid) j.String("accurateRipDisc", ids.AccurateRipName());
    j.BeginArray("tracks");
    for (const TrackReport& t : tracks) {
      j.BeginObject();
      j.Number("number", t.number);
      j.String("path", PathText(t.path));
      j.Number("tocSectors", t.tocSectors);
      j.Number("sectors", static_cast<long long>(t.sectors));
      j.Number("tocSamples", static_cast<long long>(t.tocSectors) * deck::kSamplesPerSector);
      j.Number("samples", static_cast<long long>(t.sectors * deck::kSamplesPerSector));
      j.Number("fileBytes", static_cast<long long>(t.fileBytes));
      j.Bool("complete", t.Complete());
      j.Number("firstLba", t.firstLba);
      j.Number("lastLba", t.firstLba + t.tocSectors - 1);
      j.Number("edgeSilenceSamples", t.edgeSilence);
      if (setup.secure) {
        j.String("secure", t.Damaged() ? "damaged" : t.suspects.empty() ? "good" : "repaired");
        j.BeginArray("suspicious");
        for (const Suspect& x : t.suspects) {
          j.BeginObject();
          j.Number("lba", x.lba);
          j.String("time", TrackTime(x.lba - t.firstLba));
          j.Number("reads", x.reads);
          j.Bool("repaired", x.repaired);
          j.EndObject();
        }
        j.EndArray();
      }
      if (setup.accurateRip && t.number == 0) {
        j.BeginObject("accurateRip");
        j.String("result", "not checked");
        j.EndObject();
      }
      if (t.accurate) {
        j.BeginObject("accurateRip");
        j.String("result", AccurateRipWord(t.accurate->match));
        j.Number("confidence", t.accurate->confidence);
        j.Number("totalConfidence", t.accurate->totalConfidence);
        j.Number("version", t.accurate->version);
        j.EndObject();
      }
      j.Number("retries", t.retries);
      j.BeginArray("retriedSectors");
      for (const Retried& r : t.retried) {
        j.BeginObject();
        j.Number("lba", r.lba);
        j.Number("count", r.count);
        j.Number("attempts", r.attempts);
        if (r.failed) j.Bool("failed", true);
        j.EndObject();
      }
      j.EndArray();
      if (!t.failure.empty()) j.String("failure", t.failure);
      // A checksum of part of a track matches nothing and would only mislead.
      if (checksums && t.Complete()) {
        j.String("crc32", Hex32(t.crc.Value()));
        j.String("accurateRipV1", Hex32(t.accurateRip.V1()));
        j.String("accurateRipV2", Hex32(t.accurateRip.V2()));
      }
      if (verify && t.Complete()) {
        j.String("testCrc32", t.testCrc ? Hex32(*t.testCrc) : "");
        j.String("copyCrc32", Hex32(t.crc.Value()));
        j.Bool("verified", t.Verified());
      }
      j.EndObject();
    }
    j.EndArray();
    j.EndObject();
    j.Finish();
    return;
  }
  std::fprintf(f, "deckinfo (Corvane CD PLAYER) rip\n");
  std::fprintf(f, "drive: %s %s %s\n", setup.drive.vendor.c_str(), setup.drive.product.c_str(),
               setup.drive.revision.c_str());
  std::fprintf(f, "read offset correction: %s samples (%s)\n", Signed(setup.offset).c_str(), setup.offsetSource.c_str());
  std::fprintf(f, "read mode: %s%s\n", setup.ReadMode().c_str(), setup.overread ? ", into lead-in and lead-out" : "");
  if (ids.valid) std::fprintf(f, "AccurateRip disc %s\n", ids.AccurateRipName().c_str());
  int accurate = 0, unmatched = 0, damaged = 0, repaired = 0;
  for (const TrackReport& t : tracks) {
    std::fprintf(f, "track %2d  %s%s\n", t.number, QuotedPath(t.path).c_str(), t.number == 0 ? "  (hidden before track 1)" : "");
    std::fprintf(f, "  range LBA %lld-%lld (%s, %u sectors)\n", static_cast<long long>(t.firstLba),
                 static_cast<long long>(t.firstLba + t.tocSectors) - 1, TrackTime(t.tocSectors).c_str(), t.tocSectors);
    if (t.edgeSilence) std::fprintf(f, "  %u samples of silence: the drive has no sector there\n", t.edgeSilence);
    if (setup.secure) {
      std::fprintf(f, "  secure: %s\n", t.SecureText());
      for (const Suspect& x : t.suspects) {
        std::fprintf(f, "    suspicious at %s (LBA %lld): %s after %u reads\n", TrackTime(x.lba - t.firstLba).c_str(),
                     static_cast<long long>(x.lba), x.repaired ? "repaired" : "DAMAGE REMAINS", x.reads);
      }
      damaged += t.Damaged();
      repaired += !t.Damaged() && !t.suspects.empty();
    }
    // The database knows tracks from 1 on; audio hidden before track 1 is in none of its entries.
    if (setup.accurateRip && t.number == 0) std::fprintf(f, "  AccurateRip: not checked against AccurateRip\n");
    if (t.accurate) {
      std::fprintf(f, "  AccurateRip: %s\n", AccurateRipText(*t.accurate).c_str());
      accurate += t.accurate->match == deck::AccurateRipMatch::Accurate;
      unmatched += t.accurate->match == deck::AccurateRipMatch::NoMatch;
    }
    std::fprintf(f, "  sectors %llu of %u, samples %llu of %llu, file %llu bytes: %s\n",
                 static_cast<unsigned long long>(t.sectors), t.tocSectors,
                 static_cast<unsigned long long>(t.sectors * deck::kSamplesPerSector),
                 static_cast<unsigned long long>(t.tocSectors) * deck::kSamplesPerSector,
                 static_cast<unsigned long long>(t.fileBytes), t.Complete() ? "complete" : "INCOMPLETE");
    std::fprintf(f, "  retries %u", t.retries);
    for (const Retried& r : t.retried) {
      std::fprintf(f, "  [LBA %u+%u: %u tries%s]", r.lba, r.count, r.attempts, r.failed ? ", failed" : "");
    }
    if (!t.failure.empty()) std::fprintf(f, "\n  failed: %s", t.failure.c_str());
    if (checksums && t.Complete()) {
      std::fprintf(f, "\n  CRC32 %s  AccurateRip v1 %s  v2 %s\n", Hex32(t.crc.Value()).c_str(),
                   Hex32(t.accurateRip.V1()).c_str(), Hex32(t.accurateRip.V2()).c_str());
    } else {
      std::fprintf(f, "\n");
    }
    if (verify && t.Complete()) {
      std::fprintf(f, "  test CRC %s  copy CRC %s  %s\n", t.testCrc ? Hex32(*t.testCrc).c_str() : "--------",
                   Hex32(t.crc.Value()).c_str(), t.Verified() ? "match" : "MISMATCH: read differently the second time");
    }
  }
  if (setup.secure) std::fprintf(f, "secure reading: %d tracks repaired, %d with damage\n", repaired, damaged);
  if (setup.accurateRip) {
    const bool hidden = !tracks.empty() && tracks.front().number == 0;
    std::fprintf(f, "AccurateRip: %d of %zu tracks accurately ripped, %d not matching%s\n", accurate,
                 tracks.size() - hidden, unmatched, hidden ? "; track 0 not checked" : "");
  }
  std::fprintf(f, "result: %s (%u); %s\n", ResultText(result), result, ok ? "every file complete" : error.c_str());
}

std::string Folder(const std::string& folder) {
#ifdef _WIN32
  return folder;
#else
  // The batch rule separates with '\'; here the host's own separator goes in first.
  return folder.empty() || folder.back() == '/' ? folder : folder + '/';
#endif
}

int Rip(Context& c) {
  const Options& o = c.options();
  const std::string* out = o.Value("out");
  std::uint32_t number = 0;
  const bool all = o.Value("all") != nullptr;
  const bool one = o.Number("track", number);
  if (all && one) throw UsageError("rip takes --track N or --all, not both");
  if (!out || (!one && !all)) {
    throw UsageError(std::string("rip needs --track N --out FILE.wav or --all --out FOLDER [--name BASE] (") +
                     (!out ? "--out" : "--track or --all") + " is missing)");
  }
  const bool verify = o.Value("verify") != nullptr;
  const bool checksums = o.Value("no-checksums") == nullptr;
  if (verify && !checksums) throw UsageError("--verify compares checksums: it cannot go with --no-checksums");

  // The log's place is checked before anything is read: a rip is not to end in a log
  // that cannot be written.
  std::unique_ptr<HostOutputFile> logFile;
  if (const std::string* log = o.Value("log")) logFile = std::make_unique<HostOutputFile>(*log, c.ImageFiles());

  deck::CdEngine& engine = c.Engine();
  deck::DiscInfo info;
  if (deck::CdResult r = engine.ReadDiscInfo(info, 0); r != deck::CdSuccess && info.tracks.empty()) {
    throw CommandError("reading the disc failed: " + CdResultText(r));
  }
  if (info.normalOrder.empty()) throw CommandError("the disc has no audio track");
  const std::int32_t firstAudio = info.normalOrder.front(), lastAudio = info.normalOrder.back();
  const deck::DiscIds ids = deck::ComputeDiscIds(info, TrackAddressesOf(engine));
  // A damaged response stops the rip before any file is written.
  std::vector<deck::AccurateRipEntry> response;
  if (const std::string* r = o.Value("accuraterip")) {
    if (!checksums) throw UsageError("--accuraterip compares checksums: it cannot go with --no-checksums");
    response = LoadAccurateRip(*r, &ids);
  }

  // Audio before track 1's INDEX 01 (beyond the two seconds every disc has before LBA 0)
  // is a hidden track: track 0, from LBA 0.
  const deck::TrackInfo& opening = info.tracks[static_cast<std::size_t>(firstAudio)];
  const std::int32_t discStart = engine.Family() == deck::SystemFamily::Nt ? deck::kLbaToFrameOffset : 0;
  const bool hidden = opening.number == 1 && opening.start > discStart;
  constexpr std::int32_t kHiddenIndex = 1000;  // no track list has so many entries
  deck::TrackInfo hiddenTrack;
  hiddenTrack.number = 0;
  hiddenTrack.start = discStart;
  hiddenTrack.length = hidden ? opening.start - discStart : 0;

  std::vector<std::int32_t> indices;
  if (all) {
    if (hidden) indices.push_back(kHiddenIndex);
    indices.insert(indices.end(), info.normalOrder.begin(), info.normalOrder.end());
  } else if (number == 0) {
    if (!hidden) throw CommandError("the disc has no hidden track before track 1");
    indices.push_back(kHiddenIndex);
  } else {
    for (std::int32_t i : info.normalOrder)
      if (info.tracks[static_cast<std::size_t>(i)].number == static_cast<int>(number)) indices.push_back(i);
    if (indices.empty()) throw CommandError("no audio track " + std::to_string(number) + " on the disc");
  }

  std::vector<TrackReport> reports;
  deck::RipJobList jobs;
  std::uint64_t totalSectors = 0;
  const std::string* name = o.Value("name");
  for (std::int32_t i : indices) {
    const deck::TrackInfo& t = i == kHiddenIndex ? hiddenTrack : info.tracks[static_cast<std::size_t>(i)];
    std::string path = all ? deck::BatchPath(HostNameCode(), Folder(*out), name ? *name : deck::kDefaultBaseName, deck::kBatchExtension, t.number)
                           : *out;
    reports.emplace_back(t, i, path, i == firstAudio, i == lastAudio);
    reports.back().firstLba = LbaOf(engine, t.start);
    jobs.push_back({.trackIndex = i, .start = t.start, .length = t.length, .path = path, .row = static_cast<std::int32_t>(jobs.size())});
    totalSectors += static_cast<std::uint32_t>(t.length);
  }
  std::map<std::int32_t, TrackReport*> byIndex;
  for (TrackReport& r : reports) byIndex[r.trackIndex] = &r;

  HostFiles files(c.ImageFiles());
  // A folder that is not there, or is not a folder, would fail every track alike: said
  // once, before anything is read.
  if (all) {
    const deck::FileKind kind = files.files().Examine(*out).kind;
    if (kind == deck::FileKind::Missing) {
      throw CommandError("cannot save into " + QuotedPath(*out) + ": the folder does not exist",
                         deck::win::kErrorPathNotFound);
    }
    if (kind != deck::FileKind::Folder && kind != deck::FileKind::Link) {
      throw CommandError("cannot save into " + QuotedPath(*out) + ": it is " + deck::FileKindText(kind) +
                         ", not a folder");
    }
  }
  for (const deck::RipJob& job : jobs) {
    if (const deck::OutputCheck check = deck::CheckOutput(files.files(), job.path); !check) {
      throw CommandError("cannot write " + QuotedPath(job.path) + ": " + deck::RefusalText(check));
    }
  }
  // Ctrl-C and the signals that end a program stop a rip as the dialog's stop button
  // does: between blocks, with the file of the track being read removed.
  StopOnSignals stop;
  std::atomic<std::int32_t>& cancel = stop.flag();
  const bool terminal = !o.json && DECK_ISATTY(stderr);
  deck::RipProgress progress;
  Recorder recorder(progress, byIndex, checksums);
  engine.SetReadSpeed(deck::kFastestSpeed);

  RipSetup setup;
  setup.drive = IdentityOf(c.Drive());
  setup.offset = ChosenOffset(o, setup.drive, setup.offsetSource);
  setup.secure = o.Value("secure") != nullptr;
  setup.overread = o.Value("overread") != nullptr;
  setup.accurateRip = !response.empty();
  const deck::ReadPlan plan = deck::PlanForDisc(setup.offset, setup.secure, setup.overread, engine, info);
  setup.c2 = plan.c2;

  deck::RipFailure failure;
  std::uint32_t result;
  {
    ProgressLine line(terminal, totalSectors, "saving", info);
    deck::RipContext context{.jobs = &jobs, .engine = &engine, .files = &files.files(), .window = &line,
                             .cancel = &cancel, .progress = &progress, .observer = &recorder,
                             .plan = &plan, .planObserver = &recorder, .failure = &failure};
    result = deck::RipWorker(context).Run(jobs, progress);
  }
  // Said at once, while the engine's last command is still the one that failed.
  std::string failed;
  if (result != deck::RipDone) {
    auto at = byIndex.find(progress.trackIndex);
    TrackReport* t = at == byIndex.end() ? nullptr : at->second;
    failed = FailureText(engine, static_cast<deck::RipResult>(result), failure, t ? t->path : std::string());
    if (t) {
      t->failure = failed;
      if (result == deck::RipReadError && failure.count > 0) {
        t->retries += deck::kRipMaxTries - 1;
        t->retried.push_back({failure.lba, failure.count, deck::kRipMaxTries, true});
      }
      failed = "track " + std::to_string(t->number) + ": " + failed;
    }
  }
  for (TrackReport& r : reports) {
    // From the track that failed on, a file under the name is an older one, left alone.
    if (result != deck::RipDone && &r - reports.data() >= progress.row) break;
    deck::OpenResult f = files.files().OpenFile(r.path, deck::win::kGenericRead, deck::win::kFileShareRead,
                                                 deck::win::kOpenExisting, 0);
    std::uint32_t error = 0;
    if (f.ok()) {
      if (!files.files().FileSize(f.handle, r.fileBytes, error)) r.fileBytes = 0;
      files.files().Close(f.handle);
    }
  }
  if (verify && result == deck::RipDone) {
    ProgressLine line(terminal, totalSectors, "verifying", info);
    deck::RipContext context{.jobs = &jobs, .engine = &engine, .files = &files.files(), .window = &line,
                             .cancel = &cancel, .progress = &progress, .plan = &plan};
    deck::RipWorker worker(context);
    progress.totalDone = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      CrcSink sink;
      progress.trackIndex = jobs[i].trackIndex;
      progress.trackDone = 0;
      if (worker.ReadTrack(sink, jobs[i].start, jobs[i].length) == deck::RipDone) reports[i].testCrc = sink.crc.Value();
    }
  }
  engine.SetReadSpeed(deck::kFastestSpeed);

  bool damaged = false, unmatched = false;
  for (TrackReport& r : reports) {
    damaged = damaged || r.Damaged();
    if (!response.empty() && r.number > 0 && result == deck::RipDone) {
      r.accurate = deck::MatchAccurateRip(response, static_cast<std::size_t>(r.number - 1), r.accurateRip.V1(), r.accurateRip.V2());
      unmatched = unmatched || r.accurate->match == deck::AccurateRipMatch::NoMatch;
    }
  }
  std::string error;
  if (result != deck::RipDone) {
    error = "rip failed: " + failed;
  } else {
    for (const TrackReport& r : reports) {
      if (!r.Complete()) {
        error = "rip incomplete: track " + std::to_string(r.number) + " is not whole";
        break;
      }
      if (verify && !r.Verified()) {
        error = "rip not verified: track " + std::to_string(r.number) +
                (r.testCrc ? " was read differently the second time" : " could not be read a second time");
        break;
      }
    }
  }
  if (error.empty() && damaged) {
    error = "damage remains: sectors read wrong on every try (see the suspicious positions)";
  } else if (error.empty() && unmatched) {
    error = "not accurate: a track's checksums are not in the AccurateRip response";
  }
  const std::uint32_t systemError = result == deck::RipDone ? 0 : failure.systemError;
  Report(c.out(), o.json, result, checksums, verify, ids, reports, error, setup, systemError);
  if (logFile) {
    logFile->Print([&](std::FILE* f) { Report(f, o.json, result, checksums, verify, ids, reports, error, setup, systemError); });
    logFile->Commit();
  }
  if (!error.empty()) {
    if (o.json) return 1;
    throw CommandError(error, systemError);
  }
  return 0;
}

RegisterCommand rip({"rip", "--track N --out FILE.wav | --all --out FOLDER [--name BASE] [--verify | --no-checksums] "
                     "[--offset N] [--overread] [--secure] [--accuraterip RESPONSE] [--log FILE]", Rip});

}  // namespace
}  // namespace deckinfo
