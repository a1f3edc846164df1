#include "wavexport/CorrectedRead.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "cdrom/DriveOffsets.h"
#include "cdrom/RawRead.h"

namespace deck {

namespace {

constexpr std::uint32_t kSamples = 588;
constexpr std::uint32_t kRunSectors = 13;
constexpr std::uint32_t kTries = 5;
constexpr std::uint32_t kC2Stride = kCdDaSectorSize + 294;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

bool AnyMark(const std::uint8_t* c2) {
  for (std::uint32_t i = 0; i < 294; ++i) {
    if (c2[i]) return true;
  }
  return false;
}

// The samples whose bytes the C2 pointers flag (one bit a byte, first byte in bit 7).
CorrectedReader::Span Marked(const std::uint8_t* c2) {
  CorrectedReader::Span w;
  for (std::uint32_t i = 0; i < 294; ++i) {
    for (std::uint32_t bit = 0; bit < 8; ++bit) {
      if (c2[i] & (0x80 >> bit)) {
        const std::uint32_t sample = (i * 8 + bit) / 4;
        w.Add(sample, sample + 1);
      }
    }
  }
  return w;
}

// The samples two reads of a sector disagree on.
CorrectedReader::Span Differ(const std::uint8_t* a, const std::uint8_t* b) {
  CorrectedReader::Span w;
  for (std::uint32_t s = 0; s < kSamples; ++s) {
    if (std::memcmp(a + s * 4, b + s * 4, 4) != 0) w.Add(s, s + 1);
  }
  return w;
}

}  // namespace

ReadPlan PlanForDisc(std::int32_t offset, bool secure, bool overread, CdEngine& engine, const DiscInfo& disc) {
  ReadPlan plan;
  plan.offset = offset;
  plan.secure = secure;
  plan.overread = overread;
  plan.c2 = secure && engine.ReportsC2Pointers();
  if (disc.normalOrder.empty() || disc.tracks.empty()) return plan;
  const TrackInfo& first = disc.tracks[static_cast<std::size_t>(disc.normalOrder.front())];
  const TrackInfo& last = disc.tracks[static_cast<std::size_t>(disc.normalOrder.back())];
  const std::int64_t toLba = engine.Family() == SystemFamily::Nt ? -std::int64_t{kLbaToFrameOffset} : 0;
  // A disc that begins with audio has it from LBA 0 (a hidden first track included);
  // after a data track the audio begins with its own first track.
  plan.readableFirst = first.number == disc.tracks.front().number ? 0 : first.start + toLba;
  plan.readableEnd = last.start + toLba + last.length;
  return plan;
}

std::int32_t OffsetFor(const RipReadSettings& settings, const std::uint8_t* inquiry) {
  if (settings.haveOffset || !inquiry) return settings.offset;
  auto field = [&](std::size_t at, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(inquiry + at), size);
  };
  return KnownReadOffset(field(8, 8), field(16, 16)).value_or(0);
}

OffsetText ParseOffsetText(std::string_view text, std::int32_t& value) {
  // Full-width forms are two bytes in code page 932: digits 82 4F-58, plus 81 7B, minus
  // 81 7C, space 81 40; each is taken as its ASCII self.
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (b == 0x82 && next >= 0x4F && next <= 0x58) {
      plain += static_cast<char>('0' + (next - 0x4F)), ++i;
    } else if (b == 0x81 && (next == 0x7B || next == 0x7C || next == 0x40)) {
      plain += next == 0x7B ? '+' : next == 0x7C ? '-' : ' ', ++i;
    } else {
      plain += static_cast<char>(b);
    }
  }
  const std::size_t first = plain.find_first_not_of(' '), last = plain.find_last_not_of(' ');
  if (first == std::string::npos) return OffsetText::Empty;
  const std::string_view s = std::string_view(plain).substr(first, last - first + 1);
  const std::size_t digitsAt = s[0] == '+' || s[0] == '-' ? 1 : 0;
  if (s.size() == digitsAt || s.size() - digitsAt > 6 || s.find_first_not_of("0123456789", digitsAt) != std::string_view::npos)
    return OffsetText::Invalid;
  std::int32_t n = 0;
  for (char c : s.substr(digitsAt)) n = n * 10 + (c - '0');
  if (n > kMaxReadOffset) return OffsetText::Invalid;
  value = s[0] == '-' ? -n : n;
  return OffsetText::Number;
}

CorrectedReader::CorrectedReader(CdEngine& engine, const ReadPlan& plan, ReadPlanObserver* observer)
    : engine_(engine), plan_(plan), observer_(observer) {}

CdResult CorrectedReader::ReadRaw(std::int64_t lba, std::uint32_t n, std::uint8_t* out, std::uint8_t c2) {
  RawReadRequest r;
  r.startLba = static_cast<std::uint32_t>(lba);  // lead-in LBAs are negative, as READ CD takes them
  r.sectorCount = n;
  r.buffer = out;
  r.bufferSize = n * (kCdDaSectorSize + C2FieldBytes(c2));
  r.c2 = c2;
  ++driveReads_;
  return engine_.ReadAudio(r);
}

CdResult CorrectedReader::ReadTries(std::int64_t lba, std::uint32_t n, std::uint8_t* out, std::uint8_t c2) {
  CdResult r = CdOtherError;
  for (std::uint32_t i = 0; i < kTries && r != CdSuccess; ++i) r = ReadRaw(lba, n, out, c2);
  return r;
}

// A read far away (the disc's other end) between tries, so the next read of the sector
// comes from the disc and not from what the drive kept of the last one.
void CorrectedReader::DefeatCache(std::int64_t near) {
  const std::int64_t last = plan_.readableEnd - 1;
  const std::int64_t far = near - plan_.readableFirst > last - near ? plan_.readableFirst : last;
  one_.resize(kC2Stride);
  ReadRaw(far, 1, one_.data(), 0);
}

// Told by the output's sectors: a drive sector's wrong samples land, once corrected, in
// one output sector or across the edge of two, and only those the output takes count.
void CorrectedReader::Suspect(std::int64_t driveLba, Span wrong, bool repaired, std::uint32_t reads) {
  if (wrong.first >= wrong.end) wrong = {0, kSamples};
  const std::int64_t from = std::max(driveLba * kSamples + wrong.first, windowFirst_);
  const std::int64_t to = std::min(driveLba * kSamples + wrong.end, windowEnd_);
  if (to <= from) return;
  const std::int64_t last = FloorDiv(to - 1 - plan_.offset, kSamples);
  for (std::int64_t lba = FloorDiv(from - plan_.offset, kSamples); lba <= last; ++lba) {
    if (pending_ && pending_->lba == lba) {
      pending_->repaired = pending_->repaired && repaired;
      pending_->reads = std::max(pending_->reads, reads);
      continue;
    }
    FlushSuspect();
    pending_ = Pending{lba, repaired, reads};
  }
}

void CorrectedReader::FlushSuspect() {
  if (pending_ && observer_) observer_->OnSuspect(pending_->lba, pending_->repaired, pending_->reads);
  pending_.reset();
}

void CorrectedReader::Resolve(std::int64_t lba, std::uint8_t* sector, const std::uint8_t* secondRead, Span wrong) {
  std::vector<std::vector<std::uint8_t>> seen;
  if (secondRead) {
    seen.emplace_back(sector, sector + kCdDaSectorSize);
    seen.emplace_back(secondRead, secondRead + kCdDaSectorSize);
  }
  std::uint32_t reads = secondRead ? 2 : 1;
  std::vector<std::uint8_t> buffer(kC2Stride);
  for (std::uint32_t k = 0; k < plan_.maxRereads; ++k) {
    DefeatCache(lba);
    ++reads;
    if (!secondRead) {
      if (ReadRaw(lba, 1, buffer.data(), 1) != CdSuccess) continue;
      if (!AnyMark(buffer.data() + kCdDaSectorSize)) {
        std::memcpy(sector, buffer.data(), kCdDaSectorSize);
        Suspect(lba, wrong, true, reads);
        return;
      }
      const Span again = Marked(buffer.data() + kCdDaSectorSize);
      wrong.Add(again.first, again.end);
      continue;
    }
    if (ReadRaw(lba, 1, buffer.data(), 0) != CdSuccess) continue;
    for (const auto& s : seen) {
      if (std::memcmp(s.data(), buffer.data(), kCdDaSectorSize) == 0) {
        std::memcpy(sector, buffer.data(), kCdDaSectorSize);
        Suspect(lba, wrong, true, reads);
        return;
      }
    }
    const Span again = Differ(seen.front().data(), buffer.data());
    wrong.Add(again.first, again.end);
    seen.emplace_back(buffer.begin(), buffer.begin() + kCdDaSectorSize);
  }
  Suspect(lba, wrong, false, reads);
}

PlannedRead CorrectedReader::ReadChecked(std::int64_t lba, std::uint32_t n, std::uint8_t* out) {
  if (!plan_.secure) {
    const CdResult r = ReadTries(lba, n, out, 0);
    return r == CdSuccess ? PlannedRead::Done : r == CdInvalidRequest ? PlannedRead::Unsupported : PlannedRead::Failed;
  }
  CdResult r;
  if (plan_.c2) {
    raw_.resize(std::size_t{n} * kC2Stride);
    r = ReadTries(lba, n, raw_.data(), 1);
    if (r == CdSuccess) {
      for (std::uint32_t i = 0; i < n; ++i) std::memcpy(out + std::size_t{i} * kCdDaSectorSize, &raw_[std::size_t{i} * kC2Stride], kCdDaSectorSize);
      for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t* c2 = &raw_[std::size_t{i} * kC2Stride + kCdDaSectorSize];
        if (AnyMark(c2)) Resolve(lba + i, out + std::size_t{i} * kCdDaSectorSize, nullptr, Marked(c2));
      }
    }
  } else {
    r = ReadTries(lba, n, out, 0);
    if (r == CdSuccess) {
      DefeatCache(lba);
      second_.resize(std::size_t{n} * kCdDaSectorSize);
      r = ReadTries(lba, n, second_.data(), 0);
    }
    if (r == CdSuccess) {
      for (std::uint32_t i = 0; i < n; ++i) {
        std::uint8_t* a = out + std::size_t{i} * kCdDaSectorSize;
        const std::uint8_t* b = &second_[std::size_t{i} * kCdDaSectorSize];
        if (std::memcmp(a, b, kCdDaSectorSize) != 0) Resolve(lba + i, a, b, Differ(a, b));
      }
    }
  }
  if (r == CdSuccess) return PlannedRead::Done;
  if (r == CdInvalidRequest) return PlannedRead::Unsupported;
  // A block that does not read at all is taken a sector at a time; a sector that never
  // reads is damage, kept as silence, and the rip goes on.
  if (n > 1) {
    for (std::uint32_t i = 0; i < n; ++i) {
      const PlannedRead one = ReadChecked(lba + i, 1, out + std::size_t{i} * kCdDaSectorSize);
      if (one != PlannedRead::Done) return one;
    }
    return PlannedRead::Done;
  }
  std::memset(out, 0, kCdDaSectorSize);
  Suspect(lba, {0, kSamples}, false, kTries);
  return PlannedRead::Done;
}

PlannedRead CorrectedReader::ReadDrive(std::int64_t lba, std::uint32_t n, std::uint8_t* out) {
  const std::int64_t a = std::clamp<std::int64_t>(lba, plan_.readableFirst, plan_.readableEnd);
  const std::int64_t b = std::clamp<std::int64_t>(lba + n, a, plan_.readableEnd);
  std::uint32_t silence = 0;
  for (std::int64_t s = lba; s < lba + n; ++s) {
    if (s >= a && s < b) continue;
    std::uint8_t* p = out + (s - lba) * kCdDaSectorSize;
    if (plan_.overread && ReadRaw(s, 1, p, 0) == CdSuccess) continue;
    std::memset(p, 0, kCdDaSectorSize);
    const std::int64_t from = std::max(s * kSamples, windowFirst_), to = std::min((s + 1) * kSamples, windowEnd_);
    if (to > from) silence += static_cast<std::uint32_t>(to - from);
  }
  if (silence && observer_) observer_->OnEdgeSilence(silence);
  if (a >= b) return PlannedRead::Done;
  return ReadChecked(a, static_cast<std::uint32_t>(b - a), out + (a - lba) * kCdDaSectorSize);
}

PlannedRead CorrectedReader::Read(std::uint32_t lba, std::uint32_t count, const Emit& emit, const Cancelled& cancelled) {
  pending_.reset();
  const PlannedRead r = ReadRuns(lba, count, emit, cancelled);
  FlushSuspect();
  return r;
}

PlannedRead CorrectedReader::ReadRuns(std::uint32_t lba, std::uint32_t count, const Emit& emit, const Cancelled& cancelled) {
  if (count == 0) return PlannedRead::Done;
  windowFirst_ = std::int64_t{lba} * kSamples + plan_.offset;
  windowEnd_ = windowFirst_ + std::int64_t{count} * kSamples;
  std::int64_t base = FloorDiv(windowFirst_, kSamples);  // the drive sector in slot 0
  const std::size_t skip = static_cast<std::size_t>(windowFirst_ - base * kSamples) * 4;
  // An output run starts `skip` bytes into slot 0, so it spans at most one sector more
  // than it holds: the sector a run ends in stays in the buffer for the next one.
  std::vector<std::uint8_t> buffer(std::size_t{kRunSectors + 1} * kCdDaSectorSize);
  std::uint32_t have = 0, outLba = lba, remaining = count;
  while (remaining > 0) {
    const std::uint32_t sectors = std::min(remaining, kRunSectors);
    const auto need = static_cast<std::uint32_t>((skip + std::size_t{sectors} * kCdDaSectorSize + kCdDaSectorSize - 1) / kCdDaSectorSize);
    while (have < need) {
      if (cancelled && cancelled()) return PlannedRead::Cancelled;
      const std::uint32_t n = std::min(need - have, kRunSectors);
      const PlannedRead r = ReadDrive(base + have, n, buffer.data() + std::size_t{have} * kCdDaSectorSize);
      if (r != PlannedRead::Done) return r;
      have += n;
    }
    if (!emit(outLba, sectors, buffer.data() + skip)) return PlannedRead::Stopped;
    const auto used = static_cast<std::uint32_t>((skip + std::size_t{sectors} * kCdDaSectorSize) / kCdDaSectorSize);
    if (have > used) std::memmove(buffer.data(), buffer.data() + std::size_t{used} * kCdDaSectorSize, std::size_t{have - used} * kCdDaSectorSize);
    have -= used;
    base += used;
    outLba += sectors;
    remaining -= sectors;
  }
  return PlannedRead::Done;
}

}  // namespace deck
