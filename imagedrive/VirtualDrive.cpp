#include "imagedrive/VirtualDrive.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <functional>

#include "imagedrive/CdTextEncoder.h"
#include "platform/ByteOrder.h"

namespace deck::emu {

namespace {

constexpr DriveModel kModels[] = {
    {.key = "mmc", .vendor = "CORVEMU", .product = "CD-ROM MMC", .revision = "1.00", .c2Pointers = true},
    {.key = "mmc-no-c2", .vendor = "CORVEMU", .product = "CD-ROM MMC NOC2", .revision = "1.00"},
    {.key = "mmc-overread", .vendor = "CORVEMU", .product = "CD-ROM MMC OVER", .revision = "1.00",
     .c2Pointers = true, .overread = true},
    {.key = "plextor-px-716a", .vendor = "PLEXTOR", .product = "DVDR   PX-716A", .revision = "1.11",
     .c2Pointers = true},
    {.key = "vendor-cdda", .vendor = "CORVEMU", .product = "CD-ROM CDDA", .revision = "1.00",
     .readCd = false, .readCdda = true, .setCdSpeed = false, .speedPage31 = true,
     .cdText = false},
    {.key = "no-audio", .vendor = "CORVEMU", .product = "CD-ROM NODA", .revision = "1.00",
     .readCd = false, .setCdSpeed = false, .cdText = false},
    {.key = "no-speed", .vendor = "CORVEMU", .product = "CD-ROM NOSPEED", .revision = "1.00",
     .setCdSpeed = false},
    {.key = "scsi1", .ansiVersion = 1, .vendor = "CORVEMU", .product = "CD-ROM SCSI-1",
     .revision = "1.00", .readCd = false, .readCdda = true, .setCdSpeed = false,
     .speedPage31 = true, .cdText = false},
    {.key = "scsi1-ansi0", .ansiVersion = 0, .vendor = "CORVEMU", .product = "CD-ROM SCSI-1 V0",
     .revision = "1.00", .readCd = false, .readCdda = true, .setCdSpeed = false,
     .speedPage31 = true, .cdText = false},
    {.key = "nec-odx658", .peripheralType = 7, .vendor = "NEC", .product = "ODX658",
     .revision = "1.00", .readCd = false, .setCdSpeed = false, .cdText = false},
    {.key = "teac-cd-p520e", .vendor = "TEAC", .product = "CD-P520E", .revision = "1.00",
     .cdText = false},
    {.key = "pd-1", .peripheralType = 7, .vendor = "CORVEMU", .product = "PD-1 DRIVE",
     .revision = "1.00", .readCd = false, .setCdSpeed = false, .cdText = false},
    {.key = "pd-2", .peripheralType = 7, .vendor = "CORVEMU", .product = "PD-2 DRIVE",
     .revision = "1.00", .readCd = false, .setCdSpeed = false, .cdText = false},
    {.key = "pd-2-lf-cd", .vendor = "CORVEMU", .product = "PD-2 LF", .revision = "1.00",
     .readCd = false, .readCdda = true, .setCdSpeed = false, .speedPage31 = true,
     .cdText = false, .page0 = true, .page0Byte14 = 0x00},
    {.key = "pd-2-lf-pd", .vendor = "CORVEMU", .product = "PD-2 LF", .revision = "1.00",
     .readCd = false, .readCdda = true, .setCdSpeed = false, .speedPage31 = true,
     .cdText = false, .page0 = true, .page0Byte14 = 0x05},
};

// Opcodes.
constexpr std::uint8_t kTestUnitReady = 0x00, kRequestSense = 0x03, kInquiry = 0x12,
                       kModeSelect6 = 0x15, kModeSense6 = 0x1A, kStartStop = 0x1B,
                       kPreventAllow = 0x1E, kSeek10 = 0x2B, kReadSubChannel = 0x42,
                       kReadToc = 0x43, kPauseResume = 0x4B, kPlayAudio12 = 0xA5,
                       kSetCdSpeed = 0xBB, kReadCd = 0xBE, kReadCdda = 0xD8,
                       kModeSense10 = 0x5A;

std::uint8_t Bcd(std::uint32_t v) { return static_cast<std::uint8_t>((v / 10) << 4 | (v % 10)); }

// 0, M, S, F of a frame count: MSF address fields of TOC and sub-channel replies.
void PutMsf(std::uint8_t* p, std::uint32_t frames) {
  p[0] = 0;
  p[1] = static_cast<std::uint8_t>(frames / 4500);
  p[2] = static_cast<std::uint8_t>(frames / 75 % 60);
  p[3] = static_cast<std::uint8_t>(frames % 75);
}
void PutAddress(std::uint8_t* p, bool msf, std::uint32_t lba) {
  if (msf) {
    PutMsf(p, lba + kLbaToFrameOffset);
  } else {
    PutBe32(p, lba);
  }
}

void PutPadded(std::uint8_t* p, std::string_view s, std::size_t width) {
  std::memset(p, ' ', width);
  std::memcpy(p, s.data(), std::min(s.size(), width));
}

struct Sense {
  constexpr Sense(std::uint8_t k, std::uint8_t a, std::uint8_t q,
                  std::optional<std::uint32_t> info = std::nullopt)
      : key(k), asc(a), ascq(q), information(info) {}
  std::uint8_t key, asc, ascq;
  std::optional<std::uint32_t> information;  // the failing LBA of a medium error
};
constexpr Sense kInvalidOpcode{0x05, 0x20, 0x00};
constexpr Sense kInvalidField{0x05, 0x24, 0x00};
constexpr Sense kInvalidParameter{0x05, 0x26, 0x00};
constexpr Sense kLbaOutOfRange{0x05, 0x21, 0x00};
constexpr Sense kLunNotSupported{0x05, 0x25, 0x00};
constexpr Sense kSequenceError{0x05, 0x2C, 0x00};
constexpr Sense kSavingNotSupported{0x05, 0x39, 0x00};
constexpr Sense kIllegalModeForTrack{0x05, 0x64, 0x00};
constexpr Sense kRemovalPrevented{0x05, 0x53, 0x02};
constexpr Sense kMediumChanged{0x06, 0x28, 0x00};
constexpr Sense kNoMediumTrayClosed{0x02, 0x3A, 0x01};
constexpr Sense kNoMediumTrayOpen{0x02, 0x3A, 0x02};
constexpr Sense kBecomingReady{0x02, 0x04, 0x01};

enum class PlayState { Idle, Playing, Paused };

constexpr std::uint32_t kNotRead = 0xFFFFFFFFu;

}  // namespace

std::span<const DriveModel> DriveModels() { return kModels; }

const DriveModel* FindDriveModel(std::string_view key) {
  for (const DriveModel& m : kModels) {
    if (m.key == key) return &m;
  }
  return nullptr;
}

const DriveModel& DriveModelOrDie(std::string_view key) {
  const DriveModel* m = FindDriveModel(key);
  if (!m) std::abort();
  return *m;
}

struct VirtualDrive::State {
  std::shared_ptr<const DiscImage> disc;
  bool trayOpen = false;
  bool locked = false;
  std::uint32_t loadedAtMs = 0;
  bool unitAttention = false;
  std::uint32_t mediaChanges = 0;

  PlayState play = PlayState::Idle;
  std::uint32_t playStart = 0;  // LBA the PLAY command named
  std::uint32_t playFrom = 0;   // LBA at which the current stretch of play began
  std::uint32_t playEnd = 0;    // one past the last sector to play
  std::uint32_t playSinceMs = 0;
  std::uint32_t head = 0;
  bool completed = false;       // reported once as 13h
  bool playError = false;       // reported once as 14h
  std::uint32_t readHead = kNotRead;  // the last sector under the head found readable

  std::vector<ReadFault> faults;
  bool answering = true;
  std::uint16_t readSpeed = 0xFFFF;
  std::uint8_t page31Speed = 0xFF;
  std::uint32_t commands = 0;
  std::array<std::uint8_t, 18> lastSense{};

  std::vector<std::function<void(AudioSink&)>> sinkEvents;  // delivered after unlocking

  std::int32_t readOffset = 0;
  std::vector<DamageRange> damage;
  // The drive's cache holds the sectors of the last read; a read inside it gives the same
  // bytes again without going to the disc, so a scratch reads the same until it is left.
  std::int64_t cacheFirst = 0, cacheEnd = 0;
  std::uint32_t cachePass = 0, mediumReads = 0;
  std::uint32_t playReads = 0;  // the sound output's reads of a damaged disc
  // Kept between reads: no allocation per read.
  std::vector<std::uint8_t> scratch, scratchMarks, shifted, shiftedMarks;
};

VirtualDrive::VirtualDrive(const DriveModel& model, Clock& clock, VirtualDriveOptions options)
    : model_(model), clock_(clock), options_(options), state_(std::make_unique<State>()) {}

VirtualDrive::~VirtualDrive() = default;

class VirtualDrive::Session {
 public:
  // deliver: false leaves the sink's calls to the next session (for the sink's own reads).
  explicit Session(VirtualDrive& d, bool deliver = true)
      : d_(d), s_(*d.state_), lock_(d.mutex_), now_(d.clock_.NowMs()), deliver_(deliver) {
    Advance();
  }
  ~Session() {
    if (!deliver_) return;
    auto events = std::move(s_.sinkEvents);
    s_.sinkEvents.clear();
    lock_.Release();
    if (events.empty()) return;
    Lock delivering(d_.sinkMutex_);
    if (d_.sink_) {
      for (auto& e : events) e(*d_.sink_);
    }
  }

  // Brings the play position up to what the sink has sounded, or without one up to the
  // clock. Play that ran past its end becomes "completed"; the head rests on the last
  // sector played.
  void Advance() {
    if (s_.play != PlayState::Playing) return;
    std::uint64_t pos;
    if (std::optional<std::uint32_t> heard = d_.HeardLocked(s_.playStart, s_.playEnd)) {
      // The clock goes on from here should the sink stop sounding (muted mid-play).
      pos = std::max(*heard, s_.playStart);
      s_.playFrom = static_cast<std::uint32_t>(pos);
      s_.playSinceMs = now_;
    } else {
      std::uint64_t elapsed = static_cast<std::uint32_t>(now_ - s_.playSinceMs);
      pos = s_.playFrom + elapsed * 75 / 1000;
    }
    if (pos >= s_.playEnd) {
      s_.play = PlayState::Idle;
      s_.head = s_.playEnd > s_.playFrom ? s_.playEnd - 1 : s_.playFrom;
      s_.completed = true;
      s_.sinkEvents.push_back([](AudioSink& k) { k.OnStop(); });  // lets it close its device
    } else {
      s_.head = static_cast<std::uint32_t>(pos);
      CheckHead();
    }
  }

  // A drive reads what it plays: where the sector under the head cannot be read (an image
  // file deleted or cut short since the disc was loaded) play ends there with an error,
  // as on a damaged disc, instead of going on in silence.
  void CheckHead() {
    if (s_.head == s_.readHead) return;
    std::uint8_t sector[kSectorBytes];
    if (s_.disc->ReadSectors(s_.head, 1, sector)) {
      s_.readHead = s_.head;
      return;
    }
    StopPlay();
    s_.playError = true;
  }

  void StopPlay() {
    if (s_.play != PlayState::Idle) s_.sinkEvents.push_back([](AudioSink& k) { k.OnStop(); });
    s_.play = PlayState::Idle;
    s_.completed = false;
    s_.playError = false;
    s_.readHead = kNotRead;
  }

  void OpenTray() {
    StopPlay();
    s_.trayOpen = true;
  }

  void CloseTray() {
    if (!s_.trayOpen) return;
    s_.trayOpen = false;
    if (s_.disc) {
      s_.loadedAtMs = now_;
      s_.unitAttention = true;
      ++s_.mediaChanges;
      s_.head = s_.disc->tracks.empty() ? 0 : s_.disc->tracks.front().start;
      s_.completed = false;
      s_.playError = false;
    }
  }

  bool Ready() const {
    return !s_.trayOpen && s_.disc &&
           static_cast<std::uint32_t>(now_ - s_.loadedAtMs) >= d_.options_.spinUpMs;
  }

  std::optional<Sense> NotReadySense() const {
    if (s_.trayOpen) return kNoMediumTrayOpen;
    if (!s_.disc) return kNoMediumTrayClosed;
    if (!Ready()) return kBecomingReady;
    return std::nullopt;
  }

  AudioStatus Status(bool consume) {
    switch (s_.play) {
      case PlayState::Playing: return AudioStatus::Playing;
      case PlayState::Paused: return AudioStatus::Paused;
      case PlayState::Idle: break;
    }
    if (s_.completed) {
      if (consume) s_.completed = false;
      return AudioStatus::Completed;
    }
    if (s_.playError) {
      if (consume) s_.playError = false;
      return AudioStatus::Error;
    }
    return AudioStatus::NoStatus;
  }

  TargetReply Execute(const std::uint8_t* cdb, std::size_t cdbLength, std::uint8_t* data,
                      std::uint32_t length, DataDir dir);

  VirtualDrive& d_;
  State& s_;
  Lock lock_;
  std::uint32_t now_;
  bool deliver_;

 private:
  TargetReply Fail(const Sense& sense);
  TargetReply Good(std::uint32_t transferred = 0) {
    TargetReply r;
    r.transferred = transferred;
    s_.lastSense = {};
    return r;
  }
  // Copies a reply of `size` bytes, cut to the allocation length and the buffer.
  TargetReply Reply(const std::uint8_t* bytes, std::size_t size, std::uint32_t allocation,
                    std::uint8_t* data, std::uint32_t length) {
    std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(size, allocation));
    n = std::min(n, length);
    if (n && data) std::memcpy(data, bytes, n);
    return Good(data ? n : 0);
  }

  bool SupportsOpcode(std::uint8_t op) const;
  TargetReply Inquiry(const std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length);
  TargetReply ModeSense(const std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length);
  TargetReply ModeSelect(const std::uint8_t* cdb, const std::uint8_t* data, std::uint32_t length);
  TargetReply StartStop(const std::uint8_t* cdb);
  TargetReply ReadToc(const std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length);
  TargetReply ReadSubChannel(const std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length);
  TargetReply PlayAudio(const std::uint8_t* cdb);
  TargetReply PauseResume(const std::uint8_t* cdb);
  TargetReply Seek(const std::uint8_t* cdb);
  TargetReply ModeSense10(const std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length);
  std::vector<std::uint8_t> CapabilitiesPage() const;
  TargetReply ReadAudioSectors(std::uint32_t start, std::uint32_t count, bool withQ,
                               std::uint8_t* data, std::uint32_t length, std::uint32_t c2Bytes = 0);
  std::uint32_t MediumPass(std::int64_t first, std::uint32_t count);
  // True when a byte is marked.
  bool ShiftedAudio(std::int64_t first, std::uint32_t count, std::uint32_t pass, std::uint8_t* out,
                    std::uint8_t* marks);
  TargetReply ReadCdSectors(std::uint32_t start, std::uint32_t count, std::uint8_t sectorType,
                            std::uint8_t fields, bool withQ, std::uint8_t* data, std::uint32_t length);
  std::optional<TargetReply> InjectedFault(std::uint32_t start, std::uint32_t count, bool& shortTransfer);
  TargetReply ReadCd(const std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length);
  TargetReply ReadCdda(const std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length);
  void PutQ(std::uint32_t lba, std::uint8_t* q) const;
};

TargetReply VirtualDrive::Session::Fail(const Sense& sense) {
  TargetReply r;
  r.status = 0x02;
  r.sense[0] = 0x70;
  if (sense.information) {
    r.sense[0] |= 0x80;
    PutBe32(&r.sense[3], *sense.information);
  }
  r.sense[2] = sense.key;
  r.sense[7] = 10;
  r.sense[12] = sense.asc;
  r.sense[13] = sense.ascq;
  s_.lastSense = r.sense;
  return r;
}

bool VirtualDrive::Session::SupportsOpcode(std::uint8_t op) const {
  const DriveModel& m = d_.model_;
  switch (op) {
    case kTestUnitReady: case kRequestSense: case kInquiry: case kModeSelect6:
    case kModeSense6: case kStartStop: case kPreventAllow: case kSeek10:
    case kReadSubChannel: case kReadToc: case kPauseResume: case kPlayAudio12:
      return true;
    case kSetCdSpeed: return m.setCdSpeed;
    case kReadCd: return m.readCd;
    case kReadCdda: return m.readCdda;
    case kModeSense10: return m.readCd;
    default: return false;
  }
}

TargetReply VirtualDrive::Session::Execute(const std::uint8_t* cdb, std::size_t cdbLength,
                                           std::uint8_t* data, std::uint32_t length,
                                           DataDir dir) {
  ++s_.commands;
  if (!s_.answering) {
    TargetReply r;
    r.answered = false;
    return r;
  }
  if (!cdb || cdbLength < 6) return Fail(kInvalidOpcode);
  const std::uint8_t op = cdb[0];
  const std::size_t wanted = op < 0x20 ? 6 : op < 0x60 ? 10 : 12;
  if (cdbLength < wanted) return Fail(kInvalidOpcode);

  // A SCSI-1 target decodes the LUN from the command block itself.
  if (d_.model_.ansiVersion <= 1 && (cdb[1] >> 5) != d_.options_.lun) return Fail(kLunNotSupported);
  if (!SupportsOpcode(op)) return Fail(kInvalidOpcode);

  if (op == kRequestSense) {
    std::array<std::uint8_t, 18> sense = s_.lastSense;
    if (s_.unitAttention && Ready()) {
      s_.unitAttention = false;
      sense = Fail(kMediumChanged).sense;
    } else if (auto nr = NotReadySense()) {
      sense = Fail(*nr).sense;
    }
    if (sense[0] == 0) {
      sense[0] = 0x70;
      sense[7] = 10;
    }
    TargetReply r = Reply(sense.data(), sense.size(), cdb[4], data, length);
    s_.lastSense = {};
    return r;
  }
  if (op == kInquiry) return Inquiry(cdb, data, length);

  // The change is reported once the new medium can be used; before that the drive is
  // simply not ready.
  if (s_.unitAttention && Ready()) {
    s_.unitAttention = false;
    return Fail(kMediumChanged);
  }

  switch (op) {
    case kTestUnitReady:
      if (auto nr = NotReadySense()) return Fail(*nr);
      return Good();
    case kModeSense6: return ModeSense(cdb, data, length);
    case kModeSense10: return ModeSense10(cdb, data, length);
    case kModeSelect6:
      if (dir != DataDir::Out && cdb[4] != 0) return Fail(kInvalidField);
      return ModeSelect(cdb, data, length);
    case kStartStop: return StartStop(cdb);
    case kPreventAllow:
      s_.locked = (cdb[4] & 1) != 0;
      return Good();
    case kSetCdSpeed:
      s_.readSpeed = GetBe16(cdb + 2);
      return Good();
    default: break;
  }

  // Everything below needs a disc.
  if (auto nr = NotReadySense()) return Fail(*nr);
  switch (op) {
    case kReadToc: return ReadToc(cdb, data, length);
    case kReadSubChannel: return ReadSubChannel(cdb, data, length);
    case kPlayAudio12: return PlayAudio(cdb);
    case kPauseResume: return PauseResume(cdb);
    case kSeek10: return Seek(cdb);
    case kReadCd: return ReadCd(cdb, data, length);
    case kReadCdda: return ReadCdda(cdb, data, length);
    default: return Fail(kInvalidOpcode);
  }
}

TargetReply VirtualDrive::Session::Inquiry(const std::uint8_t* cdb, std::uint8_t* data,
                                           std::uint32_t length) {
  if ((cdb[1] & 0x01) || cdb[2] != 0) return Fail(kInvalidField);  // no vital product data
  const DriveModel& m = d_.model_;
  std::array<std::uint8_t, 56> r{};
  r[0] = m.peripheralType & 0x1F;
  r[1] = m.removable ? 0x80 : 0x00;
  r[2] = m.ansiVersion & 0x07;
  r[3] = m.ansiVersion >= 2 ? 0x02 : m.ansiVersion;  // response data format
  r[4] = static_cast<std::uint8_t>(r.size() - 5);
  PutPadded(&r[8], m.vendor, 8);
  PutPadded(&r[16], m.product, 16);
  PutPadded(&r[32], m.revision, 4);
  return Reply(r.data(), r.size(), cdb[4], data, length);
}

TargetReply VirtualDrive::Session::ModeSense(const std::uint8_t* cdb, std::uint8_t* data,
                                             std::uint32_t length) {
  const std::uint8_t pageControl = cdb[2] >> 6;
  const std::uint8_t page = cdb[2] & 0x3F;
  if (pageControl == 3) return Fail(kSavingNotSupported);
  const DriveModel& m = d_.model_;
  if (page == 0x31 && m.speedPage31) {
    // 4-byte header, no block descriptor, the page from byte 4; speed in page byte 10.
    std::array<std::uint8_t, 16> r{};
    r[0] = static_cast<std::uint8_t>(r.size() - 1);
    r[4] = 0x31;
    r[5] = 0x0A;
    r[14] = pageControl == 0 ? s_.page31Speed : 0xFF;
    return Reply(r.data(), r.size(), cdb[4], data, length);
  }
  if (page == 0x2A && m.readCd) {
    std::vector<std::uint8_t> r(4);
    const std::vector<std::uint8_t> p = CapabilitiesPage();
    r.insert(r.end(), p.begin(), p.end());
    r[0] = static_cast<std::uint8_t>(r.size() - 1);
    return Reply(r.data(), r.size(), cdb[4], data, length);
  }
  if (page == 0x00 && m.page0) {
    // Header, one block descriptor, then the vendor page; its byte 2 (reply byte 14)
    // carries the PD/CD mode in bits 2..0.
    std::array<std::uint8_t, 20> r{};
    r[0] = static_cast<std::uint8_t>(r.size() - 1);
    r[3] = 8;
    PutBe32(&r[8], 2048);
    r[12] = 0x00;
    r[13] = 0x06;
    r[14] = pageControl == 1 ? 0x00 : m.page0Byte14;
    return Reply(r.data(), r.size(), cdb[4], data, length);
  }
  return Fail(kInvalidField);
}

// CD capabilities and mechanical status: CD-DA commands, an accurate stream and, on
// models that have them, C2 error pointers (byte 5, bit 4).
std::vector<std::uint8_t> VirtualDrive::Session::CapabilitiesPage() const {
  std::vector<std::uint8_t> p(20);
  p[0] = 0x2A;
  p[1] = static_cast<std::uint8_t>(p.size() - 2);
  p[4] = 0x01;  // audio play
  p[5] = static_cast<std::uint8_t>(0x03 | (d_.model_.c2Pointers ? 0x10 : 0x00));
  p[6] = 0x29;  // lock, eject, tray loading
  PutBe16(&p[8], 7056);    // 40x
  PutBe16(&p[10], 256);    // volume levels
  PutBe16(&p[12], 512);    // KB of buffer
  PutBe16(&p[14], 7056);
  return p;
}

TargetReply VirtualDrive::Session::ModeSense10(const std::uint8_t* cdb, std::uint8_t* data,
                                               std::uint32_t length) {
  if ((cdb[2] >> 6) == 3) return Fail(kSavingNotSupported);
  if ((cdb[2] & 0x3F) != 0x2A) return Fail(kInvalidField);
  std::vector<std::uint8_t> r(8);
  const std::vector<std::uint8_t> p = CapabilitiesPage();
  r.insert(r.end(), p.begin(), p.end());
  PutBe16(r.data(), static_cast<std::uint32_t>(r.size() - 2));
  return Reply(r.data(), r.size(), GetBe16(cdb + 7), data, length);
}

TargetReply VirtualDrive::Session::ModeSelect(const std::uint8_t* cdb, const std::uint8_t* data,
                                              std::uint32_t length) {
  const std::uint32_t n = cdb[4];
  if (!(cdb[1] & 0x10)) return Fail(kInvalidField);  // only page format is understood
  if (n == 0) return Good();
  if (!data || length < n) {
    TargetReply r;
    r.transportFailure = true;  // the adapter cannot deliver the parameter list
    return r;
  }
  if (n < 4 || data[0] != 0) return Fail(kInvalidParameter);  // mode data length is reserved
  const std::uint32_t pageAt = 4u + data[3];
  if (pageAt + 2 > n) return Fail(kInvalidParameter);
  const std::uint8_t page = data[pageAt] & 0x3F;
  if (page == 0x31 && d_.model_.speedPage31 && pageAt + 11 <= n) {
    s_.page31Speed = data[pageAt + 10];
    return Good(n);
  }
  if (page == 0x00 && d_.model_.page0) return Good(n);
  return Fail(kInvalidParameter);
}

TargetReply VirtualDrive::Session::StartStop(const std::uint8_t* cdb) {
  const bool start = cdb[4] & 0x01;
  const bool loadEject = cdb[4] & 0x02;
  if (loadEject && !start) {
    if (s_.locked) return Fail(kRemovalPrevented);
    OpenTray();
    return Good();
  }
  if (loadEject && start) {
    CloseTray();
    return Good();
  }
  if (!start) {
    StopPlay();
    return Good();
  }
  if (auto nr = NotReadySense(); nr && nr->asc == 0x3A) return Fail(*nr);
  return Good();
}

TargetReply VirtualDrive::Session::ReadToc(const std::uint8_t* cdb, std::uint8_t* data,
                                           std::uint32_t length) {
  const DiscImage& disc = *s_.disc;
  const bool msf = cdb[1] & 0x02;
  std::uint8_t format = cdb[2] & 0x0F;
  if (format == 0) format = cdb[9] >> 6;  // the older place of the format field
  const std::uint8_t startTrack = cdb[6];
  const std::uint32_t allocation = GetBe16(cdb + 7);
  std::vector<std::uint8_t> r(4);

  if (format == 0) {
    if (startTrack > disc.LastTrack() && startTrack != kLeadOutTrack) return Fail(kInvalidField);
    r[2] = disc.FirstTrack();
    r[3] = disc.LastTrack();
    auto descriptor = [&](std::uint8_t controlAdr, std::uint8_t number, std::uint32_t lba) {
      std::uint8_t d[8] = {0, controlAdr, number, 0};
      PutAddress(d + 4, msf, lba);
      r.insert(r.end(), d, d + 8);
    };
    for (const ImageTrack& t : disc.tracks) {
      if (startTrack != kLeadOutTrack && t.number >= startTrack) descriptor(t.controlAdr, t.number, t.start);
    }
    std::uint8_t leadOutControl = disc.tracks.empty() ? 0x10 : disc.tracks.back().controlAdr;
    descriptor(leadOutControl, kLeadOutTrack, disc.leadOut);
  } else if (format == 1) {
    r[2] = 1;
    r[3] = disc.sessionCount;
    const ImageTrack* first = nullptr;
    for (const ImageTrack& t : disc.tracks) {
      if (t.session == disc.sessionCount) {
        first = &t;
        break;
      }
    }
    std::uint8_t d[8] = {0, first ? first->controlAdr : std::uint8_t{0x10},
                         first ? first->number : std::uint8_t{0}, 0};
    PutAddress(d + 4, msf, first ? first->start : 0);
    r.insert(r.end(), d, d + 8);
  } else if (format == 5 && d_.model_.cdText) {
    for (const CdTextPack& p : disc.cdText) r.insert(r.end(), p.begin(), p.end());
  } else {
    return Fail(kInvalidField);
  }
  PutBe16(r.data(), static_cast<std::uint32_t>(r.size() - 2));
  return Reply(r.data(), r.size(), allocation, data, length);
}

namespace {

// A disc with a catalogue number carries it in one Q frame of every hundred, a track with
// an ISRC its code in another; the rest are position frames.
bool AllIn(const std::string& s, std::size_t from, std::size_t to, bool letters) {
  for (std::size_t i = from; i < to; ++i) {
    const char c = s[i];
    if (!(c >= '0' && c <= '9') && !(letters && c >= 'A' && c <= 'Z')) return false;
  }
  return true;
}

bool PutCatalogOrIsrc(const DiscImage& disc, const ImageTrack* t, std::uint32_t lba, std::uint8_t* q) {
  const std::uint8_t control = t ? static_cast<std::uint8_t>(t->controlAdr & 0x0F) : 0;
  if (lba % 100 == 50 && disc.catalog.size() == 13 && AllIn(disc.catalog, 0, 13, false)) {
    q[0] = static_cast<std::uint8_t>(control << 4 | 2);
    for (int i = 0; i < 13; ++i) {
      const auto digit = static_cast<std::uint8_t>(disc.catalog[static_cast<std::size_t>(i)] - '0');
      q[1 + i / 2] |= static_cast<std::uint8_t>(i % 2 == 0 ? digit << 4 : digit);
    }
    return true;
  }
  if (lba % 100 == 75 && t && t->isrc.size() == 12 && lba >= t->start && AllIn(t->isrc, 0, 5, true) &&
      AllIn(t->isrc, 5, 12, false)) {
    auto code = [](char c) -> std::uint64_t { return c >= 'A' ? 0x11 + (c - 'A') : c - '0'; };
    std::uint64_t bits = 0;
    for (int i = 0; i < 5; ++i) bits = bits << 6 | code(t->isrc[static_cast<std::size_t>(i)]);
    bits <<= 2;
    for (int i = 5; i < 12; ++i) bits = bits << 4 | static_cast<std::uint64_t>(t->isrc[static_cast<std::size_t>(i)] - '0');
    bits <<= 4;
    q[0] = static_cast<std::uint8_t>(control << 4 | 3);
    for (int i = 0; i < 8; ++i) q[1 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    return true;
  }
  return false;
}

}  // namespace

void VirtualDrive::Session::PutQ(std::uint32_t lba, std::uint8_t* q) const {
  // Formatted Q of a position frame: control in the high nibble as on the disc.
  const DiscImage& disc = *s_.disc;
  std::memset(q, 0, kQBytes);
  const ImageTrack* t = disc.TrackAt(lba);
  if (PutCatalogOrIsrc(disc, t, lba, q)) {
    const std::uint16_t crc = CdTextCrc(q, 10);
    q[10] = static_cast<std::uint8_t>(crc >> 8);
    q[11] = static_cast<std::uint8_t>(crc);
    return;
  }
  const std::uint8_t controlAdr = t ? t->controlAdr : 0x10;
  q[0] = static_cast<std::uint8_t>((controlAdr & 0x0F) << 4 | controlAdr >> 4);
  std::uint32_t relative = 0;
  if (t) {
    q[1] = Bcd(t->number);
    q[2] = Bcd(t->IndexAt(lba));
    relative = lba < t->start ? t->start - lba : lba - t->start;
  } else {
    q[1] = kLeadOutTrack;
    q[2] = 0x01;
    relative = lba - disc.leadOut;
  }
  const std::uint32_t absolute = lba + kLbaToFrameOffset;
  q[3] = Bcd(relative / 4500);
  q[4] = Bcd(relative / 75 % 60);
  q[5] = Bcd(relative % 75);
  q[7] = Bcd(absolute / 4500);
  q[8] = Bcd(absolute / 75 % 60);
  q[9] = Bcd(absolute % 75);
  const std::uint16_t crc = CdTextCrc(q, 10);
  q[10] = static_cast<std::uint8_t>(crc >> 8);
  q[11] = static_cast<std::uint8_t>(crc);
}

TargetReply VirtualDrive::Session::ReadSubChannel(const std::uint8_t* cdb, std::uint8_t* data,
                                                  std::uint32_t length) {
  const DiscImage& disc = *s_.disc;
  const bool msf = cdb[1] & 0x02;
  const bool subQ = cdb[2] & 0x40;
  const std::uint8_t format = cdb[3];
  const std::uint32_t allocation = GetBe16(cdb + 7);
  if (subQ && (format < 1 || format > 3)) return Fail(kInvalidField);
  if (subQ && format == 3 && !disc.Track(cdb[6])) return Fail(kInvalidField);

  std::vector<std::uint8_t> r(4);
  r[1] = static_cast<std::uint8_t>(Status(true));
  if (subQ && format == 1) {
    r.resize(16);
    const std::uint32_t head = s_.head;
    const ImageTrack* t = disc.TrackAt(head);
    r[4] = 0x01;
    r[5] = t ? t->controlAdr : 0x10;
    r[6] = t ? t->number : kLeadOutTrack;
    r[7] = t ? t->IndexAt(head) : 0x01;
    const std::int32_t relative =
        static_cast<std::int32_t>(head) - static_cast<std::int32_t>(t ? t->start : disc.leadOut);
    if (msf) {
      PutMsf(&r[8], head + kLbaToFrameOffset);
      PutMsf(&r[12], static_cast<std::uint32_t>(std::abs(relative)));
    } else {
      PutBe32(&r[8], head);
      PutBe32(&r[12], static_cast<std::uint32_t>(relative));
    }
  } else if (subQ && format == 2) {
    r.resize(24);
    r[4] = 0x02;
    if (disc.catalog.size() == 13) {
      r[8] = 0x80;
      std::memcpy(&r[9], disc.catalog.data(), 13);
    }
  } else if (subQ && format == 3) {
    r.resize(24);
    const ImageTrack* t = disc.Track(cdb[6]);
    r[4] = 0x03;
    r[5] = t->controlAdr;
    r[6] = t->number;
    if (t->isrc.size() == 12) {
      r[8] = 0x80;
      std::memcpy(&r[9], t->isrc.data(), 12);
    }
  }
  PutBe16(&r[2], static_cast<std::uint32_t>(r.size() - 4));
  return Reply(r.data(), r.size(), allocation, data, length);
}

TargetReply VirtualDrive::Session::PlayAudio(const std::uint8_t* cdb) {
  const DiscImage& disc = *s_.disc;
  if (cdb[1] & 0x01) return Fail(kInvalidField);  // relative addressing
  std::uint32_t start = GetBe32(cdb + 2);
  const std::uint32_t count = GetBe32(cdb + 6);
  if (start == 0xFFFFFFFFu) start = s_.head;  // from the current position
  if (count == 0) return Good();               // no play, not an error
  if (start >= disc.leadOut || count > disc.leadOut - start) return Fail(kLbaOutOfRange);
  const ImageTrack* t = disc.TrackAt(start);
  if (t && t->IsData()) return Fail(kIllegalModeForTrack);
  if (s_.play != PlayState::Idle) s_.sinkEvents.push_back([](AudioSink& k) { k.OnStop(); });
  // Play stops where a data track begins or the session ends, as a drive's audio output
  // does.
  std::uint32_t end = start + count;
  for (const ImageTrack& d : disc.tracks) {
    const std::uint32_t begins = d.start - std::min(d.pregap, d.start);
    if (d.IsData() && begins > start && begins < end) end = begins;
  }
  for (std::uint32_t leadOut : disc.sessionLeadOuts) {
    if (leadOut > start && leadOut < end) end = leadOut;
  }
  s_.play = PlayState::Playing;
  s_.playStart = start;
  s_.playFrom = start;
  s_.playEnd = end;
  s_.playSinceMs = now_;
  s_.head = start;
  s_.completed = false;
  s_.playError = false;
  s_.readHead = kNotRead;
  CheckHead();
  if (s_.play != PlayState::Playing) return Good();  // ended at once; the status says why
  VirtualDrive* drive = &d_;
  s_.sinkEvents.push_back([drive, start, end](AudioSink& k) { k.OnPlay(*drive, start, end); });
  return Good();
}

TargetReply VirtualDrive::Session::PauseResume(const std::uint8_t* cdb) {
  const bool resume = cdb[8] & 0x01;
  if (resume) {
    if (s_.play == PlayState::Paused) {
      s_.play = PlayState::Playing;
      s_.playFrom = s_.head;
      s_.playSinceMs = now_;
      s_.sinkEvents.push_back([](AudioSink& k) { k.OnResume(); });
      return Good();
    }
    return s_.play == PlayState::Playing ? Good() : Fail(kSequenceError);
  }
  if (s_.play == PlayState::Playing) {
    s_.play = PlayState::Paused;
    s_.sinkEvents.push_back([](AudioSink& k) { k.OnPause(); });
    return Good();
  }
  return s_.play == PlayState::Paused ? Good() : Fail(kSequenceError);
}

TargetReply VirtualDrive::Session::Seek(const std::uint8_t* cdb) {
  const std::uint32_t lba = GetBe32(cdb + 2);
  if (lba >= s_.disc->leadOut) return Fail(kLbaOutOfRange);
  StopPlay();
  s_.head = lba;
  return Good();
}

std::optional<TargetReply> VirtualDrive::Session::InjectedFault(std::uint32_t start, std::uint32_t count,
                                                               bool& shortTransfer) {
  for (ReadFault& f : s_.faults) {
    const bool overlaps = f.times > 0 && f.firstLba < start + count && start < f.firstLba + f.count;
    if (!overlaps) continue;
    --f.times;
    if (f.kind == FaultKind::ShortTransfer) {
      shortTransfer = true;
      break;
    }
    if (f.kind != FaultKind::MediumError) {
      TargetReply r;
      r.transportFailure = f.kind == FaultKind::TransportFailure;
      r.answered = f.kind != FaultKind::NoAnswer;
      return r;
    }
    return Fail(Sense{0x03, 0x11, 0x00, std::max(start, f.firstLba)});
  }
  return std::nullopt;
}

namespace {

// The bytes of a data sector (as kept raw, 2352 bytes) that READ CD's main-channel
// selection picks, in the order the sector holds them: sync, header, sub-header (Mode 2),
// user data, EDC/ECC. Mode 2 sectors are told apart by their form bit (sub-header byte 2,
// bit 5); any other mode byte is taken as Mode 1, as a cue sheet's MODE1 track holds.
struct SectorFields {
  std::uint8_t mode;  // 1, or 2 for form 1 / 3 for form 2 of Mode 2
  std::uint32_t ranges[5][2];
};

SectorFields FieldsOf(const std::uint8_t* raw) {
  if (raw[15] == 2 && (raw[18] & 0x20)) return {3, {{0, 12}, {12, 16}, {16, 24}, {24, 2348}, {2348, 2352}}};
  if (raw[15] == 2) return {2, {{0, 12}, {12, 16}, {16, 24}, {24, 2072}, {2072, 2352}}};
  return {1, {{0, 12}, {12, 16}, {16, 16}, {16, 2064}, {2064, 2352}}};
}

// Expected sector types 2..5 (Mode 1, Mode 2 formless, form 1, form 2) against a sector.
bool TypeMatches(std::uint8_t sectorType, std::uint8_t mode) {
  switch (sectorType) {
    case 0: return true;
    case 2: return mode == 1;
    case 3: return mode != 1;
    case 4: return mode == 2;
    case 5: return mode == 3;
    default: return false;
  }
}

}  // namespace

TargetReply VirtualDrive::Session::ReadCdSectors(std::uint32_t start, std::uint32_t count,
                                                 std::uint8_t sectorType, std::uint8_t fields,
                                                 bool withQ, std::uint8_t* data, std::uint32_t length) {
  const DiscImage& disc = *s_.disc;
  if (start > disc.leadOut || count > disc.leadOut - start) return Fail(kLbaOutOfRange);
  bool shortTransfer = false;
  if (auto fault = InjectedFault(start, count, shortTransfer)) return *fault;
  if (shortTransfer) count /= 2;
  constexpr std::uint8_t kBitOf[5] = {0x80, 0x20, 0x40, 0x10, 0x08};  // sync, header, sub-header, user, EDC/ECC
  std::uint8_t raw[kSectorBytes];
  std::uint64_t at = 0;
  for (std::uint32_t lba = start; lba < start + count; ++lba) {
    const ImageTrack* t = disc.TrackAt(lba);
    const bool dataSector = t && t->IsData();
    if (!disc.ReadSectors(lba, 1, raw)) return Fail(Sense{0x03, 0x11, 0x00, lba});
    std::uint32_t pieces[5][2] = {};
    std::size_t n = 0;
    if (!dataSector) {
      if (sectorType > 1) return Fail(kIllegalModeForTrack);
      pieces[n][0] = 0, pieces[n++][1] = kSectorBytes;  // an audio sector is all user data
    } else {
      const SectorFields f = FieldsOf(raw);
      if (!TypeMatches(sectorType, f.mode)) return Fail(kIllegalModeForTrack);
      for (std::size_t i = 0; i < 5; ++i) {
        if (fields & kBitOf[i]) pieces[n][0] = f.ranges[i][0], pieces[n++][1] = f.ranges[i][1];
      }
    }
    std::uint64_t size = withQ ? kQBytes : 0;
    for (std::size_t i = 0; i < n; ++i) size += pieces[i][1] - pieces[i][0];
    if (!data || at + size > length) {
      TargetReply r;
      r.transportFailure = true;  // data overrun: the buffer cannot take the sectors
      return r;
    }
    for (std::size_t i = 0; i < n; ++i) {
      std::memcpy(data + at, raw + pieces[i][0], pieces[i][1] - pieces[i][0]);
      at += pieces[i][1] - pieces[i][0];
    }
    if (withQ) {
      PutQ(lba, data + at);
      at += kQBytes;
    }
  }
  return Good(static_cast<std::uint32_t>(at));
}

TargetReply VirtualDrive::Session::ReadAudioSectors(std::uint32_t start, std::uint32_t count,
                                                    bool withQ, std::uint8_t* data,
                                                    std::uint32_t length, std::uint32_t c2Bytes) {
  const DiscImage& disc = *s_.disc;
  // LBAs are signed here: the lead-in lies below 0.
  const std::int64_t first = static_cast<std::int32_t>(start), end = first + count;
  const bool edge = first < 0 || end > disc.leadOut;
  if (edge && (!d_.model_.overread || first < -std::int64_t{kOverreadSectors} ||
               end > std::int64_t{disc.leadOut} + kOverreadSectors)) {
    return Fail(kLbaOutOfRange);
  }
  const auto inFirst = static_cast<std::uint32_t>(std::max<std::int64_t>(first, 0));
  const auto inEnd = static_cast<std::uint32_t>(std::clamp<std::int64_t>(end, 0, disc.leadOut));
  for (std::uint32_t lba = inFirst; lba < inEnd;) {
    const ImageTrack* t = disc.TrackAt(lba);
    if (t && t->IsData()) return Fail(kIllegalModeForTrack);
    lba = t ? std::max(lba + 1, t->End()) : lba + 1;
  }
  // A session's lead-out and the next one's lead-in hold no user data a drive can read.
  for (std::uint32_t leadOut : disc.sessionLeadOuts) {
    if (inFirst < leadOut + kSessionGap - kLbaToFrameOffset && leadOut < inEnd) return Fail(Sense{0x03, 0x11, 0x00, std::max(inFirst, leadOut)});
  }
  bool shortTransfer = false;
  if (auto fault = InjectedFault(start, count, shortTransfer)) return *fault;
  const std::uint32_t stride = kSectorBytes + c2Bytes + (withQ ? kQBytes : 0);
  const std::uint64_t needed = std::uint64_t{count} * stride;
  if (count == 0) return Good();
  if (!data || length < needed) {
    TargetReply r;
    r.transportFailure = true;  // data overrun: the buffer cannot take the sectors
    return r;
  }
  if (shortTransfer) count /= 2;
  const std::uint32_t pass = MediumPass(first, count);
  const bool undamaged = !edge && s_.readOffset == 0 && s_.damage.empty();
  const bool plain = undamaged && c2Bytes == 0;
  if (plain && !withQ) {
    if (!disc.ReadSectors(start, count, data)) return Fail(Sense{0x03, 0x11, 0x00, start});
  } else if (undamaged && !withQ) {
    // Clean pointers after every sector.
    std::vector<std::uint8_t>& pcm = s_.shifted;
    pcm.resize(std::size_t{count} * kSectorBytes);
    if (!disc.ReadSectors(start, count, pcm.data())) return Fail(Sense{0x03, 0x11, 0x00, start});
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint8_t* p = data + std::size_t{i} * stride;
      std::memcpy(p, pcm.data() + std::size_t{i} * kSectorBytes, kSectorBytes);
      std::memset(p + kSectorBytes, 0, c2Bytes);
    }
  } else if (plain) {
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint8_t* p = data + std::size_t{i} * stride;
      if (!disc.ReadSectors(start + i, 1, p)) return Fail(Sense{0x03, 0x11, 0x00, start + i});
      PutQ(start + i, p + kSectorBytes);
    }
  } else if (!withQ && c2Bytes == 0) {
    ShiftedAudio(first, count, pass, data, nullptr);
  } else {
    std::vector<std::uint8_t>& pcm = s_.shifted;
    std::vector<std::uint8_t>& marks = s_.shiftedMarks;
    pcm.resize(std::size_t{count} * kSectorBytes);
    marks.resize(c2Bytes ? pcm.size() : 0);
    const bool anyMark = ShiftedAudio(first, count, pass, pcm.data(), c2Bytes ? marks.data() : nullptr);
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint8_t* p = data + std::size_t{i} * stride;
      std::memcpy(p, pcm.data() + std::size_t{i} * kSectorBytes, kSectorBytes);
      if (c2Bytes) {
        // One bit a byte, the sector's first byte in bit 7 of the first; then the block's
        // error byte (any bit set) and a pad byte when 296 bytes were asked for.
        std::uint8_t* c2 = p + kSectorBytes;
        std::memset(c2, 0, c2Bytes);
        const std::uint8_t* m = marks.data() + std::size_t{i} * kSectorBytes;
        bool any = false;
        for (std::uint32_t b = 0; anyMark && b < kSectorBytes; ++b) {
          if (m[b]) c2[b / 8] |= static_cast<std::uint8_t>(0x80 >> (b % 8)), any = true;
        }
        if (c2Bytes > 294 && any) c2[294] = 0x01;
      }
      if (withQ) PutQ(start + i, p + kSectorBytes + c2Bytes);
    }
  }
  return Good(static_cast<std::uint32_t>(std::uint64_t{count} * stride));
}

std::uint32_t VirtualDrive::Session::MediumPass(std::int64_t first, std::uint32_t count) {
  if (first >= s_.cacheFirst && first + count <= s_.cacheEnd && s_.cachePass != 0) return s_.cachePass;
  s_.cacheFirst = first;
  s_.cacheEnd = first + count;
  s_.cachePass = ++s_.mediumReads;
  return s_.cachePass;
}

namespace {

// What one read at pass makes of the disc's sectors [first, end), whose bytes are at pcm:
// each damaged sector changed, and marked(t) called for those the C2 pointers flag.
template <typename Marked>
void ApplyDamage(const std::vector<DamageRange>& damage, std::int64_t first, std::int64_t end, std::uint32_t pass,
                 std::uint8_t* pcm, Marked&& marked) {
  for (const DamageRange& d : damage) {
    const std::int64_t da = std::max<std::int64_t>(d.lba, first), db = std::min<std::int64_t>(std::int64_t{d.lba} + d.count, end);
    for (std::int64_t t = da; t < db; ++t) {
      std::uint8_t x = 0;
      bool flagged = true;
      switch (d.kind) {
        case DamageKind::C2: x = 0xA5; break;
        case DamageKind::Silent: x = 0x3C, flagged = false; break;
        case DamageKind::Unstable:
          // Right on one read in three; wrong reads differ from each other.
          if ((pass + d.lba) % 3 == 0) continue;
          x = static_cast<std::uint8_t>((pass * 2 + 1) * 37);
          break;
      }
      std::uint8_t* p = pcm + (t - first) * kSectorBytes;
      for (std::uint32_t i = 0; i < kSectorBytes; ++i) p[i] ^= x;
      if (flagged) marked(t);
    }
  }
}

}  // namespace

// The disc's audio from the drive's point of view: drive sector L holds the disc's bytes
// from L * 2352 - 4 * offset, silence outside the disc, with the damage of the sectors
// they come from (marks: one byte per byte, non-zero where the C2 pointers flag it).
bool VirtualDrive::Session::ShiftedAudio(std::int64_t first, std::uint32_t count, std::uint32_t pass,
                                         std::uint8_t* out, std::uint8_t* marks) {
  const DiscImage& disc = *s_.disc;
  auto floorDiv = [](std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  const std::int64_t from = first * kSectorBytes - 4 * std::int64_t{s_.readOffset};
  const std::int64_t bytes = std::int64_t{count} * kSectorBytes;
  const std::int64_t t0 = floorDiv(from, kSectorBytes), t1 = floorDiv(from + bytes - 1, kSectorBytes) + 1;
  std::vector<std::uint8_t>& pcm = s_.scratch;
  std::vector<std::uint8_t>& flags = s_.scratchMarks;
  pcm.resize(static_cast<std::size_t>((t1 - t0) * kSectorBytes));
  bool anyMark = false;
  const std::int64_t a = std::clamp<std::int64_t>(t0, 0, disc.leadOut), b = std::clamp<std::int64_t>(t1, a, disc.leadOut);
  auto at = [&](std::int64_t t) { return pcm.data() + (t - t0) * kSectorBytes; };
  // Outside the disc: silence.
  if (a > t0) std::memset(pcm.data(), 0, static_cast<std::size_t>((a - t0) * kSectorBytes));
  if (t1 > b) std::memset(at(b), 0, static_cast<std::size_t>((t1 - b) * kSectorBytes));
  if (a < b && !disc.ReadSectors(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b - a), at(a))) {
    for (std::int64_t t = a; t < b; ++t) {
      if (!disc.ReadSectors(static_cast<std::uint32_t>(t), 1, at(t))) std::memset(at(t), 0, kSectorBytes);
    }
  }
  if (a < b) {
    ApplyDamage(s_.damage, a, b, pass, at(a), [&](std::int64_t t) {
      if (!marks) return;
      if (!anyMark) flags.assign(pcm.size(), 0);
      std::memset(flags.data() + (t - t0) * kSectorBytes, 1, kSectorBytes);
      anyMark = true;
    });
  }
  std::memcpy(out, pcm.data() + (from - t0 * kSectorBytes), static_cast<std::size_t>(bytes));
  if (anyMark) std::memcpy(marks, flags.data() + (from - t0 * kSectorBytes), static_cast<std::size_t>(bytes));
  return anyMark;
}

TargetReply VirtualDrive::Session::ReadCd(const std::uint8_t* cdb, std::uint8_t* data,
                                          std::uint32_t length) {
  const std::uint8_t sectorType = (cdb[1] >> 2) & 0x07;
  const std::uint8_t fields = cdb[9];
  const std::uint8_t sub = cdb[10] & 0x07;
  if (sub != 0 && sub != 2) return Fail(kInvalidField);   // raw P-W and R-W are not kept
  // Error field: 1 the C2 pointers (294 bytes), 2 with the block error byte (296).
  const std::uint8_t errorField = (fields >> 1) & 0x03;
  if (errorField == 3 || (errorField && !d_.model_.c2Pointers)) return Fail(kInvalidField);
  const std::uint32_t c2Bytes = errorField == 0 ? 0 : errorField == 1 ? 294 : 296;
  if ((fields & 0xF8) == 0 && sub == 0 && !errorField) return Good();
  if ((fields & 0xF8) == 0) return Fail(kInvalidField);
  const std::uint32_t start = GetBe32(cdb + 2), count = GetBe24(cdb + 6);
  // A data sector gives the fields asked for (2,048 bytes of user data for "any type",
  // user data only), as an MMC drive does; audio-only ranges take the plain audio path.
  for (std::uint32_t lba = start; lba - start < count && lba < s_.disc->leadOut;) {
    const ImageTrack* t = s_.disc->TrackAt(lba);
    if (t && t->IsData()) {
      if (errorField) return Fail(kInvalidField);  // C2 pointers are kept for audio only
      return ReadCdSectors(start, count, sectorType, fields, sub == 2, data, length);
    }
    lba = t ? std::max(lba + 1, t->End()) : lba + 1;
  }
  if (sectorType > 1) return Fail(kIllegalModeForTrack);  // only audio is on these discs' audio tracks
  return ReadAudioSectors(start, count, sub == 2, data, length, c2Bytes);
}

TargetReply VirtualDrive::Session::ReadCdda(const std::uint8_t* cdb, std::uint8_t* data,
                                            std::uint32_t length) {
  const std::uint8_t sub = cdb[10];
  if (sub > 1) return Fail(kInvalidField);
  return ReadAudioSectors(GetBe32(cdb + 2), GetBe32(cdb + 6), sub == 1, data, length);
}

// --- VirtualDrive ---------------------------------------------------------------------

TargetReply VirtualDrive::Execute(const std::uint8_t* cdb, std::size_t cdbLength,
                                  std::uint8_t* data, std::uint32_t length, DataDir dir) {
  Session s(*this);
  return s.Execute(cdb, cdbLength, data, length, dir);
}

// Play has no read offset: the drive's own output starts at the sector asked for. Damage
// is heard as a drive plays it: a sector its error pointers flag is muted (its error
// concealment), one they miss is heard wrong.
bool VirtualDrive::ReadAudio(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) {
  std::shared_ptr<const DiscImage> disc;
  std::vector<DamageRange> damage;
  std::uint32_t pass = 0;
  {
    Session s(*this, /*deliver=*/false);
    if (!s.Ready()) return false;
    disc = state_->disc;
    if (!state_->damage.empty()) damage = state_->damage, pass = ++state_->playReads;
  }
  if (lba > disc->leadOut || count > disc->leadOut - lba) return false;
  if (!disc->ReadSectors(lba, count, out)) return false;
  ApplyDamage(damage, lba, std::int64_t{lba} + count, pass, out,
              [&](std::int64_t t) { std::memset(out + (t - lba) * kSectorBytes, 0, kSectorBytes); });
  return true;
}

void VirtualDrive::OpenTray() {
  Session s(*this);
  s.OpenTray();
}

void VirtualDrive::CloseTray() {
  Session s(*this);
  s.CloseTray();
}

void VirtualDrive::InsertDisc(std::shared_ptr<const DiscImage> disc) {
  Session s(*this);
  s.OpenTray();
  state_->disc = std::move(disc);
  s.CloseTray();
}

void VirtualDrive::LoadAtPowerOn(std::shared_ptr<const DiscImage> disc) {
  Session s(*this);
  s.StopPlay();
  state_->disc = std::move(disc);
  state_->trayOpen = false;
  state_->unitAttention = false;
  state_->loadedAtMs = s.now_ - options_.spinUpMs;
  state_->head = state_->disc && !state_->disc->tracks.empty() ? state_->disc->tracks.front().start : 0;
}

void VirtualDrive::RemoveDisc() {
  Session s(*this);
  s.OpenTray();
  state_->disc.reset();
}

bool VirtualDrive::TrayOpen() const {
  Lock lock(mutex_);
  return state_->trayOpen;
}

bool VirtualDrive::HasDisc() const {
  Lock lock(mutex_);
  return state_->disc != nullptr;
}

bool VirtualDrive::Ready() const {
  Session s(const_cast<VirtualDrive&>(*this));
  return s.Ready();
}

std::shared_ptr<const DiscImage> VirtualDrive::Disc() const {
  Lock lock(mutex_);
  return state_->disc;
}

std::uint32_t VirtualDrive::MediaChangeCount() const {
  Lock lock(mutex_);
  return state_->mediaChanges;
}

void VirtualDrive::AddReadFault(const ReadFault& fault) {
  Lock lock(mutex_);
  state_->faults.push_back(fault);
}

void VirtualDrive::ClearFaults() {
  Lock lock(mutex_);
  state_->faults.clear();
}

void VirtualDrive::SetAnswering(bool answering) {
  Lock lock(mutex_);
  state_->answering = answering;
}

void VirtualDrive::SetReadOffset(std::int32_t samples) {
  Lock lock(mutex_);
  state_->readOffset = samples;
}

void VirtualDrive::SetDamage(std::vector<DamageRange> damage) {
  Lock lock(mutex_);
  state_->damage = std::move(damage);
}

std::uint32_t VirtualDrive::MediumReads() const {
  Lock lock(mutex_);
  return state_->mediumReads;
}

void VirtualDrive::SetAudioSink(AudioSink* sink) {
  Lock delivering(sinkMutex_);
  Lock asking(heardMutex_);
  sink_ = sink;
}

std::optional<std::uint32_t> VirtualDrive::HeardLocked(std::uint32_t start, std::uint32_t end) {
  Lock asking(heardMutex_);
  return sink_ ? sink_->Heard(start, end) : std::nullopt;
}

AudioStatus VirtualDrive::PeekAudioStatus() const {
  Session s(const_cast<VirtualDrive&>(*this));
  return s.Status(false);
}

std::uint32_t VirtualDrive::HeadLba() const {
  Session s(const_cast<VirtualDrive&>(*this));
  return state_->head;
}

std::uint16_t VirtualDrive::ReadSpeed() const {
  Lock lock(mutex_);
  return state_->readSpeed;
}

std::uint8_t VirtualDrive::Page31Speed() const {
  Lock lock(mutex_);
  return state_->page31Speed;
}

std::uint32_t VirtualDrive::CommandCount() const {
  Lock lock(mutex_);
  return state_->commands;
}

}  // namespace deck::emu
