#include "cdrom/EngineTransports.h"

#include "cdrom/CdClassDevice.h"
#include "cdrom/ResultMapping.h"
#include "cdrom/ScsiCommands.h"
#include "cdrom/ScsiDevice.h"
#include "cdrom/VendorDrive.h"

namespace deck {

namespace {

constexpr int kUnitReadyTries = 3;

std::uint8_t SwapNibbles(std::uint8_t b) { return static_cast<std::uint8_t>((b << 4) | (b >> 4)); }

// The audio status byte of a Q report. The class driver knows the stopped and ended
// values and leaves anything else not ready; over SCSI anything but play and pause is stopped.
std::int32_t ClassDriverState(std::uint8_t audioStatus) {
  switch (audioStatus) {
    case kAudioStatusPlaying: return StatePlaying;
    case kAudioStatusPaused: return StatePaused;
    case kAudioStatusNone:
    case kAudioStatusCompleted:
    case kAudioStatusError:
    case kAudioStatusNoCurrent: return StateStopped;
    default: return StateNotReady;
  }
}
std::int32_t ScsiState(std::uint8_t audioStatus) {
  return audioStatus == kAudioStatusPlaying ? StatePlaying : audioStatus == kAudioStatusPaused ? StatePaused : StateStopped;
}

class ClassTransport : public DriveTransport {
 public:
  explicit ClassTransport(std::unique_ptr<CdClassDevice> d) : d_(std::move(d)) {}
  std::uint32_t Bit() const override { return TransportClass; }

  std::optional<bool> UnitReady() override { return d_->CheckVerify() == 0; }
  Carried Play(std::uint32_t start, std::uint32_t length) override {
    // The class driver's end address is inclusive.
    return MapClassDriverError(d_->PlayAudioMsf(Msf::FromFrames(start), Msf::FromFrames(start + length - 1)));
  }
  Carried Pause(bool pause) override { return MapClassDriverError(pause ? d_->PauseAudio() : d_->ResumeAudio()); }
  Carried Stop() override { return MapClassDriverError(d_->StopAudio()); }
  Carried Eject() override { return MapClassDriverError(d_->EjectMedia()); }
  Carried Load() override { return MapClassDriverError(d_->LoadMedia()); }
  Carried Seek(std::uint32_t address) override {
    return MapClassDriverError(d_->SeekAudioMsf(Msf::FromFrames(address)));
  }
  Carried Status(StatusReading& out) override {
    std::uint32_t error = d_->ReadCurrentPosition(out.position);
    out.state = error == 0 ? ClassDriverState(out.position.audioStatus) : StateNotReady;
    return MapClassDriverError(error);
  }
  Carried Toc(TableOfContents& toc) override { return MapClassDriverError(d_->ReadToc(toc)); }

 private:
  std::unique_ptr<CdClassDevice> d_;
};

class VendorTransport : public DriveTransport {
 public:
  explicit VendorTransport(std::unique_ptr<VendorDrive> d) : d_(std::move(d)) {}
  std::uint32_t Bit() const override { return TransportVendor; }

  // The status call's own result is not looked at: only its bits.
  std::optional<bool> UnitReady() override { return (DeviceStatus() & kVendorNoDisc) == 0; }
  std::optional<bool> TrayOpen() override { return (DeviceStatus() & kVendorDoorOpen) != 0; }
  Carried Play(std::uint32_t start, std::uint32_t length) override { return MapVendorCode(d_->AudioPlay(start, length)); }
  // The library's names are the wrong way round: its stop pauses, its pause resumes.
  Carried Pause(bool pause) override { return MapVendorCode(pause ? d_->AudioStop() : d_->AudioPause()); }
  Carried Stop() override {
    d_->AudioStop();  // a playing disc only pauses on the first call
    return MapVendorCode(d_->AudioStop());
  }
  Carried Eject() override { return MapVendorCode(d_->DoorOpen()); }
  Carried Load() override { return MapVendorCode(d_->DoorClose()); }
  Carried Seek(std::uint32_t address) override { return MapVendorCode(d_->HeadSeek(address)); }
  Carried Status(StatusReading& out) override {
    std::array<std::uint8_t, 10> music{};
    CdResult code = MapVendorCode(d_->GetMusicInfo(music));
    // Busy means busy playing audio.
    out.state = code == CdBusy ? StatePlaying : code == CdSuccess ? StateStopped : StateNotReady;
    if (VendorMusicPaused(music)) out.state = StatePaused;
    if (out.state == StateNotReady) return code;
    std::array<std::uint8_t, 10> q{};
    CdResult qCode = MapVendorCode(d_->GetQchInfo(q));
    out.position = ParseVendorQ(q);
    return qCode;
  }
  Carried Toc(TableOfContents& toc) override {
    int level = VendorLevel(ReadVendorToc(*d_, toc));
    if (!VendorAnswered(level)) return MapVendorLevel(level);
    for (TocEntry& e : toc.entries) e.controlAdr = SwapNibbles(e.controlAdr);  // delivered control first
    return CdSuccess;
  }
  bool TocIsWhole() const override { return true; }

 private:
  std::uint32_t DeviceStatus() {
    std::uint32_t status = 0;
    d_->GetDevStatus(status);
    return status;
  }
  std::unique_ptr<VendorDrive> d_;
};

class ScsiTransport : public DriveTransport {
 public:
  explicit ScsiTransport(ScsiDevice& d) : d_(d) {}
  std::uint32_t Bit() const override { return TransportScsi; }

  std::optional<bool> UnitReady() override { return UnitReadyWithRetries(d_, kUnitReadyTries) == ScsiGood; }
  Carried Play(std::uint32_t start, std::uint32_t length) override { return MapScsiStatus(PlayAudio12(d_, start, length)); }
  Carried Pause(bool pause) override { return MapScsiStatus(PauseResume(d_, !pause)); }
  Carried Stop() override { return MapScsiStatus(StartStopUnit(d_, StartStop::Stop)); }
  Carried Eject() override { return MapScsiStatus(StartStopUnit(d_, StartStop::Eject)); }
  Carried Load() override { return MapScsiStatus(StartStopUnit(d_, StartStop::Load)); }
  Carried Seek(std::uint32_t address) override { return MapScsiStatus(Seek10(d_, address)); }
  Carried Status(StatusReading& out) override {
    CdResult code = MapScsiStatus(ReadCurrentPosition(d_, out.position));
    out.state = code == CdSuccess ? ScsiState(out.position.audioStatus) : StateNotReady;
    return code;
  }

 private:
  ScsiDevice& d_;
};

}  // namespace

std::unique_ptr<DriveTransport> MakeClassTransport(std::unique_ptr<CdClassDevice> device) {
  return std::make_unique<ClassTransport>(std::move(device));
}
std::unique_ptr<DriveTransport> MakeVendorTransport(std::unique_ptr<VendorDrive> drive) {
  return std::make_unique<VendorTransport>(std::move(drive));
}
std::unique_ptr<DriveTransport> MakeScsiTransport(ScsiDevice& device) { return std::make_unique<ScsiTransport>(device); }

}  // namespace deck
