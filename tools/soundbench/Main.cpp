// Digital playback measured under Wine beside a plain waveOut program playing the same
// samples, one mode per run so each has its own process times:
//   soundbench plain FILE.bin SECONDS    the plain program: the file's bytes through waveOut
//   soundbench digital FILE.cue SECONDS  the player's engine with digital playback, polled
//                                        every 200 ms as the window does
//   soundbench analogue FILE.cue SECONDS the engine with the drive's own (silent) play and
//                                        the same poll: the poll's share
//   soundbench image FILE.cue SECONDS LBA  the image drive's own sound: the drive plays from
//                                        LBA by itself; prints the position shown at each
//                                        poll, for a recording of the device to be held
//                                        against the disc (bench/image_sound_wine.sh)
// Each prints CPU milliseconds per minute of playing and the working set over the run;
// digital also the time from Play to the first sample handed to the device, and how long
// pause, resume and a seek take to be heard. A fourth argument EVERY prints a line every
// EVERY seconds (position, working set, private bytes, handles), so a whole disc's run
// shows whether memory stays flat.
#include <windows.h>
#include <mmsystem.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cdrom/CdEngine.h"
#include "cdrom/DriveDiscovery.h"
#include "discinfo/TitleStore.h"
#include "imagedrive/win32/ProductSystem.h"
#include "platform/PcmStreamer.h"

namespace {

double Now() {
  LARGE_INTEGER f, c;
  ::QueryPerformanceFrequency(&f);
  ::QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

double CpuMs() {
  FILETIME created, ended, kernel, user;
  ::GetProcessTimes(::GetCurrentProcess(), &created, &ended, &kernel, &user);
  auto ms = [](FILETIME t) { return (static_cast<double>(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 10000.0; };
  return ms(kernel) + ms(user);
}

struct Memory {
  std::size_t workingSetKb = 0, privateKb = 0;
  DWORD handles = 0;
};

Memory MemoryNow() {
  PROCESS_MEMORY_COUNTERS_EX c{};
  c.cb = sizeof c;
  ::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&c), sizeof c);
  // Wine leaves PrivateUsage empty; the commit charge is the same figure on Windows.
  Memory m{c.WorkingSetSize / 1024, (c.PrivateUsage ? c.PrivateUsage : c.PagefileUsage) / 1024, 0};
  ::GetProcessHandleCount(::GetCurrentProcess(), &m.handles);
  return m;
}

struct Run {
  double cpuStart = CpuMs(), wallStart = Now();
  int every = 0;  // seconds between printed samples; 0: none
  double nextLine = 0;
  Memory first{}, last{}, peak{};
  void Sample(long position = -1) {
    const Memory m = MemoryNow();
    if (!first.workingSetKb) first = m;
    last = m;
    if (m.workingSetKb > peak.workingSetKb) peak.workingSetKb = m.workingSetKb;
    if (m.privateKb > peak.privateKb) peak.privateKb = m.privateKb;
    if (m.handles > peak.handles) peak.handles = m.handles;
    const double t = (Now() - wallStart) / 1000.0;
    if (every > 0 && t >= nextLine) {
      nextLine = t + every;
      std::printf("sample %6.0f s  position %7ld  working set %6zu KB  private %6zu KB  handles %4lu\n", t, position,
                  m.workingSetKb, m.privateKb, static_cast<unsigned long>(m.handles));
      std::fflush(stdout);
    }
  }
  void Report(const char* mode) {
    const double minutes = (Now() - wallStart) / 60000.0;
    std::printf("%s: %.0f ms CPU per minute of playing; working set %zu KB after the start, %zu KB at the end, "
                "%zu KB at most; private bytes %zu / %zu / %zu KB; handles %lu / %lu / %lu\n",
                mode, (CpuMs() - cpuStart) / minutes, first.workingSetKb, last.workingSetKb, peak.workingSetKb,
                first.privateKb, last.privateKb, peak.privateKb, static_cast<unsigned long>(first.handles),
                static_cast<unsigned long>(last.handles), static_cast<unsigned long>(peak.handles));
    std::fflush(stdout);
  }
};

// The plain program: the bytes of the file through waveOut, four 27-sector buffers, an
// event wakes it when one has played.
int Plain(const char* path, int seconds, int every) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return 2;
  HANDLE done = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
  WAVEFORMATEX fmt{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
  HWAVEOUT out;
  if (::waveOutOpen(&out, WAVE_MAPPER, &fmt, reinterpret_cast<DWORD_PTR>(done), 0, CALLBACK_EVENT) != MMSYSERR_NOERROR) {
    std::printf("no sound device\n");
    return 1;
  }
  constexpr int kBuffers = 8;
  constexpr DWORD kBytes = 27 * 2352;
  std::vector<char> memory(kBuffers * kBytes);
  WAVEHDR h[kBuffers]{};
  for (int i = 0; i < kBuffers; ++i) {
    h[i].lpData = memory.data() + i * kBytes;
    h[i].dwBufferLength = kBytes;
    ::waveOutPrepareHeader(out, &h[i], sizeof h[i]);
    h[i].dwFlags |= WHDR_DONE;
  }
  Run run;
  run.every = every;
  const double end = Now() + seconds * 1000.0;
  while (Now() < end) {
    for (WAVEHDR& b : h) {
      if (!(b.dwFlags & WHDR_DONE)) continue;
      if (std::fread(b.lpData, 1, kBytes, f) != kBytes) std::fseek(f, 0, SEEK_SET);
      b.dwFlags &= ~WHDR_DONE;
      ::waveOutWrite(out, &b, sizeof b);
    }
    ::WaitForSingleObject(done, 250);
    run.Sample();
  }
  run.Report("plain waveOut");
  ::waveOutReset(out);
  for (WAVEHDR& b : h) ::waveOutUnprepareHeader(out, &b, sizeof b);
  ::waveOutClose(out);
  return 0;
}

// The player's engine on the image drive of one cue sheet, its disc read.
struct ImageEngine {
  std::unique_ptr<deck::System> sys;
  std::unique_ptr<deck::DatabaseTitleStore> titles;
  std::unique_ptr<deck::CdEngine> engine;
  deck::DiscInfo disc;

  // sound: the image drive's own sound, off where it is not what is measured.
  ImageEngine(const char* cue, bool sound) {
    deck::emu::ProductOptions options;
    options.images = {cue};
    options.sound = sound;
    sys = deck::emu::MakeProductSystem(options);
    titles = std::make_unique<deck::DatabaseTitleStore>(*sys);
    engine = std::make_unique<deck::CdEngine>(*sys, *titles);
    deck::DriveDiscovery discovery(*sys, nullptr);
    discovery.SelectByClass(deck::FilterCdRom);
    std::vector<deck::CdDevice> devices = deck::MakeCdDevices(discovery.entries(), discovery.family());
    if (devices.empty()) return;
    engine->SelectDrive(devices.back());
    engine->ReadDiscInfo(disc, 0);
  }
};

// The image drive playing by itself from lba, polled as the window does: each line is the
// time since Play and the position the drive reports.
int ImageDrive(const char* cue, int seconds, std::uint32_t lba) {
  ImageEngine e(cue, /*sound=*/true);
  if (e.disc.tracks.empty()) return 2;
  deck::CdEngine& engine = *e.engine;
  const std::uint32_t base = static_cast<std::uint32_t>(e.disc.tracks[0].start);  // the engine's address of LBA 0
  const double t0 = Now();
  engine.Play(base + lba, static_cast<std::uint32_t>(e.disc.endOfDisc) - base - lba);
  while (Now() - t0 < seconds * 1000.0) {
    deck::DriveStatus s;
    engine.GetStatus(s);
    std::printf("poll %8.1f ms  lba %7ld\n", Now() - t0, static_cast<long>(s.absolute) - static_cast<long>(base));
    ::Sleep(200);
  }
  engine.Stop();
  return 0;
}

int Engine(const char* cue, int seconds, bool digital, int every) {
  ImageEngine e(cue, /*sound=*/false);
  if (e.disc.tracks.empty()) return 2;
  deck::CdEngine& engine = *e.engine;
  const deck::DiscInfo& disc = e.disc;
  if (digital) {
    engine.SetDigitalPlayback(true);
    if (!engine.OpenSoundDevice()) {  // now, so the first play is timed without it
      std::printf("no sound device\n");
      return 1;
    }
  }
  const std::uint32_t start = static_cast<std::uint32_t>(disc.tracks[0].start), endOfDisc = static_cast<std::uint32_t>(disc.endOfDisc);
  deck::PcmStreamer* streamer = engine.Streamer();
  // How long until the device holds samples of a play started at `at`.
  auto firstSample = [&](std::uint32_t at) {
    const double t0 = Now();
    engine.Play(at, endOfDisc - at);
    while (streamer->ReadAhead() == 0 && Now() - t0 < 5000) ::Sleep(1);
    return Now() - t0;
  };
  auto position = [&] {
    deck::DriveStatus s;
    engine.GetStatus(s);
    return s.absolute;
  };
  if (digital) {
    double play = 0, seek = 0, pause = 0, resume = 0;
    std::int32_t drift = 0;
    constexpr int kRounds = 5;
    for (int i = 0; i < kRounds; ++i) {
      play += firstSample(start);
      ::Sleep(500);
      double t0 = Now();
      engine.Pause(1);
      pause += Now() - t0;
      const std::int32_t held = position();
      ::Sleep(300);
      drift += position() - held;  // frames heard after the pause: none
      t0 = Now();
      engine.Pause(0);
      while (position() == held && Now() - t0 < 2000) ::Sleep(1);
      resume += Now() - t0;
      ::Sleep(300);
      seek += firstSample(start + 75 * 60 * (i + 1) % (endOfDisc - start));
      engine.Stop();
    }
    std::printf("digital: Play to the first sample handed to the device %.1f ms; Pause returns after %.2f ms and "
                "%d frames were heard in the 300 ms after it; resumed play moves after %.1f ms; a seek hands the "
                "first new sample after %.1f ms (means of %d)\n",
                play / kRounds, pause / kRounds, drift, resume / kRounds, seek / kRounds, kRounds);
  }
  engine.Play(start, endOfDisc - start);
  Run run;
  run.every = every;
  const double end = Now() + seconds * 1000.0;
  while (Now() < end) {
    ::Sleep(200);  // the poll
    deck::DriveStatus s;
    engine.GetStatus(s);
    run.Sample(s.absolute);
  }
  run.Report(digital ? "digital playback" : "drive's own play (the poll only)");
  engine.Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::printf("usage: soundbench plain|digital|analogue FILE SECONDS [EVERY] | image FILE SECONDS LBA\n");
    return 2;
  }
  const std::string mode = argv[1];
  const int seconds = std::atoi(argv[3]);
  const int every = argc > 4 ? std::atoi(argv[4]) : 0;
  if (mode == "plain") return Plain(argv[2], seconds, every);
  if (mode == "image") return ImageDrive(argv[2], seconds, static_cast<std::uint32_t>(every));
  if (mode == "digital" || mode == "analogue") return Engine(argv[2], seconds, mode == "digital", every);
  return 2;
}
