#pragma once
// The sound device for an image drive: waveOut at 44.1 kHz, 16-bit stereo, fed by a
// thread from the drive's AudioFeeder. Without a sound device every call does nothing and
// the drive stays silent (its position still follows the clock).

#include <cstdint>
#include <functional>
#include <memory>

#include "imagedrive/MachineAudio.h"

namespace deck::emu {

class WaveOutput : public PcmOutput {
 public:
  // fill: the feeder's Fill (out, sectors, queued sectors) -> sectors filled.
  using FillFn = std::function<std::uint32_t(std::uint8_t*, std::uint32_t, std::uint32_t)>;
  explicit WaveOutput(FillFn fill);
  ~WaveOutput() override;

  void Start() override;
  void Pause() override;
  void Resume() override;
  void Reset() override;

  bool HasDevice() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace deck::emu
