#pragma once
// What an emulated transport hands a command block to, and the clock the emulated
// machine runs on. The virtual drive implements ScsiTarget; the emulated ASPI manager,
// pass-through, class driver and vendor library all reach the drive through it.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace deck::emu {

enum class DataDir { None, In, Out };

struct TargetReply {
  std::uint8_t status = 0;                // SCSI status byte: 00h good, 02h check condition, 08h busy
  std::array<std::uint8_t, 18> sense{};   // fixed-format sense data when status is 02h
  std::uint32_t transferred = 0;          // bytes actually moved
  bool answered = true;                   // false: the drive did not answer (times out on the bus)
  bool transportFailure = false;          // the bus or adapter failed the command
};

class ScsiTarget {
 public:
  virtual ~ScsiTarget() = default;
  virtual TargetReply Execute(const std::uint8_t* cdb, std::size_t cdbLength, std::uint8_t* data,
                              std::uint32_t length, DataDir dir) = 0;
};

// Milliseconds since the machine started. Tests drive a ManualClock; the product uses the
// real tick count.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint32_t NowMs() = 0;
  virtual void SleepMs(std::uint32_t ms) = 0;
};

// Read from the sound output's thread as well as the test's.
class ManualClock : public Clock {
 public:
  std::uint32_t NowMs() override { return now_; }
  void SleepMs(std::uint32_t ms) override { now_ += ms; }  // sleeping advances time, never blocks
  void Advance(std::uint32_t ms) { now_ += ms; }
  void Set(std::uint32_t ms) { now_ = ms; }

 private:
  std::atomic<std::uint32_t> now_{0};
};

}  // namespace deck::emu
