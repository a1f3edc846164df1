#include "cdrom/CdEngine.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "cdrom/AspiLibrary.h"
#include "platform/ByteOrder.h"
#include "cdrom/CdClassDevice.h"
#include "cdrom/DigitalPlayback.h"
#include "cdrom/EngineTransports.h"
#include "cdrom/RawRead.h"
#include "cdrom/ResultMapping.h"
#include "cdrom/ScsiCommands.h"
#include "cdrom/ScsiDevice.h"
#include "cdrom/Toc.h"
#include "cdrom/VendorDrive.h"
#include "platform/PcmStreamer.h"

namespace deck {

struct CdEngine::DriveObjects {
  std::unique_ptr<AspiLibrary> aspi;  // the engine's whole life on the 95/98 family
  Handle handle = kInvalidHandle;
  std::unique_ptr<ScsiDevice> scsi;  // also read directly: the disc, raw audio
  std::unique_ptr<DriveTransport> scsiTransport, vendor, classDevice;
  std::unique_ptr<DigitalTransport> digital;

  DriveTransport* Present(std::uint32_t bit) const {
    switch (bit) {
      case TransportScsi: return scsiTransport.get();
      case TransportVendor: return vendor.get();
      case TransportClass: return classDevice.get();
      case TransportDigital: return digital.get();
      default: return nullptr;
    }
  }
  // The first transport of an operation's order that the drive has.
  DriveTransport* First(EngineOp op) const {
    for (std::uint32_t bit : OrderOf(op))
      if (DriveTransport* t = Present(bit)) return t;
    return nullptr;
  }
  // The same among the drive's own transports.
  DriveTransport* FirstOwn(EngineOp op) const {
    for (std::uint32_t bit : OrderOf(op))
      if (DriveTransport* t = bit == TransportDigital ? nullptr : Present(bit)) return t;
    return nullptr;
  }
  bool IsDigital(const DriveTransport* t) const { return t && t == digital.get(); }
};

namespace {

SystemFamily FamilyOf(const VersionInfo& v) {
  if (v.platformId == win::kPlatformWindows) return SystemFamily::Win9x;
  if (v.platformId == win::kPlatformNt) return SystemFamily::Nt;
  return SystemFamily::Other;
}

constexpr std::size_t kMaxOrderedTracks = 99;

}  // namespace

CdEngine::CdEngine(Uses sys, TitleStore& titles)
    : sys_(sys),
      titles_(titles),
      family_(FamilyOf(sys.process.Version())),
      t_(std::make_unique<DriveObjects>()) {
  if (family_ == SystemFamily::Win9x) t_->aspi = std::make_unique<AspiLibrary>(sys_);
}

CdEngine::~CdEngine() {
  // A drive left playing plays on by itself once the program is gone.
  if (t_->digital) t_->digital->HandOverToDrive();
  CloseDrive();
  t_->aspi.reset();
  streamer_.reset();
}

AspiLibrary* CdEngine::Aspi() const { return t_->aspi.get(); }
Handle CdEngine::OpenDevice(const CdDevice& device) {
  char path[32];
  std::uint32_t access = win::kGenericRead | win::kGenericWrite;
  switch (device.deviceKind()) {
    case KindPhysicalDrive: std::snprintf(path, sizeof path, "\\\\.\\PhysicalDrive%d", device.deviceNumber()); break;
    case KindCdRom: std::snprintf(path, sizeof path, "\\\\.\\CdRom%d", device.deviceNumber()); break;
    case KindDriveLetter:
      // Tried for writing first as well: pass-through, SET CD SPEED and MODE SELECT are
      // refused on a handle opened for reading only.
      if (device.driveLetter > 25) return kInvalidHandle;
      std::snprintf(path, sizeof path, "\\\\.\\%c:", 'A' + device.driveLetter);
      break;
    default: return kInvalidHandle;
  }
  OpenResult h = sys_.files.OpenFile(path, access, win::kFileShareRead, win::kOpenExisting, 0);
  if (!h.ok()) h = sys_.files.OpenFile(path, win::kGenericRead, win::kFileShareRead, win::kOpenExisting, 0);
  return h.handle;
}

std::uint32_t CdEngine::SelectDrive(const CdDevice& device) {
  CloseDrive();
  Lock g(device_);
  std::uint32_t up = 0;
  DriveObjects& t = *t_;

  if (device.transports & TransportScsi) {
    if (family_ == SystemFamily::Nt) {
      t.handle = OpenDevice(device);
      t.scsi = std::make_unique<ScsiDevice>(sys_.devices, t.handle);
    } else if (t.aspi) {
      t.scsi = std::make_unique<ScsiDevice>(
          *t.aspi, AspiAddress{.hostAdapter = device.hostAdapter(), .targetId = device.targetId(), .lun = device.lun()});
      if (!t.scsi->usable()) t.scsi.reset();
    }
    if (t.scsi) {
      t.scsiTransport = MakeScsiTransport(*t.scsi);
      up |= TransportScsi;
    }
  }

  if (family_ == SystemFamily::Win9x && (device.transports & TransportVendor)) {
    // Unloaded again unless the library knows the drive.
    auto vendor = std::make_unique<VendorDrive>(sys_.libraries);
    if (vendor->usable()) {
      vendor->SetDrive(device.driveLetter);
      if (vendor->ChkDrvMscdex() == 1) {
        t.vendor = MakeVendorTransport(std::move(vendor));
        up |= TransportVendor;
      }
    }
  }

  if (family_ == SystemFamily::Nt && (device.transports & TransportClass) && t.handle != kInvalidHandle) {
    t.classDevice = MakeClassTransport(std::make_unique<CdClassDevice>(sys_.devices, t.handle));
    up |= TransportClass;
  }

  transports_ = up;
  opened_ = true;
  readMethod_ = ReadMethodUnprobed;
  MakeDigitalTransport();
  return up;
}

void CdEngine::MakeDigitalTransport() {
  DriveObjects& t = *t_;
  t.digital.reset();
  // The audio is read over SCSI only.
  if (!streamer_ || !t.scsi) return;
  DriveObjects* objects = t_.get();
  t.digital = std::make_unique<DigitalTransport>(
      *this, sys_.timing, *streamer_, device_, [objects](EngineOp op) { return objects->FirstOwn(op); },
      t.classDevice ? kLbaToFrameOffset : 0);
}

void CdEngine::SetDigitalPlayback(bool on) {
  if (on == digital_) return;
  Stop();
  if (t_->digital) t_->digital.reset();  // waits until the streamer has let go of the drive
  streamer_.reset();
  digital_ = on;
  soundTried_ = false;
}

bool CdEngine::OpenSoundDevice() {
  if (!digital_ || soundTried_) return streamer_ != nullptr;
  soundTried_ = true;
  auto streamer = std::make_unique<PcmStreamer>(sys_.sound);
  if (!streamer->HasDevice()) {
    noSoundNotice_ = true;
    return false;
  }
  streamer_ = std::move(streamer);
  Lock g(device_);
  MakeDigitalTransport();
  if (t_->digital && !tracks_.empty()) t_->digital->SetTracks(tracks_);
  return true;
}

bool CdEngine::TakeNoSoundNotice() {
  const bool n = noSoundNotice_;
  noSoundNotice_ = false;
  return n;
}

const DigitalTransport* CdEngine::Digital() const { return t_->digital.get(); }

void CdEngine::CloseDrive() {
  DriveObjects& t = *t_;
  t.digital.reset();  // first: it stops the streamer's reads
  Lock g(device_);
  tracks_.clear();
  t.scsiTransport.reset();
  t.scsi.reset();
  if (t.handle != kInvalidHandle) {
    sys_.files.Close(t.handle);
    t.handle = kInvalidHandle;
  }
  t.vendor.reset();
  t.classDevice.reset();
  transports_ = 0;
}

// --- Dispatched operations ------------------------------------------------------------

namespace {
// The drive's lock for an operation; digital playback takes it itself, only where it goes
// to the drive, so that what it answers alone never waits for a read.
struct DriveLock {
  std::optional<Lock> held;
  DriveLock(Mutex& device, bool digital) {
    if (!digital) held.emplace(device);
  }
};
}  // namespace

int CdEngine::IsUnitReady() {
  Lock g(device_);
  DriveTransport* t = t_->First(EngineOp::UnitReady);
  return t && t->UnitReady().value_or(false) ? 1 : 0;
}

int CdEngine::IsTrayOpen() {
  Lock g(device_);
  DriveTransport* t = t_->First(EngineOp::TrayOpen);
  return !t || t->TrayOpen().value_or(true) ? 1 : 0;
}

CdResult CdEngine::Play(std::uint32_t start, std::uint32_t length) {
  OpenSoundDevice();
  DriveTransport* t = t_->First(EngineOp::Play);
  DriveLock g(device_, t_->IsDigital(t));
  return t ? t->Play(start, length).value_or(CdInvalidRequest) : CdInvalidRequest;
}

CdResult CdEngine::Pause(int mode) {
  DriveTransport* t = t_->First(EngineOp::Pause);
  DriveLock g(device_, t_->IsDigital(t));
  return t ? t->Pause(mode == 1).value_or(CdInvalidRequest) : CdInvalidRequest;
}

CdResult CdEngine::Stop() {
  DriveTransport* t = t_->First(EngineOp::Stop);
  DriveLock g(device_, t_->IsDigital(t));
  return t ? t->Stop().value_or(CdInvalidRequest) : CdInvalidRequest;
}

CdResult CdEngine::Eject() {
  Stop();
  Lock g(device_);
  DriveTransport* t = t_->First(EngineOp::Eject);
  return t ? t->Eject().value_or(CdInvalidRequest) : CdInvalidRequest;
}

CdResult CdEngine::Load() {
  Lock g(device_);
  DriveTransport* t = t_->First(EngineOp::Load);
  return t ? t->Load().value_or(CdInvalidRequest) : CdInvalidRequest;
}

CdResult CdEngine::GetStatus(DriveStatus& status) {
  DriveTransport* t = t_->First(EngineOp::Status);
  DriveLock g(device_, t_->IsDigital(t));
  StatusReading reading;
  Carried code = t ? t->Status(reading) : kNotCarried;
  if (!code) return CdInvalidRequest;  // the record stays as it was
  // Without a report the position stays as it was too; the frame's fields are cleared.
  status.state = reading.state;
  if (reading.state == StateNotReady) {
    status.controlAdr = 0;
    status.track = 0;
  } else {
    status.controlAdr = reading.position.controlAdr;
    status.track = reading.position.track;
    status.relative = reading.position.relative;
    status.absolute = reading.position.absolute;
  }
  return *code;
}

CdResult CdEngine::Seek(std::uint32_t address) {
  CdResult r = CdInvalidRequest;
  {
    DriveTransport* t = t_->First(EngineOp::Seek);
    DriveLock g(device_, t_->IsDigital(t));
    if (t) r = t->Seek(address).value_or(CdInvalidRequest);
  }
  Stop();
  return r;
}

// --- Disc information -----------------------------------------------------------------

namespace {

// Copies a transport's TOC into the track list: positions where the numbers agree take
// the transport's addresses; an empty list is first made from the TOC itself.
void MergeToc(DiscInfo& info, const TableOfContents& toc) {
  if (info.tracks.empty()) {
    int n = 0;
    for (std::size_t i = 0; i < toc.entries.size(); ++i) {
      TrackInfo t;
      t.kind = 1;
      t.number = ++n;
      info.tracks.push_back(std::move(t));
    }
    if (!toc.entries.empty()) info.valid = 1;
  }
  for (std::size_t i = 0; i < info.tracks.size() && i < toc.entries.size(); ++i) {
    const TocEntry& e = toc.entries[i];
    TrackInfo& t = info.tracks[i];
    if (t.number != e.number) continue;
    t.number = e.number;
    t.controlAdr = e.controlAdr;
    t.start = e.start;
    t.length = e.length;
  }
}

}  // namespace

CdResult CdEngine::ReadScsiDiscInfo(DiscInfo& info, int& sessions) {
  ScsiDevice& dev = *t_->scsi;
  ScsiStatus s = ReadSessionCount(dev, sessions);
  if (s != ScsiGood) return MapScsiStatus(s);

  TableOfContents toc;
  s = ReadTableOfContents(dev, toc);
  if (s != ScsiGood) return MapScsiStatus(s);
  for (const TocEntry& e : toc.entries) {
    TrackInfo t;
    t.kind = 1;
    t.number = e.number;
    t.controlAdr = e.controlAdr;
    t.start = e.start;
    t.length = e.length;
    info.tracks.push_back(std::move(t));
  }
  info.endOfDisc = toc.leadOut - 1;
  info.trackCount = static_cast<int>(info.tracks.size());

  // A drive that cannot give CD-TEXT (many refuse the format on a disc without it) still
  // gave a good TOC, so only the TOC decides this step.
  CdTextResult text;
  info.hasCdText = 0;
  if (ReadCdText(dev, text) == ScsiGood) {
    info.cdTextEntries = std::move(text.entries);
    info.cdTextBlocks = static_cast<int>(text.blockMask);
    info.cdTextCharacterCodes = text.characterCodes;
    if (!info.cdTextEntries.empty()) {
      info.ApplyCdTextBlock(0);
      info.hasCdText = 1;
    }
  }
  return CdSuccess;
}

namespace {

// Lengths run to the next track's start, so on an enhanced CD the last audio track would
// take in the 11,400 sectors between the sessions that no drive reads, and could never be
// saved whole: it ends at its session's lead-out instead.
void EndAudioAtSessionLeadOut(DiscInfo& info, int sessions) {
  if (sessions < 2) return;
  for (std::size_t i = 1; i < info.tracks.size(); ++i) {
    TrackInfo& audio = info.tracks[i - 1];
    if (!info.tracks[i].IsDataTrack()) continue;
    if (!audio.IsDataTrack() && audio.length > kSessionGap) audio.length -= kSessionGap;
    return;
  }
}

}  // namespace

CdResult CdEngine::ReadDiscInfo(DiscInfo& info, int lookup) {
  Lock g(device_);
  DriveObjects& t = *t_;
  info.Reset();
  CdResult last = CdInvalidRequest;

  int sessions = 0;
  if (t.scsi) {
    last = ReadScsiDiscInfo(info, sessions);
    if (last != CdSuccess) {
      info.Reset();
      sessions = 0;
    }
  }

  if (DriveTransport* tocTransport = t.First(EngineOp::Toc)) {
    TableOfContents toc;
    last = tocTransport->Toc(toc).value_or(CdInvalidRequest);
    if (last == CdSuccess) {
      info.trackCount = static_cast<int>(toc.entries.size());
      info.endOfDisc = toc.leadOut;  // the lead-out itself (frame number or LBA), not minus one
      MergeToc(info, toc);
      if (tocTransport->TocIsWhole() && info.tracks.size() > toc.entries.size()) info.tracks.resize(toc.entries.size());
    }
  }

  tracks_.clear();
  if (t.digital) t.digital->SetTracks({});
  if (info.tracks.empty()) return last;

  EndAudioAtSessionLeadOut(info, sessions);
  for (const TrackInfo& track : info.tracks)
    tracks_.push_back(TocEntry{static_cast<std::uint8_t>(track.number), track.controlAdr, track.start, track.length});
  if (t.digital) t.digital->SetTracks(tracks_);
  info.valid = 1;
  info.trackCount = static_cast<int>(info.tracks.size());
  info.normalOrder.clear();
  for (std::size_t i = 0; i < info.tracks.size() && i < kMaxOrderedTracks; ++i) {
    if (info.tracks[i].IsPlayable()) info.normalOrder.push_back(static_cast<std::int32_t>(i));
  }
  if (!info.normalOrder.empty()) Shuffle(info);
  if (lookup == 1) LoadTitles(info);
  return last;
}

CdResult CdEngine::LoadTitles(DiscInfo& info) {
  titles_.Load(info);
  return CdSuccess;
}

TitleSaveOutcome CdEngine::SaveTitles(const DiscInfo& info) {
  return titles_.Save(info);
}

void CdEngine::Shuffle(DiscInfo& info) {
  // The C runtime's generator (0..32767), seeded from the millisecond clock, so two
  // shuffles in the same millisecond agree on every platform.
  std::uint32_t state = sys_.timing.TickCount();
  auto draw = [&state] {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  };
  PlayList scratch = info.normalOrder;
  info.randomOrder.clear();
  for (std::size_t i = 0; i < info.normalOrder.size(); ++i) {
    std::size_t n = static_cast<std::size_t>(draw()) % scratch.size();
    info.randomOrder.push_back(scratch[n]);
    scratch.erase(scratch.begin() + static_cast<std::ptrdiff_t>(n));
  }
}

// --- Raw audio ------------------------------------------------------------------------

CdResult CdEngine::ReadAudio(const RawReadRequest& request) {
  Lock g(device_);
  return ReadAudioSectors(t_->scsi.get(), readMethod_, request);
}

void CdEngine::SetReadSpeed(std::uint32_t speed) {
  Lock g(device_);
  SetDriveReadSpeed(t_->scsi.get(), readMethod_, speed);
}

int CdEngine::ReadMethod() const { return readMethod_; }

bool CdEngine::ReportsC2Pointers() {
  Lock g(device_);
  if (!t_->scsi || readMethod_ == ReadMethodVendor || readMethod_ == ReadMethodNone) return false;
  return deck::ReportsC2Pointers(*t_->scsi);
}

const ScsiOutcome* CdEngine::LastScsiOutcome() const { return t_->scsi ? &t_->scsi->last() : nullptr; }

CdResult CdEngine::ReadCdTextPacks(std::vector<std::uint8_t>& reply) {
  Lock g(device_);
  reply.clear();
  if (!t_->scsi) return CdInvalidRequest;
  ScsiDevice& dev = *t_->scsi;
  std::uint8_t header[4] = {};
  ScsiStatus s = ReadTocCdText(dev, header, 4);
  if (s != ScsiGood) return MapScsiStatus(s);
  const std::size_t n = std::size_t{GetBe16(header)} + 2;
  reply.assign(n, 0);
  s = ReadTocCdText(dev, reply.data(), static_cast<std::uint16_t>(n));
  if (s != ScsiGood) {
    reply.clear();
    return MapScsiStatus(s);
  }
  // Only what the drive moved, in whole packs.
  std::size_t got = std::min<std::size_t>(dev.last().transferred, n);
  got = got < 4 ? 0 : 4 + (got - 4) / 18 * 18;
  reply.resize(got);
  return CdSuccess;
}

}  // namespace deck
