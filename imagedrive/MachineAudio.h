#pragma once
// Makes a virtual drive audible: an AudioSink that plays the drive's sectors through the
// sound device with the same streaming as the player's digital playback, from exactly
// the play position, read ahead so that a busy machine loses nothing; the drive's position
// follows what has been heard. Pause, resume, stop and a new play reach the sound at once.
// The device is opened for a play and closed when play stops or ends, so an idle drive
// holds none.
//
// While the player plays digitally its own sound stands for the drive's: the feeders are
// muted, their devices closed, for as long as the player holds a sound device opened
// through the machine (MutingOutput), so nothing is heard twice and a machine that cannot
// mix two devices gives the player the one it has.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "imagedrive/VirtualDrive.h"
#include "platform/PcmStreamer.h"
#include "platform/Thread.h"

namespace deck::emu {

class AudioFeeder : public AudioSink {
 public:
  explicit AudioFeeder(SoundOutput& sound);
  ~AudioFeeder() override;

  void OnPlay(AudioSource& source, std::uint32_t startLba, std::uint32_t endLba) override;
  void OnPause() override;
  void OnResume() override;
  void OnStop() override;
  std::optional<std::uint32_t> Heard(std::uint32_t startLba, std::uint32_t endLba) override;

  // Muting stops the sound and closes the device; a play while muted is not heard. Counted:
  // each true is undone by one false.
  void SetMuted(bool muted);
  // The streamer of the play under way, null while none is (for tests).
  PcmStreamer* streamer();

 private:
  // The drive's sectors; one it cannot read sounds as silence and play goes on (the drive
  // itself stops the sink when its disc goes).
  struct DriveSectors : deck::SectorSource {
    AudioSource* drive = nullptr;
    bool ReadSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) override;
  };
  // Ends the play and closes the device, outside streamerLock_: its thread may be asking
  // Heard through the drive meanwhile.
  void Close();

  SoundOutput& sound_;
  Mutex lock_;          // one command at a time
  Mutex streamerLock_;  // streamer_ itself, never held while waiting
  DriveSectors sectors_;
  int mutes_ = 0;  // devices of the player's open now
  std::unique_ptr<PcmStreamer> streamer_;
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
