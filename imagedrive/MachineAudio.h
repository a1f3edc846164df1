#pragma once
// Makes a virtual drive audible: an AudioSink that plays the drive's sectors through the
// sound device with the same streaming as the player's digital playback, from exactly
// the play position, read ahead so that a busy machine loses nothing. Pause, resume, stop
// and a new play reach the sound at once.
//
// While the player plays digitally its own sound stands for the drive's: the feeders are
// muted for as long as the player holds a sound device opened through the machine
// (MutingOutput), so nothing is heard twice.

#include <cstdint>
#include <memory>
#include <vector>

#include "imagedrive/VirtualDrive.h"
#include "platform/PcmStreamer.h"
#include "platform/Thread.h"

namespace deck::emu {

class AudioFeeder : public AudioSink {
 public:
  explicit AudioFeeder(SoundOutput& sound);
  ~AudioFeeder() override;

  bool HasDevice() const { return streamer_.HasDevice(); }

  void OnPlay(AudioSource& source, std::uint32_t startLba, std::uint32_t endLba) override;
  void OnPause() override;
  void OnResume() override;
  void OnStop() override;

  // Muting stops the sound; a play while muted is not heard.
  void SetMuted(bool muted);
  PcmStreamer& streamer() { return streamer_; }

 private:
  // The drive's sectors; one it cannot read sounds as silence and play goes on (the drive
  // itself stops the sink when its disc goes).
  struct DriveSectors : deck::SectorSource {
    AudioSource* drive = nullptr;
    bool ReadSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) override;
  };

  Mutex lock_;
  DriveSectors sectors_;
  bool muted_ = false;
  PcmStreamer streamer_;  // last: its thread goes first
};

// The sound device as the machine hands it to the player: the real one, with the given
// feeders muted while it is open.
class MutingOutput : public SoundOutput {
 public:
  MutingOutput(SoundOutput& real, std::vector<AudioFeeder*> feeders) : real_(real), feeders_(std::move(feeders)) {}
  std::unique_ptr<PcmDevice> OpenPcm(ThreadEvent& played) override;

 private:
  SoundOutput& real_;
  std::vector<AudioFeeder*> feeders_;
};

}  // namespace deck::emu
