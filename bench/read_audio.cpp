// Ripping a whole 74-minute disc through CdEngine::ReadAudio the way the reading worker
// does: 13 sectors a request, over NT pass-through to an emulated drive whose sectors are
// generated. Compare the bytes per second with copying a file of the same size.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "cdrom/CdEngine.h"
#include "cdrom/DriveDiscovery.h"
#include "imagedrive/DiscImage.h"
#include "testmachine/EmulatedSystem.h"
#include "imagedrive/Machine.h"
#include "imagedrive/VirtualDrive.h"

namespace {

constexpr std::uint32_t kSectors = 74 * 60 * 75;
constexpr std::uint32_t kBlock = 13;

void BM_RipWholeDisc(benchmark::State& state) {
  deck::emu::ManualClock clock;
  deck::emu::VirtualDrive drive(deck::emu::DriveModelOrDie("mmc"), clock);
  drive.InsertDisc(std::make_shared<deck::emu::DiscImage>(deck::emu::GeneratedDisc({kSectors})));
  deck::emu::EmulatedSystem sys(clock, deck::emu::MachineBuilder().Nt().ScsiPort(0).Target(1, drive).Letter('D').Build());
  deck::DriveDiscovery discovery(sys, nullptr);
  discovery.SelectByClass(deck::FilterCdRom);
  std::vector<deck::CdDevice> devices = deck::MakeCdDevices(discovery.entries(), discovery.family());
  if (devices.empty()) {
    state.SkipWithError("no drive found");
    return;
  }
  deck::CdEngine engine(sys);
  engine.SelectDrive(devices.front());
  engine.SetReadSpeed(0xFFFF);

  std::vector<std::uint8_t> raw(32767 + 16);
  std::uint8_t* buf = raw.data() + (16 - reinterpret_cast<std::uintptr_t>(raw.data()) % 16) % 16;
  for (auto _ : state) {
    for (std::uint32_t lba = 0; lba < kSectors; lba += kBlock) {
      std::uint32_t n = std::min(kBlock, kSectors - lba);
      deck::CdResult r = engine.ReadAudio({.startLba = lba, .sectorCount = n, .buffer = buf, .bufferSize = 32767});
      if (r != deck::CdSuccess) {
        state.SkipWithError("read failed");
        return;
      }
      benchmark::DoNotOptimize(buf[0]);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSectors * 2352);
}
BENCHMARK(BM_RipWholeDisc)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
