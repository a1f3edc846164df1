// Reading audio from an image drive as the track reader does (13-sector READ CD requests)
// and as the sound output pulls it: a cue image of two files behind the emulated file
// system, and a generated disc. Real time is 75 sectors a second; the ripper wants many
// times that.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "imagedrive/CueSheet.h"
#include "testmachine/EmulatedSystem.h"
#include "imagedrive/VirtualDrive.h"

namespace {

using namespace deck::emu;

constexpr std::uint32_t kSectors = 75 * 60;

std::shared_ptr<DiscImage> CueDisc(EmulatedSystem& sys) {
  sys.PutFile("C:\\img\\1.bin", std::vector<std::uint8_t>(std::size_t{kSectors} / 2 * kSectorBytes, 0x11));
  sys.PutFile("C:\\img\\2.bin", std::vector<std::uint8_t>(std::size_t{kSectors} / 2 * kSectorBytes, 0x22));
  sys.PutFile("C:\\img\\a.cue",
              "FILE 1.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
              "FILE 2.bin BINARY\nTRACK 02 AUDIO\nINDEX 00 00:00:00\nINDEX 01 00:02:00\n");
  return LoadCueSheet(sys, "C:\\img\\a.cue").disc;
}

void ReadWithReadCd(benchmark::State& state, const std::shared_ptr<DiscImage>& disc) {
  ManualClock clock;
  VirtualDrive drive(DriveModelOrDie("mmc"), clock);
  drive.LoadAtPowerOn(disc);
  std::vector<std::uint8_t> buffer(32767);
  std::uint32_t lba = 0;
  std::uint8_t cdb[12] = {0xBE, 0, 0, 0, 0, 0, 0, 0, 13, 0x10, 0, 0};
  for (auto _ : state) {
    if (lba + 13 > disc->leadOut) lba = 0;
    cdb[2] = static_cast<std::uint8_t>(lba >> 24);
    cdb[3] = static_cast<std::uint8_t>(lba >> 16);
    cdb[4] = static_cast<std::uint8_t>(lba >> 8);
    cdb[5] = static_cast<std::uint8_t>(lba);
    TargetReply r = drive.Execute(cdb, 12, buffer.data(), 32767, DataDir::In);
    benchmark::DoNotOptimize(r);
    lba += 13;
  }
  state.SetItemsProcessed(state.iterations() * 13);  // sectors
  state.SetBytesProcessed(state.iterations() * 13 * kSectorBytes);
}

void BM_ReadCdCueImage(benchmark::State& state) {
  ManualClock clock;
  EmulatedSystem sys(clock);
  ReadWithReadCd(state, CueDisc(sys));
}
BENCHMARK(BM_ReadCdCueImage);

void BM_ReadCdGeneratedDisc(benchmark::State& state) {
  ReadWithReadCd(state, std::make_shared<DiscImage>(GeneratedDisc({kSectors / 2, kSectors / 2})));
}
BENCHMARK(BM_ReadCdGeneratedDisc);

void BM_SoundPullCueImage(benchmark::State& state) {
  ManualClock clock;
  EmulatedSystem sys(clock);
  auto disc = CueDisc(sys);
  VirtualDrive drive(DriveModelOrDie("mmc"), clock);
  drive.LoadAtPowerOn(disc);
  std::vector<std::uint8_t> buffer(8 * kSectorBytes);  // about 100 ms of sound a pull
  std::uint32_t lba = 0;
  for (auto _ : state) {
    if (lba + 8 > disc->leadOut) lba = 0;
    benchmark::DoNotOptimize(drive.ReadAudio(lba, 8, buffer.data()));
    lba += 8;
  }
  state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_SoundPullCueImage);

}  // namespace

BENCHMARK_MAIN();
