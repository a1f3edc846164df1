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
//   soundbench ending FILE.cue ORDER     the player window with digital playback plays the
//                                        disc in ORDER ("normal", or track numbers such as
//                                        "2" or "3,1" as a programmed order) to the end of
//                                        its list, on its own poll timer; prints each Play
//                                        handed to the engine and the stop, and stays 2 s
//                                        so that all the device holds is heard
//   soundbench once FILE.bin [WAITMS [PADMS [CUT]]]
//                                        the plain program plays the file once, then resets
//                                        and closes the device as soon as the last buffer is
//                                        marked done, or WAITMS after it, with PADMS of
//                                        silence queued after the file; or, with CUT, resets
//                                        as soon as the position reaches sector CUT (a
//                                        recording shows what each loses)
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
#include <cstring>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cdrom/CdEngine.h"
#include "cdrom/DriveDiscovery.h"
#include "discinfo/TitleStore.h"
#include "imagedrive/win32/ProductSystem.h"
#include "platform/PcmStreamer.h"
#include "player/CommandIds.h"
#include "player/Settings.h"
#include "player/win32/CCDPlayWnd.h"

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

// The plain program's device: CD audio through waveOut, eight 27-sector buffers marked done
// so the first pass fills them all, an event that wakes it when one has played.
struct PlainDevice {
  static constexpr int kBuffers = 8;
  static constexpr DWORD kBytes = 27 * 2352;
  HANDLE done = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HWAVEOUT out{};
  std::vector<char> memory = std::vector<char>(kBuffers * kBytes);
  WAVEHDR h[kBuffers]{};
  bool opened = false;

  PlainDevice() {
    WAVEFORMATEX fmt{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
    opened = ::waveOutOpen(&out, WAVE_MAPPER, &fmt, reinterpret_cast<DWORD_PTR>(done), 0, CALLBACK_EVENT) == MMSYSERR_NOERROR;
    if (!opened) {
      std::printf("no sound device\n");
      return;
    }
    for (int i = 0; i < kBuffers; ++i) {
      h[i].lpData = memory.data() + i * kBytes;
      h[i].dwBufferLength = kBytes;
      ::waveOutPrepareHeader(out, &h[i], sizeof h[i]);
      h[i].dwFlags |= WHDR_DONE;
    }
  }
  ~PlainDevice() {
    if (opened) {
      ::waveOutReset(out);
      for (WAVEHDR& b : h) ::waveOutUnprepareHeader(out, &b, sizeof b);
      ::waveOutClose(out);
    }
    ::CloseHandle(done);
  }
  PlainDevice(const PlainDevice&) = delete;
  PlainDevice& operator=(const PlainDevice&) = delete;
};

// The plain program: the bytes of the file through waveOut, round and round.
int Plain(const char* path, int seconds, int every) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return 2;
  PlainDevice d;
  if (!d.opened) return 1;
  HWAVEOUT out = d.out;
  HANDLE done = d.done;
  WAVEHDR (&h)[PlainDevice::kBuffers] = d.h;
  constexpr DWORD kBytes = PlainDevice::kBytes;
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
  return 0;
}

// The plain program once through the file: the common way to end, a reset and a close
// as soon as every buffer is marked done.
int PlainOnce(const char* path, int waitMs, int padMs, DWORD cutBytes) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return 2;
  PlainDevice d;
  if (!d.opened) return 1;
  HWAVEOUT out = d.out;
  HANDLE done = d.done;
  WAVEHDR (&h)[PlainDevice::kBuffers] = d.h;
  constexpr DWORD kBytes = PlainDevice::kBytes;
  DWORD written = 0;
  bool more = true;
  for (;;) {
    int busy = 0;
    for (WAVEHDR& b : h) {
      if (!(b.dwFlags & WHDR_DONE)) {
        ++busy;
        continue;
      }
      if (!more) continue;
      DWORD n = static_cast<DWORD>(std::fread(b.lpData, 1, kBytes, f)) / 4 * 4;
      if (n == 0 && padMs > 0) {
        n = std::min<DWORD>(kBytes, static_cast<DWORD>(padMs) * 441 / 10 * 4);
        std::memset(b.lpData, 0, n);
        padMs = 0;
      }
      if (n == 0) {
        more = false;
        continue;
      }
      b.dwBufferLength = n;
      b.dwFlags &= ~WHDR_DONE;
      ::waveOutWrite(out, &b, sizeof b);
      written += n;
      ++busy;
    }
    if (!busy && !more) break;
    if (cutBytes) {
      MMTIME at{};
      at.wType = TIME_BYTES;
      ::waveOutGetPosition(out, &at, sizeof at);
      if (at.u.cb >= cutBytes) {
        std::printf("once: reset at the position %lu bytes\n", static_cast<unsigned long>(at.u.cb));
        break;
      }
      ::WaitForSingleObject(done, 1);
      continue;
    }
    ::WaitForSingleObject(done, 250);
  }
  MMTIME t{};
  t.wType = TIME_BYTES;
  ::waveOutGetPosition(out, &t, sizeof t);
  std::printf("once: %lu bytes written, the position at the last done buffer %lu bytes\n",
              static_cast<unsigned long>(written), static_cast<unsigned long>(t.u.cb));
  if (waitMs > 0) ::Sleep(static_cast<DWORD>(waitMs));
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

// The player window over the image drive, digital playback on, playing its list to the
// end on its own 200 ms poll timer, as a user hears it.
int Ending(const char* cue, const char* order) {
  HKEY key;
  if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, deck::kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
      ERROR_SUCCESS) {
    const DWORD on = 1;
    ::RegSetValueExA(key, "DIGITALPLAY", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), 4);
    ::RegCloseKey(key);
  }
  deck::emu::ProductOptions options;
  options.images = {cue};
  std::unique_ptr<deck::System> sys = deck::emu::MakeProductSystem(options);
  auto player = std::make_unique<deck::CCDPlayWnd>(*sys);
  if (!player->InitPlayer()) return 2;
  deck::PlayerModel& model = player->model();
  if (model.disc.tracks.empty()) return 2;
  model.SetRepeatMode(deck::RepeatOff);
  model.SetIntroMode(deck::IntroModeOff);
  if (std::string(order) == "normal") {
    model.SetPlayOrder(deck::PlayOrderNormal);
  } else {
    model.disc.programOrder.clear();
    for (const char* p = order; *p;) {
      model.disc.programOrder.push_back(std::atoi(p) - 1);
      while (*p && *p != ',') ++p;
      if (*p) ++p;
    }
    model.SetPlayOrder(deck::PlayOrderProgram);
  }
  const std::int32_t base = model.disc.tracks[0].start;  // the engine's address of LBA 0
  const double t0 = Now();
  ::SendMessageW(player->hwnd(), WM_COMMAND, deck::cmd::Play, 0);
  if (!player->engine().DigitalPlayback()) {
    std::printf("no sound device\n");
    return 1;
  }
  int shownTrack = 0;
  double stoppedAt = 0;
  bool played = false;
  while (!stoppedAt || Now() - stoppedAt < 2000) {
    MSG m;
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
    }
    const deck::StreamPosition p = player->engine().Streamer()->Where();
    if (model.currentTrack.number != shownTrack || (p.state == deck::StreamState::Playing && !played)) {
      shownTrack = model.currentTrack.number;
      std::printf("track %d at %.1f ms, stream from %u to %u\n", shownTrack, Now() - t0, p.start, p.end);
    }
    if (p.state == deck::StreamState::Playing) played = true;
    if (played && !stoppedAt && model.lastState == deck::StateStopped) {
      stoppedAt = Now();
      std::printf("stopped at %.1f ms, the stream %s at sector %u\n", stoppedAt - t0,
                  p.state == deck::StreamState::Ended ? "ended" : "cut", p.sector);
    }
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  std::printf("base %ld\n", static_cast<long>(base));
  std::fflush(stdout);
  player.reset();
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
  if (argc < 4 && !(argc >= 3 && std::string(argv[1]) == "once")) {
    std::printf("usage: soundbench plain|digital|analogue FILE SECONDS [EVERY] | image FILE SECONDS LBA\n");
    return 2;
  }
  const std::string mode = argv[1];
  const int seconds = std::atoi(argv[3]);
  const int every = argc > 4 ? std::atoi(argv[4]) : 0;
  if (mode == "once")
    return PlainOnce(argv[2], argc > 3 ? std::atoi(argv[3]) : 0, argc > 4 ? std::atoi(argv[4]) : 0,
                     argc > 5 ? static_cast<DWORD>(std::atol(argv[5])) * 2352 : 0);
  if (mode == "ending") return Ending(argv[2], argv[3]);
  if (mode == "plain") return Plain(argv[2], seconds, every);
  if (mode == "image") return ImageDrive(argv[2], seconds, static_cast<std::uint32_t>(every));
  if (mode == "digital" || mode == "analogue") return Engine(argv[2], seconds, mode == "digital", every);
  return 2;
}
