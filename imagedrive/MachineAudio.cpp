#include "imagedrive/MachineAudio.h"

#include <algorithm>
#include <cstring>

namespace deck::emu {

AudioFeeder::AudioFeeder(PcmOutput& output, std::function<std::uint32_t()> head)
    : output_(output), head_(std::move(head)) {}

void AudioFeeder::OnPlay(AudioSource& source, std::uint32_t startLba, std::uint32_t endLba) {
  {
    Lock g(lock_);
    source_ = &source;
    next_ = startLba;
    end_ = endLba;
    playing_ = startLba < endLba;
    paused_ = false;
  }
  output_.Reset();
  output_.Start();
}

void AudioFeeder::OnPause() {
  {
    Lock g(lock_);
    if (!playing_) return;
    paused_ = true;
  }
  output_.Pause();
}

void AudioFeeder::OnResume() {
  {
    Lock g(lock_);
    if (!playing_ || !paused_) return;
    paused_ = false;
  }
  output_.Resume();
}

void AudioFeeder::OnStop() {
  {
    Lock g(lock_);
    playing_ = paused_ = false;
    source_ = nullptr;
  }
  output_.Reset();
}

std::uint32_t AudioFeeder::Fill(std::uint8_t* out, std::uint32_t sectors, std::uint32_t queuedSectors) {
  Lock g(lock_);
  if (!playing_ || paused_ || !source_) return 0;
  if (head_) {
    // Where the listener will be when this block sounds, by the drive's own clock.
    std::uint32_t due = head_() + queuedSectors;
    std::uint32_t drift = due > next_ ? due - next_ : next_ - due;
    if (drift > kDriftSectors) next_ = std::min(due, end_);
  }
  if (next_ >= end_) {
    playing_ = false;
    return 0;
  }
  std::uint32_t n = std::min(sectors, end_ - next_);
  // A sector that cannot be read sounds as silence; the position moves on regardless.
  if (!source_->ReadAudio(next_, n, out)) std::memset(out, 0, std::size_t{n} * kSectorBytes);
  next_ += n;
  return n;
}

bool AudioFeeder::Playing() const {
  Lock g(lock_);
  return playing_ && !paused_;
}

std::uint32_t AudioFeeder::NextLba() const {
  Lock g(lock_);
  return next_;
}

}  // namespace deck::emu
