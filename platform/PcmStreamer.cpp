#include "platform/PcmStreamer.h"

#include <algorithm>
#include <cstring>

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

bool PcmStreamer::CanQueueTail() const {
  return source_ && (state_ == StreamState::Playing || state_ == StreamState::Paused) && next_ >= end_ && !tail_ &&
         device_->QueuedBlocks() < kPcmBlocks;
}

void PcmStreamer::ResetDevice() {
  device_->Reset();
  queuedStarts_.clear();
}

void PcmStreamer::ForgetPlayed() {
  while (queuedStarts_.size() > device_->QueuedBlocks()) queuedStarts_.pop_front();
}

unsigned PcmStreamer::CutWhenReached() {
  if (state_ != StreamState::Playing) return kIdleWaitMs;  // paused: the position holds
  ForgetPlayed();
  const std::uint64_t played = device_->PlayedBytes();
  if (played >= cutAt_ || queuedStarts_.empty() || queuedStarts_.front() >= end_) {
    ResetDevice();
    cut_ = false;
    tail_ = true;  // nothing past the end is left to protect
    return 0;
  }
  return static_cast<unsigned>(std::max<std::uint64_t>(1, (cutAt_ - played) * 1000 / kPcmBytesPerSecond));
}

void PcmStreamer::Run() {
  Lock g(lock_);
  while (!quit_) {
    ForgetPlayed();
    unsigned waitMs = kIdleWaitMs;
    if (cut_) {
      const unsigned cutIn = CutWhenReached();
      if (cutIn == 0) continue;
      waitMs = std::min(waitMs, cutIn);
    }
    if (CanRead()) {
      const std::uint32_t generation = generation_, lba = next_;
      std::uint32_t n = std::min(next_ == start_ ? kFirstBlockSectors : kBlockSectors, end_ - next_);
      SectorSource* source = source_;
      reading_ = true;
      g.Release();
      const bool ok = source->ReadSectors(lba, n, block_.data());
      g.Acquire();
      reading_ = false;
      readDone_.Set();
      if (generation != generation_) continue;  // stopped or replaced meanwhile
      if (!ok) {
        ResetDevice();
        state_ = StreamState::Gone;
        source_ = nullptr;
        continue;
      }
      if (lba >= end_) continue;  // finished early meanwhile: nothing past the end
      n = std::min(n, end_ - lba);
      if (!device_->Queue(block_.data(), n * kPcmSectorBytes)) {
        // The device failed: what is queued plays out and the play ends there.
        end_ = next_;
        continue;
      }
      queuedStarts_.push_back(next_);
      next_ += n;
      continue;
    }
    if (CanQueueTail()) {
      const std::uint32_t bytes = kBlockSectors * kPcmSectorBytes;
      std::memset(block_.data(), 0, bytes);
      if (device_->Queue(block_.data(), bytes)) queuedStarts_.push_back(end_);
      tail_ = true;
      continue;
    }
    ++idlePasses_;
    idle_.Set();
    g.Release();
    wake_.Wait(waitMs);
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
    ResetDevice();
    source_ = &source;
    start_ = next_ = start;
    end_ = std::max(start, end);
    tail_ = end_ == start_;
    cut_ = false;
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
  ResetDevice();
  cut_ = false;
  state_ = StreamState::Idle;
  source_ = nullptr;
  WaitForRead(g);
}

void PcmStreamer::FinishAt(std::uint32_t lba) {
  if (!device_) return;
  {
    Lock g(lock_);
    if ((state_ != StreamState::Playing && state_ != StreamState::Paused) || lba >= end_) return;
    end_ = std::max(lba, start_);
    if (next_ > end_) {
      cut_ = true;
      cutAt_ = std::uint64_t{end_ - start_} * kPcmSectorBytes;
    }
  }
  wake_.Set();
}

StreamPosition PcmStreamer::WhereLocked() {
  StreamPosition p{state_, start_, start_, end_};
  if (state_ == StreamState::Idle || state_ == StreamState::Gone) return p;
  const std::uint64_t played = device_->PlayedBytes() / kPcmSectorBytes;
  p.sector = start_ + static_cast<std::uint32_t>(std::min<std::uint64_t>(played, next_ - start_));
  if (p.sector >= end_ && end_ > start_) p.sector = end_ - 1;  // the end itself only once it ended
  if (next_ >= end_ && tail_ && !cut_ && device_->QueuedBlocks() == 0) {
    // Everything was heard, the silence after it too: the play is over, as a drive
    // reports a completed play.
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
