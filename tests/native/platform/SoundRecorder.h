#pragma once
// A sound device for tests: it plays what is queued as a controlled clock moves (176,400
// bytes a second, none while paused) and keeps every byte it played, in order, with the
// places where it ran dry while playing.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "imagedrive/DiscImage.h"
#include "imagedrive/ScsiTarget.h"
#include "platform/PcmStreamer.h"

namespace deck::test {

// What should be heard of a generated disc: count sectors from lba.
inline std::vector<std::uint8_t> DiscSectors(std::uint32_t lba, std::uint32_t count) {
  std::vector<std::uint8_t> v(std::size_t{count} * kPcmSectorBytes);
  for (std::uint32_t i = 0; i < count; ++i) emu::FillPatternSector(lba + i, v.data() + std::size_t{i} * kPcmSectorBytes);
  return v;
}

// What a play that runs to its end sounds like: its bytes, then the block of silence the
// streamer queues after them so that the device does not run empty at the end.
inline std::vector<std::uint8_t> ThenSilence(std::vector<std::uint8_t> v) {
  v.resize(v.size() + std::size_t{PcmStreamer::kBlockSectors} * kPcmSectorBytes);
  return v;
}

struct Heard {
  std::vector<std::uint8_t> bytes;  // empty while the bytes go to a listener instead
  std::size_t total = 0;            // bytes played, kept or not
  std::vector<std::size_t> gaps;    // offsets in bytes where the queue was empty while playing
  std::vector<std::size_t> resets;  // offsets where the queue was dropped
  int opens = 0;
  std::uint32_t mostQueued = 0;  // blocks queued at once, at most
};

// Takes the bytes as they are played, in place of keeping them (a whole disc's worth).
using PlayedListener = std::function<void(const std::uint8_t* bytes, std::size_t count)>;

class SoundRecorder : public SoundOutput {
 public:
  explicit SoundRecorder(emu::Clock& clock, bool hasDevice = true) : clock_(clock), hasDevice_(hasDevice) {}

  std::unique_ptr<PcmDevice> OpenPcm(ThreadEvent& played) override {
    if (!hasDevice_) return nullptr;
    Lock g(state_->m);
    if (state_->devices.size() >= state_->limit) return nullptr;
    ++state_->heard.opens;
    return std::make_unique<Device>(state_, clock_, played);
  }

  // A machine that cannot mix: an open while n devices are open fails.
  void LimitDevices(std::size_t n) {
    Lock g(state_->m);
    state_->limit = n;
  }
  std::size_t openNow() {
    Lock g(state_->m);
    return state_->devices.size();
  }
  void SetListener(PlayedListener listener) {
    Lock g(state_->m);
    state_->listener = std::move(listener);
  }

  // What was heard so far (the clock as it is now).
  Heard heard() {
    Lock g(state_->m);
    for (Device* d : state_->devices) d->SyncLocked();
    return state_->heard;
  }
  bool paused() {
    Lock g(state_->m);
    return !state_->devices.empty() && state_->devices.front()->paused_;
  }

 private:
  class Device;
  struct State {
    Mutex m;
    Heard heard;
    std::vector<Device*> devices;  // open now, the first opened first
    std::size_t limit = SIZE_MAX;
    PlayedListener listener;
  };

  class Device : public PcmDevice {
   public:
    Device(std::shared_ptr<State> s, emu::Clock& clock, ThreadEvent& played)
        : s_(std::move(s)), clock_(clock), played_(played), last_(clock.NowMs()) {
      s_->devices.push_back(this);
    }
    ~Device() override {
      Lock g(s_->m);
      std::erase(s_->devices, this);
    }
    bool Queue(const std::uint8_t* data, std::uint32_t bytes) override {
      Lock g(s_->m);
      SyncLocked();
      if (blocks_.size() >= kPcmBlocks || bytes > kPcmBlockBytes || bytes % 4) return false;
      blocks_.emplace_back(data, data + bytes);
      s_->heard.mostQueued = std::max(s_->heard.mostQueued, static_cast<std::uint32_t>(blocks_.size()));
      return true;
    }
    std::uint32_t QueuedBlocks() override {
      Lock g(s_->m);
      SyncLocked();
      return static_cast<std::uint32_t>(blocks_.size());
    }
    void Pause() override {
      Lock g(s_->m);
      SyncLocked();
      paused_ = true;
    }
    void Resume() override {
      Lock g(s_->m);
      SyncLocked();
      paused_ = false;
    }
    void Reset() override {
      Lock g(s_->m);
      SyncLocked();
      blocks_.clear();
      offset_ = 0;
      played_bytes_ = 0;
      paused_ = false;
      s_->heard.resets.push_back(s_->heard.total);
    }
    std::uint64_t PlayedBytes() override {
      Lock g(s_->m);
      SyncLocked();
      return played_bytes_;
    }

    // Plays what the time since the last look allows.
    void SyncLocked() {
      const std::uint32_t now = clock_.NowMs();
      const std::uint64_t elapsed = now - last_;
      last_ = now;
      if (paused_) return;
      owed_ += elapsed * kPcmBytesPerSecond;
      std::uint64_t bytes = owed_ / 1000 / 4 * 4;
      owed_ -= bytes * 1000;
      bool completed = false;
      while (bytes && !blocks_.empty()) {
        std::vector<std::uint8_t>& b = blocks_.front();
        const std::size_t n = std::min<std::uint64_t>(bytes, b.size() - offset_);
        if (s_->listener)
          s_->listener(b.data() + offset_, n);
        else
          s_->heard.bytes.insert(s_->heard.bytes.end(), b.begin() + offset_, b.begin() + offset_ + n);
        s_->heard.total += n;
        offset_ += n;
        played_bytes_ += n;
        bytes -= n;
        if (offset_ == b.size()) {
          blocks_.pop_front();
          offset_ = 0;
          completed = true;
        }
      }
      if (bytes) {
        // Time with nothing queued is not made up later.
        std::vector<std::size_t>& gaps = s_->heard.gaps;
        if (played_bytes_ > 0 && (gaps.empty() || gaps.back() != s_->heard.total)) gaps.push_back(s_->heard.total);
        owed_ = 0;
      }
      if (completed) played_.Set();
    }

    bool paused_ = false;

   private:
    std::shared_ptr<State> s_;
    emu::Clock& clock_;
    ThreadEvent& played_;
    std::uint32_t last_;
    std::uint64_t owed_ = 0;  // bytes times 1000 not yet played
    std::deque<std::vector<std::uint8_t>> blocks_;
    std::size_t offset_ = 0;
    std::uint64_t played_bytes_ = 0;
  };

  emu::Clock& clock_;
  bool hasDevice_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace deck::test
