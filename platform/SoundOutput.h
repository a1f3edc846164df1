#pragma once
// The seam's sound role: the default wave output device, always 44,100 Hz, 16-bit stereo
// (CD audio as the disc holds it). Blocks of samples are queued behind each other; the
// device counts the bytes it has played since it was opened or last reset, which is what
// the listener has heard so far.

#include <cstdint>
#include <memory>

#include "platform/Thread.h"

namespace deck {

inline constexpr std::uint32_t kPcmBytesPerSecond = 44100 * 4;

class PcmDevice {
 public:
  virtual ~PcmDevice() = default;
  // Queues a copy of the bytes (a whole number of 4-byte sample frames, at most
  // kPcmBlockBytes); false when every buffer is in use or the device refused them.
  virtual bool Queue(const std::uint8_t* data, std::uint32_t bytes) = 0;
  // Blocks queued and not played out yet.
  virtual std::uint32_t QueuedBlocks() = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  // Drops what is queued, unpauses, and counts played bytes from 0 again.
  virtual void Reset() = 0;
  virtual std::uint64_t PlayedBytes() = 0;
};

inline constexpr std::uint32_t kPcmBlockBytes = 64 * 1024;
inline constexpr std::uint32_t kPcmBlocks = 8;  // queued at most at once

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Opens the default device; null when the machine has none. The device sets `played`
  // whenever a queued block has played out.
  virtual std::unique_ptr<PcmDevice> OpenPcm(ThreadEvent& played) = 0;
};

}  // namespace deck
