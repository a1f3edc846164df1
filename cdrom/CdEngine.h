#pragma once
// The one object through which the player and the WAV export reach a CD drive. Each
// operation picks the first transport of its own order that is present for the selected
// drive; with none it returns CdInvalidRequest without touching the drive.
// The drive is held by one lock: besides the user-interface thread the rip worker and,
// with digital playback, the streamer read from it. What digital playback answers itself
// (the position, pause, play) never waits for it.

#include <cstdint>
#include <memory>
#include <vector>

#include "cdrom/CdTypes.h"
#include "cdrom/Toc.h"
#include "discinfo/DiscInfo.h"
#include "discinfo/TitleStore.h"
#include "platform/Roles.h"
#include "platform/Thread.h"

namespace deck {

class AspiLibrary;
class DigitalTransport;
class PcmStreamer;
struct ScsiOutcome;

class CdEngine {
 public:
  // Disc titles are loaded from and saved to the given store, which must outlive the engine.
  using Uses = Roles<Files, Devices, Process, Timing, Events, Libraries, SoundOutput>;
  CdEngine(Uses sys, TitleStore& titles);
  ~CdEngine();
  CdEngine(const CdEngine&) = delete;
  CdEngine& operator=(const CdEngine&) = delete;

  SystemFamily Family() const { return family_; }

  std::uint32_t SelectDrive(const CdDevice& device);
  void CloseDrive();
  bool IsOpen() const { return opened_; }
  std::uint32_t Transports() const { return transports_; }
  // The ASPI library of the 95/98 family (null elsewhere); drive discovery may share it.
  AspiLibrary* Aspi() const;
  // ReadMethod of the selected drive: 1 until the first raw read or speed command.
  int ReadMethod() const;

  // Playing through the sound device (digital playback) instead of the drive's own output.
  // A change stops what plays. The device is opened when first needed (the first play),
  // not when it is turned on: opening it takes tens of milliseconds on some systems, which
  // a program that turns it on at its start need not wait for there.
  void SetDigitalPlayback(bool on);
  // Opens the sound device now if digital playback is on and it was not tried since; false
  // when the machine has none, and the drive plays by itself.
  bool OpenSoundDevice();
  // Digital playback is on and its sound device open.
  bool DigitalPlayback() const { return streamer_ != nullptr; }
  // True once after the sound device was tried for digital playback and there was none.
  bool TakeNoSoundNotice();
  // The digital transport of the selected drive; null when the drive plays by itself.
  const DigitalTransport* Digital() const;
  // The sound streaming of digital playback, null while it is off.
  PcmStreamer* Streamer() const { return streamer_.get(); }

  int IsUnitReady();
  int IsTrayOpen();
  CdResult Play(std::uint32_t start, std::uint32_t length);
  CdResult Pause(int mode);
  CdResult Stop();
  CdResult Eject();
  CdResult Load();
  CdResult GetStatus(DriveStatus& status);
  CdResult Seek(std::uint32_t address);

  CdResult ReadDiscInfo(DiscInfo& info, int lookup);
  // Through the title store. Loading has no failure of its own (a disc without a record
  // gets empty titles); a failed save says why, for the user to be told.
  CdResult LoadTitles(DiscInfo& info);
  TitleSaveOutcome SaveTitles(const DiscInfo& info);
  void Shuffle(DiscInfo& info);

  // Over SCSI only; the first of the two on a newly selected drive decides the read method.
  // Addresses are LBAs on every family.
  CdResult ReadAudio(const RawReadRequest& request);
  void SetReadSpeed(std::uint32_t speed);  // 0xFFFF fastest, 0 slowest
  // The drive reads with C2 error pointers (page 2Ah says so and it reads by READ CD).
  bool ReportsC2Pointers();
  // What the last SCSI command to the selected drive left (its sense data among it), for
  // saying why a read failed; null without a SCSI transport.
  const ScsiOutcome* LastScsiOutcome() const;
  // The disc's CD-TEXT as the drive gives it: the READ TOC reply of format 5, its 4-byte
  // header and the 18-byte packs, for copying a disc whole. Over SCSI only.
  CdResult ReadCdTextPacks(std::vector<std::uint8_t>& reply);

 private:
  struct DriveObjects;  // the ASPI library and the transport objects of the selected drive
  Handle OpenDevice(const CdDevice& device);
  void MakeDigitalTransport();
  // The tracks and CD-TEXT over SCSI, and the number of sessions on the disc.
  CdResult ReadScsiDiscInfo(DiscInfo& info, int& sessions);

  Uses sys_;
  TitleStore& titles_;
  SystemFamily family_ = SystemFamily::Other;
  bool opened_ = false;
  std::uint32_t transports_ = 0;
  int readMethod_ = 1;
  Mutex device_;
  bool digital_ = false;      // digital playback is on
  bool soundTried_ = false;   // and its device was opened or found missing
  std::unique_ptr<PcmStreamer> streamer_;
  bool noSoundNotice_ = false;
  std::vector<TocEntry> tracks_;  // the last disc reading's tracks, for digital playback
  std::unique_ptr<DriveObjects> t_;
};

}  // namespace deck
