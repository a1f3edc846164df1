/*
 * Plays a virtual drive's audio through a sound device and silences it while a device opened
 * through the muting output exists. A play creates or reuses a streamer that pulls sectors from
 * the drive, and the drive can ask back how far the sound has come. lock_ keeps commands in order
 * and streamerLock_ guards only the pointer; where both are needed, lock_ is taken first. Opening
 * the muting output closes the feeders' streamers, and destroying its device lifts the mute.
 */
#include "imagedrive/MachineAudio.h"

#include <cstring>

namespace deck::emu {

bool AudioFeeder::DriveSectors::ReadSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) {
  if (!drive->ReadAudio(lba, count, out)) std::memset(out, 0, std::size_t{count} * kPcmSectorBytes);
  return true;
}

AudioFeeder::AudioFeeder(SoundOutput& sound) : sound_(sound) {}

AudioFeeder::~AudioFeeder() {
  Lock g(lock_);
  Close();
}

void AudioFeeder::Close() {
  std::unique_ptr<PcmStreamer> old;
  {
    Lock s(streamerLock_);
    old = std::move(streamer_);
  }
  old.reset();
}

void AudioFeeder::OnPlay(AudioSource& source, std::uint32_t startLba, std::uint32_t endLba) {
  Lock g(lock_);
  // A play that comes while muted is dropped, not kept for later: unmuting alone starts nothing.
  if (mutes_ > 0) return;
  if (sectors_.drive != &source) Close();  // no read of the old drive may be under way
  sectors_.drive = &source;
  PcmStreamer* streamer;
  {
    Lock s(streamerLock_);
    streamer = streamer_.get();
  }
  if (!streamer) {
    auto opened = std::make_unique<PcmStreamer>(sound_);
    if (!opened->HasDevice()) return;  // silent; the drive's clock moves the position
    Lock s(streamerLock_);
    streamer_ = std::move(opened);
    streamer = streamer_.get();
  }
  // Called outside streamerLock_; holding lock_ is what keeps another command from closing the
  // streamer meanwhile.
  streamer->Play(sectors_, startLba, endLba);
}

void AudioFeeder::OnPause() {
  Lock g(lock_);
  if (PcmStreamer* s = streamer()) s->Pause();
}

void AudioFeeder::OnResume() {
  Lock g(lock_);
  if (PcmStreamer* s = streamer()) s->Resume();
}

void AudioFeeder::OnStop() {
  Lock g(lock_);
  Close();
}

// Takes streamerLock_ alone, so it can answer while a command holds lock_ and waits for the
// streamer to end.
std::optional<std::uint32_t> AudioFeeder::Heard(std::uint32_t startLba, std::uint32_t endLba) {
  Lock s(streamerLock_);
  if (!streamer_) return std::nullopt;
  const StreamPosition p = streamer_->Where();
  if (p.start != startLba || p.end != endLba) return std::nullopt;  // another play, or cut short by the device
  if (p.state != StreamState::Playing && p.state != StreamState::Ended) return std::nullopt;
  return p.sector;
}

void AudioFeeder::SetMuted(bool muted) {
  Lock g(lock_);
  mutes_ += muted ? 1 : -1;
  if (muted) Close();
}

PcmStreamer* AudioFeeder::streamer() {
  Lock s(streamerLock_);
  return streamer_.get();
}

namespace {

class MutingDevice : public PcmDevice {
 public:
  // The feeders were muted before the device was opened.
  MutingDevice(std::unique_ptr<PcmDevice> real, std::vector<AudioFeeder*> feeders)
      : real_(std::move(real)), feeders_(std::move(feeders)) {}
  ~MutingDevice() override {
    // The reverse of OpenPcm: the real device is gone before a feeder can open its own again.
    real_.reset();
    for (AudioFeeder* f : feeders_) f->SetMuted(false);
  }
  bool Queue(const std::uint8_t* data, std::uint32_t bytes) override { return real_->Queue(data, bytes); }
  std::uint32_t QueuedBlocks() override { return real_->QueuedBlocks(); }
  void Pause() override { real_->Pause(); }
  void Resume() override { real_->Resume(); }
  void Reset() override { real_->Reset(); }
  std::uint64_t PlayedBytes() override { return real_->PlayedBytes(); }

 private:
  std::unique_ptr<PcmDevice> real_;
  std::vector<AudioFeeder*> feeders_;
};

}  // namespace

std::unique_ptr<PcmDevice> MutingOutput::OpenPcm(ThreadEvent& played) {
  // The feeders let go of their devices first: the machine may have only one.
  for (AudioFeeder* f : feeders_) f->SetMuted(true);
  std::unique_ptr<PcmDevice> real = real_.OpenPcm(played);
  if (!real) {
    // No device will exist to undo the mute later, so it is undone here and the count stays
    // balanced.
    for (AudioFeeder* f : feeders_) f->SetMuted(false);
    return nullptr;
  }
  return std::make_unique<MutingDevice>(std::move(real), feeders_);
}

}  // namespace deck::emu
