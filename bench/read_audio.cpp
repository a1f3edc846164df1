// Ripping a whole 74-minute disc the way the reading worker does (13 sectors a request,
// CdEngine::ReadAudio over NT pass-through) from a cue image on real files, each request
// written to a real output file, beside a plain copy of the same image file into the same
// kind of output in the same run. The image is made once in DECK_BENCH_DIR (default
// /tmp/deckplay-bench) and reused; both sides then read it from the page cache alike.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cdrom/CdEngine.h"
#include "cdrom/DriveDiscovery.h"
#include "cdrom/RawRead.h"
#include "imagedrive/CueSheet.h"
#include "imagedrive/DiscImage.h"
#include "imagedrive/VirtualDrive.h"
#include "platform/native/PosixFiles.h"
#include "testmachine/EmulatedSystem.h"
#include "testmachine/MachineBuilder.h"

namespace {

using namespace deck;

constexpr std::uint32_t kSectors = 74 * 60 * 75;
constexpr std::uint32_t kBlock = 13;
constexpr std::uint32_t kTracks = 12;
constexpr std::uint64_t kImageBytes = std::uint64_t{kSectors} * kCdDaSectorSize;

std::string Folder() {
  const char* d = std::getenv("DECK_BENCH_DIR");
  return d && *d ? d : "/tmp/deckplay-bench";
}

bool WriteAll(Files& sys, Handle h, const std::uint8_t* p, std::uint32_t n) {
  const SysResult r = sys.Write(h, p, n);
  return r && r.bytes == n;
}

// The disc's BIN (generated audio, so every sector differs) and its sheet, once.
bool MakeImage(Files& sys, const std::string& folder) {
  const std::string bin = folder + "/disc.bin", cue = folder + "/disc.cue";
  if (const OpenResult f = sys.OpenFile(bin, win::kGenericRead, 0, win::kOpenExisting, 0); f.ok()) {
    std::uint64_t size = 0;
    std::uint32_t error = 0;
    const bool ready = sys.FileSize(f.handle, size, error) && size == kImageBytes;
    sys.Close(f.handle);
    if (ready && sys.FileAttributes(cue) != win::kInvalidFileAttributes) return true;
  }
  std::string mk = "mkdir -p '" + folder + "'";
  if (std::system(mk.c_str()) != 0) return false;
  OpenResult f = sys.OpenFile(bin, win::kGenericWrite, 0, win::kCreateAlways, 0);
  if (!f.ok()) return false;
  std::vector<std::uint8_t> chunk(kBlock * 64 * kCdDaSectorSize);
  bool ok = true;
  for (std::uint32_t lba = 0; ok && lba < kSectors;) {
    const std::uint32_t n = std::min<std::uint32_t>(kBlock * 64, kSectors - lba);
    for (std::uint32_t i = 0; i < n; ++i) emu::FillPatternSector(lba + i, chunk.data() + i * kCdDaSectorSize);
    ok = WriteAll(sys, f.handle, chunk.data(), n * kCdDaSectorSize);
    lba += n;
  }
  sys.Close(f.handle);
  std::string sheet = "FILE \"disc.bin\" BINARY\r\n";
  for (std::uint32_t t = 0; t < kTracks; ++t) {
    const std::uint32_t at = t * (kSectors / kTracks);
    char line[96];
    std::snprintf(line, sizeof line, "  TRACK %02u AUDIO\r\n    INDEX 01 %02u:%02u:%02u\r\n", t + 1, at / 4500,
                  at / 75 % 60, at % 75);
    sheet += line;
  }
  OpenResult c = sys.OpenFile(cue, win::kGenericWrite, 0, win::kCreateAlways, 0);
  if (!c.ok()) return false;
  ok = ok && WriteAll(sys, c.handle, reinterpret_cast<const std::uint8_t*>(sheet.data()),
                      static_cast<std::uint32_t>(sheet.size()));
  sys.Close(c.handle);
  return ok;
}

struct Bench {
  std::unique_ptr<Files> files = MakePosixFiles();
  std::string folder = Folder();
  bool ready = MakeImage(*files, folder);
};
Bench& Setup() {
  static Bench b;
  return b;
}

void BM_RipCueImage(benchmark::State& state) {
  Bench& b = Setup();
  if (!b.ready) return state.SkipWithError("cannot make the image in DECK_BENCH_DIR");
  emu::CueLoad load = emu::LoadCueSheet(*b.files, b.folder + "/disc.cue");
  if (!load.ok()) return state.SkipWithError(load.error.c_str());
  emu::ManualClock clock;
  emu::VirtualDrive drive(emu::DriveModelOrDie("mmc"), clock);
  drive.InsertDisc(load.disc);
  emu::EmulatedSystem sys(clock, emu::MachineBuilder().Nt().ScsiPort(0).Target(1, drive).Letter('D').Build());
  DriveDiscovery discovery(sys, nullptr);
  discovery.SelectByClass(FilterCdRom);
  const std::vector<CdDevice> devices = MakeCdDevices(discovery.entries(), discovery.family());
  if (devices.empty()) return state.SkipWithError("no drive found");
  DatabaseTitleStore titles(sys);
  CdEngine engine(sys, titles);
  engine.SelectDrive(devices.front());
  engine.IsUnitReady();
  engine.SetReadSpeed(kFastestSpeed);

  std::vector<std::uint8_t> raw(32767 + 16);
  std::uint8_t* buf = raw.data() + (16 - reinterpret_cast<std::uintptr_t>(raw.data()) % 16) % 16;
  const std::string out = b.folder + "/rip.raw";
  for (auto _ : state) {
    OpenResult o = b.files->OpenFile(out, win::kGenericWrite, 0, win::kCreateAlways, 0);
    for (std::uint32_t lba = 0; lba < kSectors; lba += kBlock) {
      const std::uint32_t n = std::min(kBlock, kSectors - lba);
      const CdResult r = engine.ReadAudio({.startLba = lba, .sectorCount = n, .buffer = buf, .bufferSize = 32767});
      if (r != CdSuccess || !WriteAll(*b.files, o.handle, buf, n * kCdDaSectorSize)) {
        b.files->Close(o.handle);
        return state.SkipWithError("read or write failed");
      }
    }
    b.files->Close(o.handle);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kImageBytes));
}
BENCHMARK(BM_RipCueImage)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same bytes copied from the image file to the output in requests of the same size.
void BM_CopyImageFile(benchmark::State& state) {
  Bench& b = Setup();
  if (!b.ready) return state.SkipWithError("cannot make the image in DECK_BENCH_DIR");
  std::vector<std::uint8_t> buf(kBlock * kCdDaSectorSize);
  const std::string out = b.folder + "/copy.raw";
  for (auto _ : state) {
    OpenResult in = b.files->OpenFile(b.folder + "/disc.bin", win::kGenericRead, 0, win::kOpenExisting, 0);
    OpenResult o = b.files->OpenFile(out, win::kGenericWrite, 0, win::kCreateAlways, 0);
    for (std::uint64_t done = 0; done < kImageBytes;) {
      const SysResult r = b.files->Read(in.handle, buf.data(), static_cast<std::uint32_t>(buf.size()));
      if (!r || r.bytes == 0 || !WriteAll(*b.files, o.handle, buf.data(), r.bytes)) {
        state.SkipWithError("copy failed");
        break;
      }
      done += r.bytes;
    }
    b.files->Close(in.handle);
    b.files->Close(o.handle);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kImageBytes));
}
BENCHMARK(BM_CopyImageFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
