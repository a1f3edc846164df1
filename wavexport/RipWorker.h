#pragma once
// Saves a list of audio tracks as WAV files on a worker thread: 13-sector reads through
// the CD engine, up to five tries each, handed a megabyte at a time to one WavWriter per
// track. Progress and
// the end of a run are posted to the dialog; the dialog stops a run through a flag that
// is tested before every block. No locks: the flag and the progress fields are single
// 32-bit words.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "cdrom/CdEngine.h"
#include "platform/System.h"
#include "wavexport/CorrectedRead.h"

namespace deck {

enum RipResult : std::uint32_t {
  RipDone = 0,
  RipCancelled = 1,
  RipNoMemory = 16,
  RipCreateError = 32,
  RipFinishError = 48,
  RipReadError = 64,
  RipAudioUnsupported = 65,
  RipWriteError = 80,
};

struct RipJob {
  std::int32_t trackIndex = -1;
  std::int32_t start = 0;   // the engine's address unit (frame numbers from the NT class driver)
  std::int32_t length = 0;  // sectors
  std::string path;
  std::int32_t row = 0;
};
using RipJobList = std::vector<RipJob>;

struct RipProgress {
  std::atomic<std::int32_t> trackIndex{-1};
  std::atomic<std::uint32_t> trackDone{0};  // sectors handed to the reader, this track
  std::atomic<std::uint32_t> totalDone{0};  // the same, whole run
  std::atomic<std::int32_t> row{0};
};

inline constexpr std::uint32_t WM_RIP_NOTIFY = 0x720;  // WM_USER + 800
inline constexpr std::uintptr_t kRipNoticeEnd = 0;        // lParam: the RipResult
inline constexpr std::uintptr_t kRipNoticeProgress = 16;  // lParam: the RipProgress record

// Where the worker's notices go: the dialog window (PostMessage) or a test's recorder.
// Post never waits for the receiver.
class RipNoticeTarget {
 public:
  virtual ~RipNoticeTarget() = default;
  virtual void Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

// Sees every block as it is read (on the worker thread): the command-line ripper takes
// its checksums and retry counts from here. attempts counts the reads of the block.
class RipBlockObserver {
 public:
  virtual ~RipBlockObserver() = default;
  virtual void OnBlock(std::uint32_t lba, std::uint32_t count, int attempts, const std::uint8_t* data) = 0;
};

// Where a track's blocks go: the WAV file, or a checksum for a second reading.
class RipBlockSink {
 public:
  virtual ~RipBlockSink() = default;
  virtual bool Append(const std::uint8_t* data, std::uint32_t bytes) = 0;
};

// Where a run stopped, for a caller that says more than the result code: the block that
// could not be read, or the file call's error behind a create, write or finish failure.
struct RipFailure {
  std::uint32_t lba = 0, count = 0;
  CdResult read = CdSuccess;  // the last try's result
  std::uint32_t systemError = 0;
};

struct RipContext {
  const RipJobList* jobs = nullptr;
  CdEngine* engine = nullptr;
  Files* files = nullptr;  // where the WAV files are written
  RipNoticeTarget* window = nullptr;
  std::uint32_t message = WM_RIP_NOTIFY;
  std::atomic<std::int32_t>* cancel = nullptr;  // 1 = stop requested
  RipProgress* progress = nullptr;
  RipBlockObserver* observer = nullptr;  // optional
  // Optional: offset correction and secure reading; null or plain keeps the 13-sector reads.
  const ReadPlan* plan = nullptr;
  ReadPlanObserver* planObserver = nullptr;  // optional
  RipFailure* failure = nullptr;         // optional
};

// What secure reading made of each job of a run: the file's sectors with samples it read
// again and repaired, and those still wrong. Filled on the worker thread (the job is the one the
// progress record names), read once the run has ended.
struct SecureTrackTally {
  std::uint32_t repaired = 0, damaged = 0;
};
class SecureReadTally : public ReadPlanObserver {
 public:
  explicit SecureReadTally(const RipProgress& progress) : progress_(progress) {}
  void Reset(std::size_t rows) { rows_.assign(rows, {}); }
  const SecureTrackTally& Row(std::size_t row) const { return rows_.at(row); }
  void OnSuspect(std::int64_t, bool repaired, std::uint32_t) override {
    const auto row = static_cast<std::size_t>(progress_.row);
    if (row < rows_.size()) ++(repaired ? rows_[row].repaired : rows_[row].damaged);
  }
  void OnEdgeSilence(std::uint32_t) override {}

 private:
  const RipProgress& progress_;
  std::vector<SecureTrackTally> rows_;
};

inline constexpr std::uint32_t kRipBlockSectors = 13;
inline constexpr std::uint32_t kRipMaxTries = 5;
inline constexpr std::uint32_t kRipTransferArea = 32767;

class RipWorker {
 public:
  explicit RipWorker(const RipContext& context);

  RipResult Run(const RipJobList& jobs, RipProgress& progress);
  RipResult SaveTrack(const RipJob& job);
  // The reading half of SaveTrack, for any sink; the progress counts move the same way.
  RipResult ReadTrack(RipBlockSink& sink, std::int32_t start, std::int32_t length);

 private:
  RipResult ReadBlock(RawReadRequest& request);
  RipResult ReadPlanned(RipBlockSink& sink, std::uint32_t lba, std::uint32_t sectors);
  void Notify(std::uintptr_t wParam, std::intptr_t lParam);

  RipProgress* progress_;
  std::uint32_t message_;
  RipNoticeTarget* window_;
  CdEngine& engine_;
  Files& files_;
  std::atomic<std::int32_t>& cancel_;
  RipBlockObserver* observer_;
  const ReadPlan* plan_;
  ReadPlanObserver* planObserver_;
  RipFailure* failure_;
};

// The thread body: builds a worker from the context and runs the job list.
std::uint32_t RipThreadMain(RipContext& context);

}  // namespace deck
