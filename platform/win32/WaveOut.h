#pragma once
// The default waveOut device at 44.1 kHz, 16-bit stereo, with a fixed set of buffers.

#include <memory>

#include "platform/SoundOutput.h"

namespace deck {

// Null when the machine has no device that takes the format.
std::unique_ptr<PcmDevice> OpenWaveOut(ThreadEvent& played);

}  // namespace deck
