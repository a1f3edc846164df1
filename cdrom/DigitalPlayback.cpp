#include "cdrom/DigitalPlayback.h"

#include <algorithm>
#include <cstring>

#include "cdrom/CdEngine.h"
#include "cdrom/RawRead.h"

namespace deck {

namespace {

// Around a track's start, how far the play heard may be from it for a play of that
// track to go on from the one playing: the poll starts the next track about 3 frames
// before the end, later when it was held up.
constexpr std::uint32_t kJoinBefore = 75, kJoinAfter = 38;
// A stop this close before the end of the track heard lets that end be heard: the poll
// stops play at the end of the play list about 3 frames before the track's end.
constexpr std::uint32_t kFinishBefore = 6;

bool DriveGone(CdResult r) { return r == CdNotReady || r == CdMediaChanged; }

}  // namespace

CdResult DiscAudioSource::Read(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) {
  constexpr std::uint32_t stride = kPcmSectorBytes + C2FieldBytes(1);
  if (c2_) withC2_.resize(std::size_t{count} * stride);
  const RawReadRequest request{.startLba = lba, .sectorCount = count, .buffer = c2_ ? withC2_.data() : out,
                               .bufferSize = count * (c2_ ? stride : kPcmSectorBytes), .c2 = std::uint8_t{c2_}};
  CdResult r = CdFailed;
  for (int i = 0; i < kTries; ++i) {
    r = engine_.ReadAudio(request);
    if (r == CdSuccess || DriveGone(r) || Late()) break;
  }
  if (r == CdInvalidRequest && c2_) {
    c2_ = false;  // a drive whose page claims the pointers but refuses them: read without
    return Read(lba, count, out);
  }
  if (r != CdSuccess || !c2_) return r;
  for (std::uint32_t s = 0; s < count; ++s) {
    const std::uint8_t* sector = withC2_.data() + std::size_t{s} * stride;
    const std::uint8_t* marks = sector + kPcmSectorBytes;
    std::uint8_t* to = out + std::size_t{s} * kPcmSectorBytes;
    std::memcpy(to, sector, kPcmSectorBytes);
    // A mark is one bit a byte, the first byte's the high bit: a sample frame with any
    // byte flagged is silent.
    for (std::uint32_t f = 0; f < kPcmSectorBytes / 4; ++f) {
      if (marks[f / 2] & (f % 2 ? 0x0F : 0xF0)) std::memset(to + 4 * f, 0, 4);
    }
  }
  return r;
}

bool DiscAudioSource::ReadRun(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) {
  CdResult r = Read(lba, count, out);
  if (r == CdSuccess) return true;
  if (DriveGone(r) || engine_.IsUnitReady() != 1) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t* sector = out + std::size_t{i} * kPcmSectorBytes;
    r = Read(lba + i, 1, sector);
    if (DriveGone(r)) return false;
    if (r == CdSuccess) continue;
    // A bad spot goes on past this sector as a rule; once the block has taken its time,
    // the rest of it is not waited for.
    const std::uint32_t silent = Late() ? count - i : 1;
    std::memset(sector, 0, std::size_t{silent} * kPcmSectorBytes);
    unreadable_ += silent;
    i += silent - 1;
  }
  return true;
}

bool DiscAudioSource::Late() { return timing_.TickCount() - blockStart_ >= kBadSpotMs; }

bool DiscAudioSource::ReadSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) {
  blockStart_ = timing_.TickCount();
  if (speedPending_.exchange(false)) {
    if (engine_.ReadMethod() == ReadMethodMmc) engine_.SetReadSpeed(kPlaySpeed);
    c2_ = engine_.ReportsC2Pointers();
  }
  const std::uint32_t run = c2_ ? kC2Sectors : count;
  for (std::uint32_t done = 0; done < count; done += run) {
    if (!ReadRun(lba + done, std::min(run, count - done), out + std::size_t{done} * kPcmSectorBytes)) return false;
  }
  return true;
}

DigitalTransport::DigitalTransport(CdEngine& engine, Timing& timing, PcmStreamer& streamer, Mutex& device,
                                   OwnTransport own, std::int32_t lbaOffset)
    : engine_(engine), streamer_(streamer), device_(device), own_(std::move(own)), offset_(lbaOffset),
      source_(engine, timing) {}

DigitalTransport::~DigitalTransport() {
  if (active_ || finishing_) streamer_.Stop();
}

const TocEntry* DigitalTransport::TrackAt(std::int32_t address) const {
  const TocEntry* found = nullptr;
  for (const TocEntry& t : tracks_)
    if (t.start <= address) found = &t;
  return found;
}

std::uint32_t DigitalTransport::AudioEnd(std::uint32_t lba, std::uint32_t end) const {
  const std::int32_t at = static_cast<std::int32_t>(lba) + offset_;
  std::int32_t audioEnd = -1;
  for (const TocEntry& t : tracks_) {
    if (t.start + t.length <= at) continue;
    if (t.controlAdr & 0x04) {
      if (t.start <= at) return lba;  // in a data track: nothing to play
      break;
    }
    audioEnd = t.start + t.length;
  }
  if (audioEnd < 0) return tracks_.empty() ? end : lba;
  return std::min<std::uint32_t>(end, static_cast<std::uint32_t>(audioEnd - offset_));
}

bool DigitalTransport::Continues(std::uint32_t lba, std::uint32_t end) {
  if (!active_) return false;
  const StreamPosition p = streamer_.Where();
  if (p.state != StreamState::Playing || p.end != end || lba < p.start) return false;
  const TocEntry* t = TrackAt(static_cast<std::int32_t>(lba) + offset_);
  if (!t || t->start != static_cast<std::int32_t>(lba) + offset_) return false;
  return p.sector + kJoinBefore >= lba && p.sector <= lba + kJoinAfter;
}

bool DigitalTransport::CanStream(std::uint32_t lba) {
  if (engine_.ReadMethod() == ReadMethodUnprobed) {
    // Which read command the drive takes, if any, is learnt from one sector here.
    std::uint8_t probe[kPcmSectorBytes];
    engine_.ReadAudio(RawReadRequest{.startLba = lba, .sectorCount = 1, .buffer = probe, .bufferSize = sizeof probe});
  }
  return engine_.ReadMethod() != ReadMethodNone;
}

Carried DigitalTransport::Play(std::uint32_t start, std::uint32_t length) {
  const std::uint32_t lba = start - static_cast<std::uint32_t>(offset_);
  const std::uint32_t end = AudioEnd(lba, lba + length);
  if (!CanStream(lba)) {
    if (active_ || finishing_) Halt();
    Lock g(device_);
    DriveTransport* t = Own(EngineOp::Play);
    return t ? t->Play(start, length) : kNotCarried;
  }
  if (lba >= end) return CdInvalidRequest;
  if (Continues(lba, end)) return CdSuccess;
  source_.SetSpeedBeforeNextRead();
  streamer_.Play(source_, lba, end);
  active_ = true;
  finishing_ = false;
  return CdSuccess;
}

Carried DigitalTransport::Pause(bool pause) {
  if (active_) {
    const StreamState s = streamer_.Where().state;
    if (s != StreamState::Playing && s != StreamState::Paused) return CdInvalidRequest;
    pause ? streamer_.Pause() : streamer_.Resume();
    return CdSuccess;
  }
  Lock g(device_);
  DriveTransport* t = Own(EngineOp::Pause);
  return t ? t->Pause(pause) : kNotCarried;
}

std::optional<std::uint32_t> DigitalTransport::FinishingEnd() {
  const StreamPosition p = streamer_.Where();
  if (p.state != StreamState::Playing) return std::nullopt;
  const TocEntry* t = TrackAt(static_cast<std::int32_t>(p.sector) + offset_);
  if (!t) return std::nullopt;
  const std::int64_t end = std::int64_t{t->start} + t->length - offset_;
  if (end <= p.sector || end - p.sector > kFinishBefore) return std::nullopt;
  return static_cast<std::uint32_t>(std::min<std::int64_t>(end, p.end));
}

Carried DigitalTransport::Stop() {
  if (active_) {
    active_ = false;
    if (const std::optional<std::uint32_t> end = FinishingEnd()) {
      // The drive answers for the player from here on while the track's end plays out.
      streamer_.FinishAt(*end);
      finishing_ = true;
    } else {
      streamer_.Stop();
    }
    return CdSuccess;
  }
  Lock g(device_);
  DriveTransport* t = Own(EngineOp::Stop);
  return t ? t->Stop() : kNotCarried;
}

void DigitalTransport::Halt() {
  streamer_.Stop();
  active_ = false;
  finishing_ = false;
}

Carried DigitalTransport::Seek(std::uint32_t address) {
  if (active_) Halt();
  Lock g(device_);
  DriveTransport* t = Own(EngineOp::Seek);
  return t ? t->Seek(address) : kNotCarried;
}

Carried DigitalTransport::Status(StatusReading& out) {
  if (active_ && streamer_.Where().state == StreamState::Paused) {
    // Paused, nothing is read once the queue is full, so no failed read tells that the
    // tray was opened: the drive is asked, as its own pause would be.
    StatusReading drive;
    Carried code;
    {
      Lock g(device_);
      DriveTransport* t = Own(EngineOp::Status);
      code = t ? t->Status(drive) : kNotCarried;
    }
    if (code && drive.state == StateNotReady) {
      Halt();
      out = drive;
      return code;
    }
  }
  if (active_) {
    const StreamPosition p = streamer_.Where();
    if (p.state == StreamState::Playing || p.state == StreamState::Paused || p.state == StreamState::Ended) {
      // Ended reads as a drive's completed play, once; then the drive answers again.
      if (p.state == StreamState::Ended) active_ = false;
      const std::int32_t at = static_cast<std::int32_t>(p.sector) + offset_;
      const TocEntry* t = TrackAt(at);
      out.state = p.state == StreamState::Playing ? StatePlaying : p.state == StreamState::Paused ? StatePaused : StateStopped;
      out.position.audioStatus = 0;
      out.position.absolute = at;
      out.position.track = t ? t->number : 0;
      out.position.controlAdr = t ? t->controlAdr : 0;
      out.position.relative = t ? at - t->start : 0;
      return CdSuccess;
    }
    active_ = false;  // the disc or drive went: the drive tells what it is now
  }
  Lock g(device_);
  DriveTransport* t = Own(EngineOp::Status);
  return t ? t->Status(out) : kNotCarried;
}

void DigitalTransport::HandOverToDrive() {
  if (!active_) return;
  const StreamPosition p = streamer_.Where();
  Halt();
  if (p.state != StreamState::Playing || p.sector >= p.end) return;
  Lock g(device_);
  if (DriveTransport* t = Own(EngineOp::Play)) t->Play(p.sector + static_cast<std::uint32_t>(offset_), p.end - p.sector);
}

}  // namespace deck
