#pragma once
// Makes a virtual drive audible: an AudioSink that feeds the sound output block by block
// from the drive's sectors. The output (waveOut in the product, a fake in tests) asks for
// the next block whenever one of its buffers is free; pause, resume, stop and a new play
// reach the output at once. The drive's own clock stays the truth for its position: when
// the blocks handed out drift away from the head by more than half a second, feeding
// jumps to where the head is.

#include <cstdint>
#include <functional>
#include <vector>

#include "imagedrive/VirtualDrive.h"
#include "platform/Thread.h"

namespace deck::emu {

// The sound device side. Every call comes with the feeder's lock released.
class PcmOutput {
 public:
  virtual ~PcmOutput() = default;
  virtual void Start() = 0;   // blocks are coming: ask for them (drops anything queued)
  virtual void Pause() = 0;   // hold playback where it is, keep what is queued
  virtual void Resume() = 0;
  virtual void Reset() = 0;   // stop at once and drop what is queued
};

class AudioFeeder : public AudioSink {
 public:
  static constexpr std::uint32_t kDriftSectors = 38;  // half a second

  // head: the drive's current LBA (may be empty: no drift correction).
  AudioFeeder(PcmOutput& output, std::function<std::uint32_t()> head = {});

  void OnPlay(AudioSource& source, std::uint32_t startLba, std::uint32_t endLba) override;
  void OnPause() override;
  void OnResume() override;
  void OnStop() override;

  // Fills up to `sectors` sectors of 16-bit stereo (2352 bytes each) into out and returns
  // how many it filled; 0 when nothing plays. queuedSectors: what the output still holds
  // ahead of the listener, so the block being filled will sound that much later.
  std::uint32_t Fill(std::uint8_t* out, std::uint32_t sectors, std::uint32_t queuedSectors);

  bool Playing() const;
  std::uint32_t NextLba() const;

 private:
  PcmOutput& output_;
  std::function<std::uint32_t()> head_;
  mutable Mutex lock_;
  AudioSource* source_ = nullptr;
  std::uint32_t next_ = 0, end_ = 0;
  bool playing_ = false, paused_ = false;
};

}  // namespace deck::emu
