#include "cdrom/CdEngine.h"

#include <array>
#include <cstdio>
#include <string>

#include "cdrom/AspiLibrary.h"
#include "cdrom/CdClassDevice.h"
#include "cdrom/RawRead.h"
#include "cdrom/ResultMapping.h"
#include "cdrom/ScsiCommands.h"
#include "cdrom/ScsiDevice.h"
#include "cdrom/Toc.h"
#include "cdrom/VendorDrive.h"
#include "discinfo/DiscDatabase.h"

namespace deck {

struct CdEngine::DriveObjects {
  std::unique_ptr<AspiLibrary> aspi;  // the engine's whole life on the 95/98 family
  Handle handle = kInvalidHandle;
  std::unique_ptr<ScsiDevice> scsi;
  std::unique_ptr<VendorDrive> vendor;
  std::unique_ptr<CdClassDevice> classDevice;
};

namespace {

SystemFamily FamilyOf(const VersionInfo& v) {
  if (v.platformId == win::kPlatformWindows) return SystemFamily::Win9x;
  if (v.platformId == win::kPlatformNt) return SystemFamily::Nt;
  return SystemFamily::Other;
}

constexpr int kUnitReadyTries = 3;
constexpr std::size_t kMaxOrderedTracks = 99;

std::uint8_t SwapNibbles(std::uint8_t b) { return static_cast<std::uint8_t>((b << 4) | (b >> 4)); }

}  // namespace

CdEngine::CdEngine(System& sys)
    : sys_(sys), family_(FamilyOf(sys.Version())), t_(std::make_unique<DriveObjects>()) {
  if (family_ == SystemFamily::Win9x) t_->aspi = std::make_unique<AspiLibrary>(sys_);
}

CdEngine::~CdEngine() {
  CloseDrive();
  t_->aspi.reset();
}

AspiLibrary* CdEngine::Aspi() const { return t_->aspi.get(); }
int CdEngine::ReadMethod() const { return readMethod_; }

Handle CdEngine::OpenDevice(const CdDevice& device) {
  char path[32];
  std::uint32_t access = win::kGenericRead | win::kGenericWrite;
  switch (device.deviceKind()) {
    case 1: std::snprintf(path, sizeof path, "\\\\.\\PhysicalDrive%d", device.deviceNumber()); break;
    case 2: std::snprintf(path, sizeof path, "\\\\.\\CdRom%d", device.deviceNumber()); break;
    case 3:
      // Tried for writing first as well: pass-through, SET CD SPEED and MODE SELECT are
      // refused on a handle opened for reading only.
      if (device.driveLetter > 25) return kInvalidHandle;
      std::snprintf(path, sizeof path, "\\\\.\\%c:", 'A' + device.driveLetter);
      break;
    default: return kInvalidHandle;
  }
  OpenResult h = sys_.OpenFile(path, access, win::kFileShareRead, win::kOpenExisting, 0);
  if (!h.ok()) h = sys_.OpenFile(path, win::kGenericRead, win::kFileShareRead, win::kOpenExisting, 0);
  return h.handle;
}

std::uint32_t CdEngine::SelectDrive(const CdDevice& device) {
  CloseDrive();
  std::uint32_t up = 0;
  DriveObjects& t = *t_;

  if (device.transports & TransportScsi) {
    if (family_ == SystemFamily::Nt) {
      t.handle = OpenDevice(device);
      t.scsi = std::make_unique<ScsiDevice>(sys_, t.handle);
      up |= TransportScsi;
    } else if (t.aspi) {
      t.scsi = std::make_unique<ScsiDevice>(
          *t.aspi, AspiAddress{.hostAdapter = device.hostAdapter(), .targetId = device.targetId(), .lun = device.lun()});
      if (t.scsi->usable()) {
        up |= TransportScsi;
      } else {
        t.scsi.reset();
      }
    }
  }

  if (family_ == SystemFamily::Win9x && (device.transports & TransportVendor)) {
    t.vendor = std::make_unique<VendorDrive>(sys_);
    if (t.vendor->usable()) {
      t.vendor->SetDrive(device.driveLetter);
      if (t.vendor->ChkDrvMscdex() == 1) up |= TransportVendor;
    }
    if (!(up & TransportVendor)) t.vendor.reset();
  }

  if (family_ == SystemFamily::Nt && (device.transports & TransportClass) && t.handle != kInvalidHandle) {
    t.classDevice = std::make_unique<CdClassDevice>(sys_, t.handle);
    up |= TransportClass;
  }

  transports_ = up;
  opened_ = true;
  readMethod_ = ReadMethodUnprobed;
  return up;
}

void CdEngine::CloseDrive() {
  DriveObjects& t = *t_;
  t.scsi.reset();
  if (t.handle != kInvalidHandle) {
    sys_.Close(t.handle);
    t.handle = kInvalidHandle;
  }
  t.vendor.reset();
  t.classDevice.reset();
  transports_ = 0;
}

// --- Dispatched operations ------------------------------------------------------------

int CdEngine::IsUnitReady() {
  DriveObjects& t = *t_;
  if (t.classDevice) return t.classDevice->CheckVerify() == 0 ? 1 : 0;
  if (t.scsi) return UnitReadyWithRetries(*t.scsi, kUnitReadyTries) == ScsiGood ? 1 : 0;
  if (t.vendor) {
    std::uint32_t status = 0;
    t.vendor->GetDevStatus(status);
    return (status & kVendorNoDisc) ? 0 : 1;
  }
  return 0;
}

int CdEngine::IsTrayOpen() {
  DriveObjects& t = *t_;
  if (t.classDevice) return t.classDevice->CheckVerify() == 0 ? 0 : 1;
  if (t.vendor) {
    std::uint32_t status = 0;
    t.vendor->GetDevStatus(status);
    return (status & kVendorDoorOpen) ? 1 : 0;
  }
  if (t.scsi) return UnitReadyWithRetries(*t.scsi, kUnitReadyTries) == ScsiGood ? 0 : 1;
  return 1;
}

CdResult CdEngine::Play(std::uint32_t start, std::uint32_t length) {
  DriveObjects& t = *t_;
  if (t.classDevice) {
    // The class driver's end address is inclusive.
    return MapClassDriverError(
        t.classDevice->PlayAudioMsf(Msf::FromFrames(start), Msf::FromFrames(start + length - 1)));
  }
  if (t.vendor) return MapVendorCode(t.vendor->AudioPlay(start, length));
  if (t.scsi) return MapScsiStatus(PlayAudio12(*t.scsi, start, length));
  return CdInvalidRequest;
}

CdResult CdEngine::Pause(int mode) {
  DriveObjects& t = *t_;
  bool pause = mode == 1;
  if (t.classDevice) {
    return MapClassDriverError(pause ? t.classDevice->PauseAudio() : t.classDevice->ResumeAudio());
  }
  // The library's names are the wrong way round: its stop pauses, its pause resumes.
  if (t.vendor) return MapVendorCode(pause ? t.vendor->AudioStop() : t.vendor->AudioPause());
  if (t.scsi) return MapScsiStatus(PauseResume(*t.scsi, !pause));
  return CdInvalidRequest;
}

CdResult CdEngine::Stop() {
  DriveObjects& t = *t_;
  if (t.classDevice) return MapClassDriverError(t.classDevice->StopAudio());
  if (t.vendor) {
    t.vendor->AudioStop();  // a playing disc only pauses on the first call
    return MapVendorCode(t.vendor->AudioStop());
  }
  if (t.scsi) return MapScsiStatus(StartStopUnit(*t.scsi, StartStop::Stop));
  return CdInvalidRequest;
}

CdResult CdEngine::Eject() {
  Stop();
  DriveObjects& t = *t_;
  if (t.classDevice) return MapClassDriverError(t.classDevice->EjectMedia());
  if (t.scsi) return MapScsiStatus(StartStopUnit(*t.scsi, StartStop::Eject));
  if (t.vendor) return MapVendorCode(t.vendor->DoorOpen());
  return CdInvalidRequest;
}

CdResult CdEngine::Load() {
  DriveObjects& t = *t_;
  if (t.classDevice) return MapClassDriverError(t.classDevice->LoadMedia());
  if (t.scsi) return MapScsiStatus(StartStopUnit(*t.scsi, StartStop::Load));
  if (t.vendor) return MapVendorCode(t.vendor->DoorClose());
  return CdInvalidRequest;
}

CdResult CdEngine::GetStatus(DriveStatus& status) {
  DriveObjects& t = *t_;
  if (t.classDevice) {
    SubChannelPosition q;
    std::uint32_t error = t.classDevice->ReadCurrentPosition(q);
    int state = StateNotReady;
    if (error == 0) {
      switch (q.audioStatus) {
        case 0x11: state = StatePlaying; break;
        case 0x12: state = StatePaused; break;
        case 0x00: case 0x13: case 0x14: case 0x15: state = StateStopped; break;
        default: break;
      }
    }
    status.state = state;
    if (state == StateNotReady) {
      status.controlAdr = 0;
      status.track = 0;
    } else {
      status.controlAdr = q.controlAdr;
      status.track = q.track;
      status.relative = q.relative;
      status.absolute = q.absolute;
    }
    return MapClassDriverError(error);
  }
  if (t.vendor) {
    std::array<std::uint8_t, 10> music{};
    CdResult code = MapVendorCode(t.vendor->GetMusicInfo(music));
    int state = code == CdBusy ? StatePlaying : code == CdSuccess ? StateStopped : StateNotReady;
    if (VendorMusicPaused(music)) state = StatePaused;
    status.state = state;
    if (state == StateNotReady) {
      status.controlAdr = 0;
      status.track = 0;
      return code;
    }
    std::array<std::uint8_t, 10> q{};
    CdResult qCode = MapVendorCode(t.vendor->GetQchInfo(q));
    SubChannelPosition p = ParseVendorQ(q);
    status.controlAdr = p.controlAdr;
    status.track = p.track;
    status.relative = p.relative;
    status.absolute = p.absolute;
    return qCode;
  }
  if (t.scsi) {
    SubChannelPosition p;
    CdResult code = MapScsiStatus(ReadCurrentPosition(*t.scsi, p));
    if (code != CdSuccess) {
      status.controlAdr = 0;
      status.track = 0;
      status.state = StateNotReady;
      return code;
    }
    status.controlAdr = p.controlAdr;
    status.track = p.track;
    status.absolute = p.absolute;
    status.relative = p.relative;
    status.state = p.audioStatus == 0x11 ? StatePlaying : p.audioStatus == 0x12 ? StatePaused : StateStopped;
    return CdSuccess;
  }
  return CdInvalidRequest;
}

CdResult CdEngine::Seek(std::uint32_t address) {
  DriveObjects& t = *t_;
  CdResult r = CdInvalidRequest;
  if (t.classDevice) {
    r = MapClassDriverError(t.classDevice->SeekAudioMsf(Msf::FromFrames(address)));
  } else if (t.vendor) {
    r = MapVendorCode(t.vendor->HeadSeek(address));
  } else if (t.scsi) {
    r = MapScsiStatus(Seek10(*t.scsi, address));
  }
  Stop();
  return r;
}

// --- Disc information -----------------------------------------------------------------

namespace {

// Copies a transport's TOC into the track list: positions where the numbers agree take
// the transport's addresses; an empty list is first made from the TOC itself.
void MergeToc(DiscInfo& info, const TableOfContents& toc, bool swapNibbles) {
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
    t.controlAdr = swapNibbles ? SwapNibbles(e.controlAdr) : e.controlAdr;
    t.start = e.start;
    t.length = e.length;
  }
}

}  // namespace

CdResult CdEngine::ReadScsiDiscInfo(DiscInfo& info) {
  ScsiDevice& dev = *t_->scsi;
  int sessions = 0;
  ScsiStatus s = ReadSessionCount(dev, sessions);
  if (s != ScsiGood) return MapScsiStatus(s);
  info.valid = sessions;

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

// Between an audio session and the data session of an enhanced CD lie the audio session's
// lead-out, the data session's lead-in and the data track's pregap.
constexpr std::int32_t kSessionGap = 6750 + 4500 + 150;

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
  DriveObjects& t = *t_;
  info.Reset();
  CdResult last = CdInvalidRequest;

  int sessions = 0;
  if (t.scsi) {
    last = ReadScsiDiscInfo(info);
    if (last != CdSuccess) info.Reset();
    sessions = info.valid;
  }

  if (t.classDevice) {
    TableOfContents toc;
    std::uint32_t error = t.classDevice->ReadToc(toc);
    last = MapClassDriverError(error);
    if (error == 0) {
      info.trackCount = static_cast<int>(toc.entries.size());
      info.endOfDisc = toc.leadOut;  // the class driver's lead-out frame itself
      MergeToc(info, toc, false);
    }
  } else if (t.vendor) {
    TableOfContents toc;
    std::uint16_t word = ReadVendorToc(*t.vendor, toc);
    int level = VendorLevel(word);
    last = VendorAnswered(level) ? CdSuccess : MapVendorLevel(level);
    if (VendorAnswered(level)) {
      info.trackCount = static_cast<int>(toc.entries.size());
      info.endOfDisc = toc.leadOut;
      MergeToc(info, toc, true);
      if (info.tracks.size() > toc.entries.size()) info.tracks.resize(toc.entries.size());
    }
  }

  if (info.tracks.empty()) return last;

  EndAudioAtSessionLeadOut(info, sessions);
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
  DiscDatabase db(sys_);
  db.Load(info);
  return CdSuccess;
}

CdResult CdEngine::SaveTitles(const DiscInfo& info) {
  DiscDatabase db(sys_);
  return db.Save(info) == 1 ? CdSuccess : CdFailed;
}

void CdEngine::Shuffle(DiscInfo& info) {
  // The C runtime's generator (0..32767), seeded from the millisecond clock, so two
  // shuffles in the same millisecond agree on every platform.
  std::uint32_t state = sys_.TickCount();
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
  return ReadAudioSectors(t_->scsi.get(), readMethod_, request);
}

void CdEngine::SetReadSpeed(std::uint32_t speed) { SetDriveReadSpeed(t_->scsi.get(), readMethod_, speed); }

const ScsiOutcome* CdEngine::LastScsiOutcome() const { return t_->scsi ? &t_->scsi->last() : nullptr; }

}  // namespace deck
