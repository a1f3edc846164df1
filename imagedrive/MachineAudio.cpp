#include "imagedrive/MachineAudio.h"

#include <cstring>

namespace deck::emu {

bool AudioFeeder::DriveSectors::ReadSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) {
  if (!drive->ReadAudio(lba, count, out)) std::memset(out, 0, std::size_t{count} * kPcmSectorBytes);
  return true;
}

AudioFeeder::AudioFeeder(SoundOutput& sound) : streamer_(sound) {}

AudioFeeder::~AudioFeeder() { streamer_.Stop(); }

void AudioFeeder::OnPlay(AudioSource& source, std::uint32_t startLba, std::uint32_t endLba) {
  Lock g(lock_);
  if (muted_) return;
  if (sectors_.drive != &source) streamer_.Stop();  // no read of the old drive may be under way
  sectors_.drive = &source;
  streamer_.Play(sectors_, startLba, endLba);
}

void AudioFeeder::OnPause() {
  Lock g(lock_);
  streamer_.Pause();
}

void AudioFeeder::OnResume() {
  Lock g(lock_);
  streamer_.Resume();
}

void AudioFeeder::OnStop() {
  Lock g(lock_);
  streamer_.Stop();
}

void AudioFeeder::SetMuted(bool muted) {
  Lock g(lock_);
  muted_ = muted;
  if (muted) streamer_.Stop();
}

namespace {

class MutingDevice : public PcmDevice {
 public:
  MutingDevice(std::unique_ptr<PcmDevice> real, std::vector<AudioFeeder*> feeders)
      : real_(std::move(real)), feeders_(std::move(feeders)) {
    for (AudioFeeder* f : feeders_) f->SetMuted(true);
  }
  ~MutingDevice() override {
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
  std::unique_ptr<PcmDevice> real = real_.OpenPcm(played);
  if (!real) return nullptr;
  return std::make_unique<MutingDevice>(std::move(real), feeders_);
}

}  // namespace deck::emu
