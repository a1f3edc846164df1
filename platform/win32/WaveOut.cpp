#include "platform/win32/WaveOut.h"

#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/win32/TextApi.h"

namespace deck {

namespace {

// Found when a device is first opened: imported, the multimedia library (and under Wine
// its drivers' setup) would be loaded at every start of the program, tens of milliseconds
// before its window is shown, whether it plays digitally or not.
struct WaveApi {
  template <typename Fn>
  static Fn Entry(Fn, const char* name) {
    return SystemEntry<Fn>("winmm.dll", name);
  }
  decltype(&::waveOutOpen) open = Entry(&::waveOutOpen, "waveOutOpen");
  decltype(&::waveOutClose) close = Entry(&::waveOutClose, "waveOutClose");
  decltype(&::waveOutPrepareHeader) prepare = Entry(&::waveOutPrepareHeader, "waveOutPrepareHeader");
  decltype(&::waveOutUnprepareHeader) unprepare = Entry(&::waveOutUnprepareHeader, "waveOutUnprepareHeader");
  decltype(&::waveOutWrite) write = Entry(&::waveOutWrite, "waveOutWrite");
  decltype(&::waveOutPause) pause = Entry(&::waveOutPause, "waveOutPause");
  decltype(&::waveOutRestart) restart = Entry(&::waveOutRestart, "waveOutRestart");
  decltype(&::waveOutReset) reset = Entry(&::waveOutReset, "waveOutReset");
  decltype(&::waveOutGetPosition) position = Entry(&::waveOutGetPosition, "waveOutGetPosition");
  bool complete() const {
    return open && close && prepare && unprepare && write && pause && restart && reset && position;
  }
};

const WaveApi& Wave() {
  static const WaveApi api;
  return api;
}

class WaveOutDevice : public PcmDevice {
 public:
  explicit WaveOutDevice(ThreadEvent& played) : played_(played) {}
  ~WaveOutDevice() override {
    if (!device_) return;
    Wave().reset(device_);
    for (WAVEHDR& h : headers_) Wave().unprepare(device_, &h, sizeof h);
    Wave().close(device_);
  }

  bool Open() {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = 44100;
    f.wBitsPerSample = 16;
    f.nBlockAlign = 4;
    f.nAvgBytesPerSec = kPcmBytesPerSecond;
    if (!Wave().complete()) return false;
    if (Wave().open(&device_, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(&Played),
                      reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
      device_ = nullptr;
      return false;
    }
    memory_.resize(std::size_t{kPcmBlocks} * kPcmBlockBytes);
    for (std::uint32_t i = 0; i < kPcmBlocks; ++i) {
      WAVEHDR& h = headers_[i];
      h.lpData = reinterpret_cast<LPSTR>(memory_.data() + std::size_t{i} * kPcmBlockBytes);
      h.dwBufferLength = kPcmBlockBytes;
      Wave().prepare(device_, &h, sizeof h);
      h.dwFlags |= WHDR_DONE;
    }
    return true;
  }

  bool Queue(const std::uint8_t* data, std::uint32_t bytes) override {
    if (bytes > kPcmBlockBytes) return false;
    for (WAVEHDR& h : headers_) {
      if (!(h.dwFlags & WHDR_DONE)) continue;
      std::memcpy(h.lpData, data, bytes);
      h.dwBufferLength = bytes;
      h.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
      if (Wave().write(device_, &h, sizeof h) == MMSYSERR_NOERROR) return true;
      h.dwFlags |= WHDR_DONE;
      return false;
    }
    return false;
  }

  std::uint32_t QueuedBlocks() override {
    std::uint32_t n = 0;
    for (const WAVEHDR& h : headers_)
      if (!(h.dwFlags & WHDR_DONE)) ++n;
    return n;
  }

  void Pause() override { Wave().pause(device_); }
  void Resume() override { Wave().restart(device_); }
  void Reset() override {
    Wave().reset(device_);    // hands every queued buffer back as done and zeroes the position
    Wave().restart(device_);  // a device paused before stays paused through a reset
  }

  std::uint64_t PlayedBytes() override {
    MMTIME t{};
    t.wType = TIME_BYTES;
    if (Wave().position(device_, &t, sizeof t) != MMSYSERR_NOERROR) return 0;
    // A driver may answer in another unit than the one asked for.
    switch (t.wType) {
      case TIME_BYTES: return t.u.cb;
      case TIME_SAMPLES: return std::uint64_t{t.u.sample} * 4;
      case TIME_MS: return std::uint64_t{t.u.ms} * kPcmBytesPerSecond / 1000;
      default: return 0;
    }
  }

 private:
  // Runs on the driver's thread, where only a few calls are allowed; SetEvent is one.
  static void CALLBACK Played(HWAVEOUT, UINT msg, DWORD_PTR self, DWORD_PTR, DWORD_PTR) {
    if (msg == WOM_DONE) reinterpret_cast<WaveOutDevice*>(self)->played_.Set();
  }

  ThreadEvent& played_;
  HWAVEOUT device_ = nullptr;
  std::array<WAVEHDR, kPcmBlocks> headers_{};
  std::vector<std::uint8_t> memory_;
};

}  // namespace

std::unique_ptr<PcmDevice> OpenWaveOut(ThreadEvent& played) {
  auto d = std::make_unique<WaveOutDevice>(played);
  if (!d->Open()) return nullptr;
  return d;
}

}  // namespace deck
