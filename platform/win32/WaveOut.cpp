#include "platform/win32/WaveOut.h"

#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <cstring>
#include <vector>

namespace deck {

namespace {

class WaveOutDevice : public PcmDevice {
 public:
  explicit WaveOutDevice(ThreadEvent& played) : played_(played) {}
  ~WaveOutDevice() override {
    if (!device_) return;
    ::waveOutReset(device_);
    for (WAVEHDR& h : headers_) ::waveOutUnprepareHeader(device_, &h, sizeof h);
    ::waveOutClose(device_);
  }

  bool Open() {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = 44100;
    f.wBitsPerSample = 16;
    f.nBlockAlign = 4;
    f.nAvgBytesPerSec = kPcmBytesPerSecond;
    if (::waveOutOpen(&device_, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(&Played),
                      reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
      device_ = nullptr;
      return false;
    }
    memory_.resize(std::size_t{kPcmBlocks} * kPcmBlockBytes);
    for (std::uint32_t i = 0; i < kPcmBlocks; ++i) {
      WAVEHDR& h = headers_[i];
      h.lpData = reinterpret_cast<LPSTR>(memory_.data() + std::size_t{i} * kPcmBlockBytes);
      h.dwBufferLength = kPcmBlockBytes;
      ::waveOutPrepareHeader(device_, &h, sizeof h);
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
      if (::waveOutWrite(device_, &h, sizeof h) == MMSYSERR_NOERROR) return true;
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

  void Pause() override { ::waveOutPause(device_); }
  void Resume() override { ::waveOutRestart(device_); }
  void Reset() override {
    ::waveOutReset(device_);  // hands every queued buffer back as done and zeroes the position
    ::waveOutRestart(device_);  // a device paused before stays paused through a reset
  }

  std::uint64_t PlayedBytes() override {
    MMTIME t{};
    t.wType = TIME_BYTES;
    if (::waveOutGetPosition(device_, &t, sizeof t) != MMSYSERR_NOERROR) return 0;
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
