#pragma once
// A sound device for tests: it plays what is queued as a controlled clock moves (176,400
// bytes a second, none while paused) and keeps every byte it played, in order, with the
// places where it ran dry while playing. Over any system: the rest passes through.

#include <cstdint>
#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "imagedrive/DiscImage.h"
#include "imagedrive/ScsiTarget.h"
#include "platform/ForwardingSystem.h"
#include "platform/PcmStreamer.h"

namespace deck::test {

// What should be heard of a generated disc: count sectors from lba.
inline std::vector<std::uint8_t> DiscSectors(std::uint32_t lba, std::uint32_t count) {
  std::vector<std::uint8_t> v(std::size_t{count} * kPcmSectorBytes);
  for (std::uint32_t i = 0; i < count; ++i) emu::FillPatternSector(lba + i, v.data() + std::size_t{i} * kPcmSectorBytes);
  return v;
}

struct Heard {
  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> gaps;    // offsets in bytes where the queue was empty while playing
  std::vector<std::size_t> resets;  // offsets where the queue was dropped
  int opens = 0;
};

class SoundRecorder : public ForwardingSystem {
 public:
  SoundRecorder(System& inner, emu::Clock& clock, bool hasDevice = true)
      : ForwardingSystem(inner), clock_(clock), hasDevice_(hasDevice) {}

  std::unique_ptr<PcmDevice> OpenPcm(ThreadEvent& played) override {
    if (!hasDevice_) return nullptr;
    Lock g(state_->m);
    ++state_->heard.opens;
    return std::make_unique<Device>(state_, clock_, played);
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
      s_->heard.resets.push_back(s_->heard.bytes.size());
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
        s_->heard.bytes.insert(s_->heard.bytes.end(), b.begin() + offset_, b.begin() + offset_ + n);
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
        if (played_bytes_ > 0 && (gaps.empty() || gaps.back() != s_->heard.bytes.size()))
          gaps.push_back(s_->heard.bytes.size());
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
