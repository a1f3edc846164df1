// Load and Save over a database of 10,000 discs of 12 tracks (3.3 MB) kept in a real file
// (DECK_BENCH_DIR, default /tmp/deckplay-bench), with the flushes the product does,
// beside the cost of reading that file once through the same seam. Every iteration works
// on a file of the same size: a save that adds a disc is undone outside the timing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "discinfo/DiscDatabase.h"
#include "platform/native/PosixFiles.h"

namespace {

using namespace deck;

constexpr int kDiscs = 10000, kTracks = 12;

std::string Folder() {
  const char* d = std::getenv("DECK_BENCH_DIR");
  return d && *d ? d : "/tmp/deckplay-bench";
}
const std::string kPath = Folder() + "/DECKPLAY.DCK";

DiscInfo Disc(int n, bool titled) {
  DiscInfo d;
  d.trackCount = kTracks;
  d.endOfDisc = 150 + 4500 * 50 + n;  // distinct lead-outs make distinct keys
  for (int t = 0; t < kTracks; ++t) {
    TrackInfo ti;
    ti.kind = 1;
    ti.number = t + 1;
    ti.start = 150 + t * 20000;
    if (titled) {
      ti.title = "\x8B\xC8\x96\xBC " + std::to_string(t + 1);  // "曲名 n"
      ti.artist = "\x89\xCC\x8E\xE8";                        // "歌手"
    }
    d.tracks.push_back(ti);
  }
  if (titled) {
    d.albumTitle = "Album " + std::to_string(n);
    d.albumArtist = "\xB1\xB0\xC3\xA8\xBD\xC4";  // half-width katakana
    d.programOrder = {11, 0, 5};
  }
  return d;
}

struct Fixture {
  std::unique_ptr<Files> files = MakePosixFiles();
  Files& sys = *files;
  std::vector<std::uint8_t> file;
  bool ready = false;
  Fixture() {
    file.assign(kDiscDatabaseHeader, kDiscDatabaseHeader + kDiscDatabaseHeaderSize);
    for (int n = 0; n < kDiscs; ++n) {
      const auto r = BuildDiscRecord(Disc(n, true));
      file.insert(file.end(), r.begin(), r.end());
    }
    const std::string mk = "mkdir -p '" + Folder() + "'";
    ready = std::system(mk.c_str()) == 0 && Restore();
  }
  // The file as it was made, written again (outside any timing).
  bool Restore() {
    const OpenResult h = sys.OpenFile(kPath, win::kGenericWrite, 0, win::kCreateAlways, 0);
    if (!h.ok()) return false;
    const SysResult w = sys.Write(h.handle, file.data(), static_cast<std::uint32_t>(file.size()));
    sys.Close(h.handle);
    return w && w.bytes == file.size();
  }
  // Back to the size it was made with: a new disc's record is appended at the end.
  bool CutBack() {
    const OpenResult h = sys.OpenFile(kPath, win::kGenericWrite, 0, win::kOpenExisting, 0);
    const bool ok = h.ok() && sys.Seek(h.handle, file.size()) && sys.SetEnd(h.handle);
    if (h.ok()) sys.Close(h.handle);
    return ok;
  }
};

void BM_ReadFileOnce(benchmark::State& state) {
  Fixture f;
  if (!f.ready) return state.SkipWithError("cannot write the database in DECK_BENCH_DIR");
  std::vector<std::uint8_t> buf(f.file.size());
  for (auto _ : state) {
    OpenResult h = f.sys.OpenFile(kPath, win::kGenericRead, 0, win::kOpenExisting, 0);
    std::uint64_t size = 0;
    std::uint32_t err = 0;
    f.sys.FileSize(h.handle, size, err);
    f.sys.Read(h.handle, buf.data(), static_cast<std::uint32_t>(size));
    f.sys.Close(h.handle);
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(f.file.size()));
  state.counters["fileBytes"] = static_cast<double>(f.file.size());
}
BENCHMARK(BM_ReadFileOnce)->Unit(benchmark::kMillisecond);

// Load of the first record, the last record, and a disc that is not there (full scan).
void BM_Load(benchmark::State& state) {
  Fixture f;
  if (!f.ready) return state.SkipWithError("cannot write the database in DECK_BENCH_DIR");
  const int which = static_cast<int>(state.range(0));
  const DiscInfo want = Disc(which, false);
  for (auto _ : state) {
    DiscInfo d = want;
    DiscDatabase(f.sys, kPath).Load(d);
    benchmark::DoNotOptimize(d.albumTitle.data());
  }
}
BENCHMARK(BM_Load)->Arg(0)->Arg(kDiscs - 1)->Arg(kDiscs)->Unit(benchmark::kMillisecond);

// Save of the disc that is first in the file each time (every later record moves and is
// journalled), of the disc already last (the steady case of saving one disc again), and
// of a new disc (appended; cut off again outside the timing). Saving the first disc moves
// it to the end, so the next iteration's first disc is the next one; the file keeps its
// size throughout.
void BM_SaveFirst(benchmark::State& state) {
  Fixture f;
  if (!f.ready) return state.SkipWithError("cannot write the database in DECK_BENCH_DIR");
  int n = 0;
  for (auto _ : state) {
    if (DiscDatabase(f.sys, kPath).Save(Disc(n++ % kDiscs, true)) != 1) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveFirst)->Unit(benchmark::kMillisecond);

void BM_SaveLast(benchmark::State& state) {
  Fixture f;
  if (!f.ready) return state.SkipWithError("cannot write the database in DECK_BENCH_DIR");
  const DiscInfo last = Disc(kDiscs - 1, true);
  for (auto _ : state) {
    if (DiscDatabase(f.sys, kPath).Save(last) != 1) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveLast)->Unit(benchmark::kMillisecond);

void BM_SaveNew(benchmark::State& state) {
  Fixture f;
  if (!f.ready) return state.SkipWithError("cannot write the database in DECK_BENCH_DIR");
  const DiscInfo fresh = Disc(kDiscs, true);
  for (auto _ : state) {
    if (DiscDatabase(f.sys, kPath).Save(fresh) != 1) state.SkipWithError("save failed");
    state.PauseTiming();
    if (!f.CutBack()) state.SkipWithError("cannot cut the file back");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SaveNew)->Unit(benchmark::kMillisecond);

// The yardstick of the saves: the bytes a save of the last disc writes, written once at
// the end of a file of the same size and flushed, with no journal.
void BM_OneFlushedWrite(benchmark::State& state) {
  Fixture f;
  if (!f.ready) return state.SkipWithError("cannot write the database in DECK_BENCH_DIR");
  const std::vector<std::uint8_t> record = BuildDiscRecord(Disc(kDiscs - 1, true));
  const std::uint64_t at = f.file.size() - record.size();
  for (auto _ : state) {
    const OpenResult h = f.sys.OpenFile(kPath, win::kGenericRead | win::kGenericWrite, 0, win::kOpenExisting, 0);
    const bool ok = h.ok() && f.sys.Seek(h.handle, at) &&
                    f.sys.Write(h.handle, record.data(), static_cast<std::uint32_t>(record.size())).bytes == record.size() &&
                    f.sys.Flush(h.handle);
    if (h.ok()) f.sys.Close(h.handle);
    if (!ok) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_OneFlushedWrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
