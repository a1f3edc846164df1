// Load and Save over a database of 10,000 discs of 12 tracks, beside the cost of
// reading that file once through the same seam.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "discinfo/DiscDatabase.h"
#include "testmachine/EmulatedSystem.h"

namespace {

using namespace deck;

constexpr int kDiscs = 10000, kTracks = 12;
const std::string kPath = "C:\\DECKPLAY\\DECKPLAY.DCK";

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
  emu::ManualClock clock;
  emu::EmulatedSystem sys{clock};
  std::vector<std::uint8_t> file;
  Fixture() {
    file.assign(kDiscDatabaseHeader, kDiscDatabaseHeader + kDiscDatabaseHeaderSize);
    for (int n = 0; n < kDiscs; ++n) {
      const auto r = BuildDiscRecord(Disc(n, true));
      file.insert(file.end(), r.begin(), r.end());
    }
    sys.PutFile(kPath, file);
  }
};

void BM_ReadFileOnce(benchmark::State& state) {
  Fixture f;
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
  const int which = static_cast<int>(state.range(0));
  const DiscInfo want = Disc(which, false);
  for (auto _ : state) {
    DiscInfo d = want;
    DiscDatabase(f.sys, kPath).Load(d);
    benchmark::DoNotOptimize(d.albumTitle.data());
  }
}
BENCHMARK(BM_Load)->Arg(0)->Arg(kDiscs - 1)->Arg(kDiscs)->Unit(benchmark::kMillisecond);

// Save of the disc that is first in the file each time (every later record moves), of
// the disc already last (the steady case of saving one disc again), and of a new disc.
void BM_SaveFirst(benchmark::State& state) {
  Fixture f;
  int n = 0;
  for (auto _ : state) {
    const int r = DiscDatabase(f.sys, kPath).Save(Disc(n++ % kDiscs, true));
    if (r != 1) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveFirst)->Unit(benchmark::kMillisecond);

void BM_SaveLast(benchmark::State& state) {
  Fixture f;
  const DiscInfo last = Disc(kDiscs - 1, true);
  for (auto _ : state) {
    if (DiscDatabase(f.sys, kPath).Save(last) != 1) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveLast)->Unit(benchmark::kMillisecond);

void BM_SaveNew(benchmark::State& state) {
  Fixture f;
  int n = kDiscs;
  for (auto _ : state) {
    if (DiscDatabase(f.sys, kPath).Save(Disc(n++, true)) != 1) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveNew)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
