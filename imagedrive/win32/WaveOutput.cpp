#include "imagedrive/win32/WaveOutput.h"

#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <atomic>
#include <vector>

#include "platform/Thread.h"

namespace deck::emu {

namespace {
constexpr std::uint32_t kBuffers = 4;
constexpr std::uint32_t kSectorsPerBuffer = 8;  // about 107 ms each
}  // namespace

struct WaveOutput::State {
  FillFn fill;
  Mutex lock;  // every waveOut call and the headers
  HWAVEOUT device = nullptr;
  HANDLE done = nullptr;  // signalled by the driver when a buffer has played
  HANDLE wake = nullptr;  // signalled by Start and the destructor
  std::array<WAVEHDR, kBuffers> headers{};
  std::array<std::uint32_t, kBuffers> sectors{};  // sectors queued in each header
  std::vector<std::uint8_t> memory;
  bool feeding = false;
  std::atomic<bool> quit{false};
  Thread thread;

  std::uint32_t Queued() const {
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < kBuffers; ++i)
      if (sectors[i] && !(headers[i].dwFlags & WHDR_DONE)) n += sectors[i];
    return n;
  }

  void FillFree() {
    Lock g(lock);
    if (!device || !feeding) return;
    for (std::uint32_t i = 0; i < kBuffers; ++i) {
      WAVEHDR& h = headers[i];
      if (sectors[i] && !(h.dwFlags & WHDR_DONE)) continue;  // still playing
      std::uint32_t n = fill(reinterpret_cast<std::uint8_t*>(h.lpData), kSectorsPerBuffer, Queued());
      sectors[i] = 0;
      // Nothing now (paused, or the play ended and the rest plays out): ask again on the
      // next wake rather than stop asking, since a pause can race with this call.
      if (n == 0) return;
      h.dwBufferLength = n * 2352;
      h.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
      if (::waveOutWrite(device, &h, sizeof h) != MMSYSERR_NOERROR) {
        h.dwFlags |= WHDR_DONE;
        return;
      }
      sectors[i] = n;
    }
  }

  void Run() {
    HANDLE events[2] = {done, wake};
    while (!quit) {
      ::WaitForMultipleObjects(2, events, FALSE, 250);
      if (!quit) FillFree();
    }
  }
};

WaveOutput::WaveOutput(FillFn fill) : s_(std::make_unique<State>()) {
  s_->fill = std::move(fill);
  s_->done = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
  s_->wake = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 2;
  f.nSamplesPerSec = 44100;
  f.wBitsPerSample = 16;
  f.nBlockAlign = 4;
  f.nAvgBytesPerSec = 44100 * 4;
  if (s_->done && s_->wake &&
      ::waveOutOpen(&s_->device, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(s_->done), 0, CALLBACK_EVENT) !=
          MMSYSERR_NOERROR)
    s_->device = nullptr;
  if (!s_->device) return;
  s_->memory.resize(std::size_t{kBuffers} * kSectorsPerBuffer * 2352);
  for (std::uint32_t i = 0; i < kBuffers; ++i) {
    WAVEHDR& h = s_->headers[i];
    h.lpData = reinterpret_cast<LPSTR>(s_->memory.data() + std::size_t{i} * kSectorsPerBuffer * 2352);
    h.dwBufferLength = kSectorsPerBuffer * 2352;
    ::waveOutPrepareHeader(s_->device, &h, sizeof h);
    h.dwFlags |= WHDR_DONE;
  }
  s_->thread = Thread([this] { s_->Run(); });
}

WaveOutput::~WaveOutput() {
  s_->quit = true;
  if (s_->wake) ::SetEvent(s_->wake);
  s_->thread.Join();
  if (s_->device) {
    ::waveOutReset(s_->device);
    for (WAVEHDR& h : s_->headers) ::waveOutUnprepareHeader(s_->device, &h, sizeof h);
    ::waveOutClose(s_->device);
  }
  if (s_->done) ::CloseHandle(s_->done);
  if (s_->wake) ::CloseHandle(s_->wake);
}

bool WaveOutput::HasDevice() const { return s_->device != nullptr; }

void WaveOutput::Start() {
  {
    Lock g(s_->lock);
    if (!s_->device) return;
    ::waveOutRestart(s_->device);
    s_->feeding = true;
  }
  ::SetEvent(s_->wake);
}

void WaveOutput::Pause() {
  Lock g(s_->lock);
  if (s_->device) ::waveOutPause(s_->device);
}

void WaveOutput::Resume() {
  {
    Lock g(s_->lock);
    if (!s_->device) return;
    ::waveOutRestart(s_->device);
  }
  ::SetEvent(s_->wake);
}

void WaveOutput::Reset() {
  Lock g(s_->lock);
  if (!s_->device) return;
  s_->feeding = false;
  ::waveOutReset(s_->device);  // hands every queued buffer back as done
  s_->sectors.fill(0);
}

}  // namespace deck::emu
