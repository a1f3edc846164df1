#include "platform/PcmStreamer.h"

#include <algorithm>

namespace deck {

namespace {
constexpr unsigned kIdleWaitMs = 250;  // a backstop: the device wakes the thread as blocks play
constexpr unsigned kSettleLimitMs = 10000;
}  // namespace

PcmStreamer::PcmStreamer(SoundOutput& sound) : device_(sound.OpenPcm(wake_)) {
  if (!device_) return;
  block_.resize(std::size_t{kBlockSectors} * kPcmSectorBytes);
  thread_ = Thread([this] { Run(); });
}

PcmStreamer::~PcmStreamer() {
  {
    Lock g(lock_);
    quit_ = true;
  }
  wake_.Set();
  thread_.Join();
  device_.reset();  // before the events its driver may still set
}

bool PcmStreamer::CanRead() const {
  return source_ && (state_ == StreamState::Playing || state_ == StreamState::Paused) && next_ < end_ &&
         device_->QueuedBlocks() < kPcmBlocks;
}

void PcmStreamer::Run() {
  Lock g(lock_);
  while (!quit_) {
    if (CanRead()) {
      const std::uint32_t generation = generation_, lba = next_;
      const std::uint32_t n = std::min(next_ == start_ ? kFirstBlockSectors : kBlockSectors, end_ - next_);
      SectorSource* source = source_;
      reading_ = true;
      g.Release();
      const bool ok = source->ReadSectors(lba, n, block_.data());
      g.Acquire();
      reading_ = false;
      readDone_.Set();
      if (generation != generation_) continue;  // stopped or replaced meanwhile
      if (!ok) {
        device_->Reset();
        state_ = StreamState::Gone;
        source_ = nullptr;
        continue;
      }
      if (!device_->Queue(block_.data(), n * kPcmSectorBytes)) {
        // The device failed: what is queued plays out and the play ends there.
        end_ = next_;
        continue;
      }
      next_ += n;
      continue;
    }
    ++idlePasses_;
    idle_.Set();
    g.Release();
    wake_.Wait(kIdleWaitMs);
    g.Acquire();
  }
}

void PcmStreamer::WaitForRead(Lock& held) {
  while (reading_) {
    held.Release();
    readDone_.Wait(kIdleWaitMs);
    held.Acquire();
  }
}

void PcmStreamer::Play(SectorSource& source, std::uint32_t start, std::uint32_t end) {
  if (!device_) return;
  {
    Lock g(lock_);
    ++generation_;
    if (source_ != &source) WaitForRead(g);
    device_->Reset();
    source_ = &source;
    start_ = next_ = start;
    end_ = std::max(start, end);
    state_ = StreamState::Playing;
  }
  wake_.Set();
}

void PcmStreamer::Pause() {
  if (!device_) return;
  Lock g(lock_);
  if (state_ != StreamState::Playing) return;
  device_->Pause();
  state_ = StreamState::Paused;
}

void PcmStreamer::Resume() {
  if (!device_) return;
  {
    Lock g(lock_);
    if (state_ != StreamState::Paused) return;
    device_->Resume();
    state_ = StreamState::Playing;
  }
  wake_.Set();
}

void PcmStreamer::Stop() {
  if (!device_) return;
  Lock g(lock_);
  ++generation_;
  device_->Reset();
  state_ = StreamState::Idle;
  source_ = nullptr;
  WaitForRead(g);
}

StreamPosition PcmStreamer::WhereLocked() {
  StreamPosition p{state_, start_, start_, end_};
  if (state_ == StreamState::Idle || state_ == StreamState::Gone) return p;
  const std::uint64_t played = device_->PlayedBytes() / kPcmSectorBytes;
  p.sector = start_ + static_cast<std::uint32_t>(std::min<std::uint64_t>(played, next_ - start_));
  if (next_ >= end_ && device_->QueuedBlocks() == 0) {
    // Everything was heard: the play is over, as a drive reports a completed play.
    state_ = StreamState::Ended;
    source_ = nullptr;
    p.state = state_;
    p.sector = end_;
  }
  return p;
}

StreamPosition PcmStreamer::Where() {
  Lock g(lock_);
  return WhereLocked();
}

std::uint32_t PcmStreamer::ReadAhead() {
  Lock g(lock_);
  const StreamPosition p = WhereLocked();
  return next_ > p.sector ? next_ - p.sector : 0;
}

void PcmStreamer::Settle() {
  if (!device_) return;
  std::uint64_t seen;
  {
    Lock g(lock_);
    seen = idlePasses_;
  }
  wake_.Set();
  for (unsigned waited = 0; waited < kSettleLimitMs; waited += 50) {
    idle_.Wait(50);
    Lock g(lock_);
    if (idlePasses_ > seen) return;
  }
}

}  // namespace deck
