// A whole 74-minute disc (20 tracks) played digitally through the engine, the sound device
// a recorder on a controlled clock and the poll every 200 ms of it, each next track
// started just before the end of the one playing as the player does in normal order. It
// checks every byte heard against the disc and reports what must stay bounded over the
// whole disc: the resident memory (first, last, most), the sectors read ahead of the
// one heard and the blocks queued on the device (most), and the threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cdrom/CdEngine.h"
#include "cdrom/DriveDiscovery.h"
#include "discinfo/TitleStore.h"
#include "imagedrive/DiscImage.h"
#include "imagedrive/VirtualDrive.h"
#include "native/platform/SoundRecorder.h"
#include "testmachine/EmulatedSystem.h"
#include "testmachine/MachineBuilder.h"

namespace {

using namespace deck;

constexpr std::uint32_t kTracks = 20, kTrackSectors = 16650;  // 333,000 sectors: 74 minutes

// A line of /proc/self/status, in its own units (kB for sizes).
long ProcStatus(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':') return std::stol(line.substr(n + 1));
  return -1;
}

// Compares what is heard with the disc, sector by sector, without keeping it; after the
// disc's end only silence.
struct Checker {
  std::uint64_t end = 0;  // the disc's bytes
  std::uint64_t at = 0;   // bytes heard
  std::uint64_t wrong = 0;
  std::uint32_t cached = ~0u;
  std::uint8_t sector[emu::kSectorBytes];
  void operator()(const std::uint8_t* bytes, std::size_t n) {
    while (n) {
      if (at >= end) {
        wrong += *bytes++ != 0;
        --n;
        ++at;
        continue;
      }
      const std::uint32_t lba = static_cast<std::uint32_t>(at / emu::kSectorBytes);
      const std::size_t in = at % emu::kSectorBytes;
      const std::size_t take = std::min<std::size_t>(n, std::min<std::uint64_t>(emu::kSectorBytes - in, end - at));
      if (lba != cached) {
        emu::FillPatternSector(lba, sector);
        cached = lba;
      }
      if (std::memcmp(bytes, sector + in, take) != 0) wrong += take;
      bytes += take;
      n -= take;
      at += take;
    }
  }
};

void BM_WholeDiscDigitally(benchmark::State& state) {
  for (auto _ : state) {
    emu::ManualClock clock;
    emu::VirtualDrive drive(emu::DriveModelOrDie("mmc"), clock);
    drive.InsertDisc(std::make_shared<emu::DiscImage>(
        emu::GeneratedDisc(std::vector<emu::GeneratedTrack>(kTracks, emu::GeneratedTrack{.length = kTrackSectors}))));
    emu::MachineBuilder b;
    b.Nt().ScsiPort(0).Target(1, drive).Letter('D');
    emu::EmulatedSystem sys(clock, b.Build());
    sys.PutFile(sys.ModulePath(), std::string("MZ"));
    test::SoundRecorder sound(clock);
    const std::uint64_t wholeDisc = std::uint64_t{kTracks} * kTrackSectors * emu::kSectorBytes;
    auto checker = std::make_shared<Checker>();
    checker->end = wholeDisc;
    sound.SetListener([checker](const std::uint8_t* p, std::size_t n) { (*checker)(p, n); });
    DatabaseTitleStore titles(sys);
    CdEngine engine({sound, sys}, titles);
    DriveDiscovery discovery(sys, nullptr);
    discovery.SelectByClass(FilterCdRom);
    std::vector<CdDevice> devices = MakeCdDevices(discovery.entries(), discovery.family());
    engine.SelectDrive(devices.at(0));
    engine.IsUnitReady();
    DiscInfo disc;
    engine.ReadDiscInfo(disc, 0);
    engine.SetDigitalPlayback(true);
    if (!engine.OpenSoundDevice()) {
      state.SkipWithError("no digital playback");
      return;
    }
    const std::int32_t base = disc.tracks.at(0).start, endOfDisc = disc.endOfDisc;
    PcmStreamer& streamer = *engine.Streamer();

    long rssFirst = -1, rssLast = 0, rssMost = 0, threadsMost = 0;
    std::uint32_t readAheadMost = 0, polls = 0;
    std::size_t nextTrack = 1;
    engine.Play(static_cast<std::uint32_t>(base), static_cast<std::uint32_t>(endOfDisc - base));
    DriveStatus s;
    do {
      streamer.Settle();
      clock.Advance(200);
      engine.GetStatus(s);
      ++polls;
      readAheadMost = std::max(readAheadMost, streamer.ReadAhead());
      if (nextTrack < disc.tracks.size() && s.absolute + 3 >= disc.tracks[nextTrack].start) {
        const std::int32_t at = disc.tracks[nextTrack++].start;
        engine.Play(static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(endOfDisc - at));
      }
      if (polls % 150 == 0) {  // every 30 s of play, the first once play has settled
        rssLast = ProcStatus("VmRSS");
        if (rssFirst < 0) rssFirst = rssLast;
        rssMost = std::max(rssMost, rssLast);
        threadsMost = std::max(threadsMost, ProcStatus("Threads"));
      }
    } while (s.state == StatePlaying && polls < 30000);
    const test::Heard heard = sound.heard();
    // The disc, then the block of silence after a play's end.
    if (checker->at != wholeDisc + std::uint64_t{PcmStreamer::kBlockSectors} * emu::kSectorBytes ||
        checker->wrong != 0 || heard.gaps.size() > 1)
      state.SkipWithError("what was heard is not the disc");
    state.counters["heard_MB"] = static_cast<double>(checker->at) / 1e6;
    state.counters["wrong_bytes"] = static_cast<double>(checker->wrong);
    state.counters["gaps"] = static_cast<double>(heard.gaps.size());  // the end of the disc
    state.counters["resets"] = static_cast<double>(heard.resets.size());
    state.counters["play_minutes"] = polls * 0.2 / 60;
    state.counters["rss_first_kB"] = static_cast<double>(rssFirst);
    state.counters["rss_last_kB"] = static_cast<double>(rssLast);
    state.counters["rss_most_kB"] = static_cast<double>(rssMost);
    state.counters["readahead_most_sectors"] = readAheadMost;
    state.counters["queued_most_blocks"] = heard.mostQueued;
    state.counters["threads_most"] = static_cast<double>(threadsMost);
  }
}
BENCHMARK(BM_WholeDiscDigitally)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
