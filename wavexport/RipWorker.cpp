#include "wavexport/RipWorker.h"

#include <cstring>
#include <memory>
#include <new>

#include "cdrom/RawRead.h"
#include "platform/OutputFile.h"
#include "wavexport/WavWriter.h"

namespace deck {

namespace {

constexpr std::uint32_t kBlockBytes = kRipBlockSectors * kCdDaSectorSize;
// Blocks are read one after another into one area and handed on together: as large as
// the file's buffer, they go to the file without being copied again.
constexpr std::uint32_t kBatchBlocks = (PartFile::kBufferBytes + kBlockBytes - 1) / kBlockBytes;

class WriterSink : public RipBlockSink {
 public:
  WriterSink(WavWriter& w, RipFailure* failure) : w_(w), failure_(failure) {}
  bool Append(const std::uint8_t* data, std::uint32_t bytes) override {
    if (w_.Write(data, bytes) == WavOk) return true;
    if (failure_) failure_->systemError = w_.lastError();
    return false;
  }

 private:
  WavWriter& w_;
  RipFailure* failure_;
};

}  // namespace

RipWorker::RipWorker(const RipContext& c)
    : progress_(c.progress),
      message_(c.message),
      window_(c.window),
      engine_(*c.engine),
      files_(*c.files),
      cancel_(*c.cancel),
      observer_(c.observer),
      plan_(c.plan),
      planObserver_(c.planObserver),
      failure_(c.failure) {}

void RipWorker::Notify(std::uintptr_t wParam, std::intptr_t lParam) {
  if (window_ && message_) window_->Post(message_, wParam, lParam);
}

RipResult RipWorker::Run(const RipJobList& jobs, RipProgress& progress) {
  progress_ = &progress;
  progress.totalDone = 0;
  RipResult result = RipDone;
  for (const RipJob& job : jobs) {
    if (result != RipDone) break;
    progress.trackIndex = job.trackIndex;
    progress.trackDone = 0;
    progress.row = job.row;
    result = SaveTrack(job);
  }
  Notify(kRipNoticeEnd, static_cast<std::intptr_t>(result));
  return result;
}

RipResult RipWorker::SaveTrack(const RipJob& job) {
  WavWriter writer(files_);
  std::unique_ptr<char[]> path(new (std::nothrow) char[job.path.size() + 1]());
  if (!path) return RipNoMemory;
  std::memcpy(path.get(), job.path.data(), job.path.size());
  // Whatever a failed Create left on disk stays: it may not be ours to delete.
  if (writer.Create(path.get()) != WavOk) {
    if (failure_) failure_->systemError = writer.lastError();
    return RipCreateError;
  }
  WriterSink sink(writer, failure_);
  RipResult r = ReadTrack(sink, job.start, job.length);
  // An unfinished file is never finished: it would take the place of the file that was
  // there before. It goes, and the older file stays as it was.
  if (r != RipDone) {
    writer.Remove();
    return r;
  }
  if (const WavStatus finish = writer.Finish(); finish != WavOk) {
    if (failure_) failure_->systemError = writer.lastError();
    writer.Remove();
    return finish == WavWriteFailed ? RipWriteError : RipFinishError;
  }
  return RipDone;
}

RipResult RipWorker::ReadTrack(RipBlockSink& sink, std::int32_t start, std::int32_t length) {
  // A negative length is a table of contents gone wrong; reading nothing and calling the
  // track saved would leave a file that claims to be whole.
  if (length < 0) return RipReadError;
  // Short of memory a single block's area does, with the file's buffer gathering them.
  std::uint32_t batch = kBatchBlocks;
  std::unique_ptr<std::uint8_t[]> area(new (std::nothrow) std::uint8_t[std::size_t{batch} * kBlockBytes + 16]);
  if (!area) {
    batch = 1;
    area.reset(new (std::nothrow) std::uint8_t[kRipTransferArea]);
  }
  if (!area) return RipNoMemory;
  // Transports may transfer straight into the buffer, which some adapters want aligned
  // (every block in the area starts on 16 bytes: a block is a multiple of them).
  auto base = reinterpret_cast<std::uintptr_t>(area.get());
  auto* buffer = reinterpret_cast<std::uint8_t*>((base + 16) & ~std::uintptr_t{15});

  RawReadRequest request;
  request.startLba = static_cast<std::uint32_t>(start);
  if (engine_.Family() == SystemFamily::Nt) request.startLba -= kLbaToFrameOffset;
  request.sectorCount = kRipBlockSectors;
  request.buffer = buffer;
  request.bufferSize = kRipBlockSectors * kCdDaSectorSize;
  request.subChannel = 0;

  const auto sectors = static_cast<std::uint32_t>(length);
  if (plan_ && !plan_->Plain()) return ReadPlanned(sink, request.startLba, sectors);
  const std::uint32_t blocks = (sectors + kRipBlockSectors - 1) / kRipBlockSectors;
  std::uint32_t filled = 0;  // bytes of the area read and not yet handed on
  for (std::uint32_t i = 0; i < blocks; ++i) {
    if (i + 1 == blocks && sectors % kRipBlockSectors) {
      request.sectorCount = sectors % kRipBlockSectors;
      request.bufferSize = request.sectorCount * kCdDaSectorSize;
    }
    request.buffer = buffer + filled;
    if (RipResult r = ReadBlock(request); r != RipDone) return r;
    filled += request.bufferSize;
    request.startLba += request.sectorCount;
    if (filled == batch * kBlockBytes || i + 1 == blocks) {
      if (!sink.Append(buffer, filled)) return RipWriteError;
      filled = 0;
    }
  }
  return RipDone;
}

RipResult RipWorker::ReadBlock(RawReadRequest& request) {
  progress_->trackDone += request.sectorCount;
  progress_->totalDone += request.sectorCount;
  Notify(kRipNoticeProgress, reinterpret_cast<std::intptr_t>(progress_));
  if (cancel_ == 1) return RipCancelled;
  CdResult read = CdOtherError;
  int attempts = 0;
  while (attempts < static_cast<int>(kRipMaxTries)) {
    ++attempts;
    read = engine_.ReadAudio(request);
    if (read == CdSuccess) break;
  }
  if (read == CdInvalidRequest) return RipAudioUnsupported;
  if (read != CdSuccess) {
    if (failure_) *failure_ = {request.startLba, request.sectorCount, read, 0};
    return RipReadError;
  }
  if (observer_) observer_->OnBlock(request.startLba, request.sectorCount, attempts, request.buffer);
  return RipDone;
}

RipResult RipWorker::ReadPlanned(RipBlockSink& sink, std::uint32_t lba, std::uint32_t sectors) {
  CorrectedReader reader(engine_, *plan_, planObserver_);
  bool written = true;
  std::uint32_t emitted = 0;
  auto emit = [&](std::uint32_t at, std::uint32_t count, const std::uint8_t* data) {
    emitted += count;
    progress_->trackDone += count;
    progress_->totalDone += count;
    Notify(kRipNoticeProgress, reinterpret_cast<std::intptr_t>(progress_));
    if (observer_) observer_->OnBlock(at, count, 1, data);
    written = sink.Append(data, count * kCdDaSectorSize);
    return written;
  };
  switch (reader.Read(lba, sectors, emit, [this] { return cancel_ == 1; })) {
    case PlannedRead::Done: return RipDone;
    case PlannedRead::Unsupported: return RipAudioUnsupported;
    case PlannedRead::Cancelled: return RipCancelled;
    case PlannedRead::Stopped: return written ? RipCancelled : RipWriteError;
    case PlannedRead::Failed: break;
  }
  // The sectors after the last ones handed on are where the reader gave up.
  if (failure_) *failure_ = {lba + emitted, std::min(kRipBlockSectors, sectors - emitted), CdOtherError, 0};
  return RipReadError;
}

std::uint32_t RipThreadMain(RipContext& context) {
  RipWorker worker(context);
  worker.Run(*context.jobs, *context.progress);
  return 0;
}

}  // namespace deck
