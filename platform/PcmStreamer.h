#pragma once
// Plays a run of CD sectors through the sound device from a thread of its own, reading
// ahead of what is heard. The first block of a play is short so sound starts at once;
// later blocks are large so a drive is asked a few times a second, not 75. The position
// is what the device has played, not what was read. Commands (play, pause, resume, stop,
// the position) never wait on a read, except that stopping and changing the source
// return only once the old source is no longer being read.
//
// A play's end is followed by a block of silence, and the play counts as ended only once
// that has played too: a device whose queue runs empty may stop at once and drop what it
// still holds (Wine stops its PulseAudio stream as soon as the last buffer is marked done,
// about 0.1 s before that buffer's end is heard), and closing or resetting it early would
// do the same.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/SoundOutput.h"
#include "platform/Thread.h"

namespace deck {

inline constexpr std::uint32_t kPcmSectorBytes = 2352;  // 1/75 s of 44.1 kHz 16-bit stereo

class SectorSource {
 public:
  virtual ~SectorSource() = default;
  // Fills count sectors from lba into out; sectors that cannot be read are filled with
  // silence by the source. False: the disc or the drive is gone and play ends.
  virtual bool ReadSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) = 0;
};

enum class StreamState { Idle, Playing, Paused, Ended, Gone };

struct StreamPosition {
  StreamState state = StreamState::Idle;
  // The sector being heard: below the play's end until it ended, then the end.
  std::uint32_t sector = 0;
  std::uint32_t start = 0, end = 0;
};

class PcmStreamer {
 public:
  static constexpr std::uint32_t kFirstBlockSectors = 4;  // 53 ms: the first sound comes quickly
  static constexpr std::uint32_t kBlockSectors = 27;      // 360 ms, under 64 KB a transfer
  static_assert(kBlockSectors * kPcmSectorBytes <= kPcmBlockBytes);

  // Opens the default device; without one every command does nothing.
  explicit PcmStreamer(SoundOutput& sound);
  ~PcmStreamer();
  PcmStreamer(const PcmStreamer&) = delete;
  PcmStreamer& operator=(const PcmStreamer&) = delete;

  bool HasDevice() const { return device_ != nullptr; }

  // Plays [start, end) from the source, in place of anything playing or paused.
  void Play(SectorSource& source, std::uint32_t start, std::uint32_t end);
  void Pause();
  void Resume();
  void Stop();
  // Ends the play at lba (a sector ahead of what is heard) instead of its end, without
  // cutting off what comes before it: what is queued up to lba plays out. When sectors
  // past lba are queued already, the device is reset once its position reaches lba, or
  // at the latest once the block holding lba has played out, for a device whose position
  // does not move.
  void FinishAt(std::uint32_t lba);
  StreamPosition Where();
  // Sectors read ahead of the one being heard.
  std::uint32_t ReadAhead();

  // Returns once the thread has done all it can for now (for tests and benchmarks).
  void Settle();

 private:
  void Run();
  bool CanRead() const;
  void WaitForRead(Lock& held);
  StreamPosition WhereLocked();
  bool CanQueueTail() const;
  // Resets the device when the play reached its cut; else how long to wait for it (ms).
  unsigned CutWhenReached();
  void ResetDevice();
  void ForgetPlayed();

  std::unique_ptr<PcmDevice> device_;
  ThreadEvent wake_;      // a command, or a block played out
  ThreadEvent readDone_;  // the thread let go of the source
  ThreadEvent idle_;      // the thread found nothing to do
  Mutex lock_;
  std::vector<std::uint8_t> block_;
  SectorSource* source_ = nullptr;
  StreamState state_ = StreamState::Idle;
  std::uint32_t start_ = 0, next_ = 0, end_ = 0;
  bool tail_ = false;  // the silence after the end is queued (or not needed any more)
  bool cut_ = false;   // sectors past the end are queued: the device is reset at cutAt_
  std::uint64_t cutAt_ = 0;  // bytes into the play
  std::deque<std::uint32_t> queuedStarts_;  // the first sector of each block the device holds, oldest first
  std::uint32_t generation_ = 0;  // a new play or stop makes a read under way stale
  std::uint64_t idlePasses_ = 0;
  bool reading_ = false;
  bool quit_ = false;
  Thread thread_;
};

}  // namespace deck
