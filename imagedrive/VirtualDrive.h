#pragma once
// A CD drive that answers MMC (and the older vendor) command blocks over a DiscImage.
// What a model understands is a row of the model table, not code. Play follows a Clock:
// the head advances in real time from the PLAY start and is computed when asked, so a
// ManualClock makes every position exact.
//
// Thread safety: Execute, the tray calls and ReadAudio may come from different threads
// (UI, reading worker, sound output); one lock serialises them. AudioSink calls other
// than Heard are made after the lock is released, so a sink may call straight back into
// ReadAudio; those that a ReadAudio call gives rise to wait for the next other call, as
// the sink's own reading thread must not be the one that stops it.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imagedrive/DiscImage.h"
#include "imagedrive/ImageEntry.h"
#include "imagedrive/ScsiTarget.h"
#include "platform/Thread.h"

namespace deck::emu {

struct DriveModel {
  std::string_view key;      // name of the row, e.g. "mmc"
  std::uint8_t peripheralType = 5;  // 5 CD-ROM, 7 optical memory
  std::uint8_t ansiVersion = 2;     // 0 or 1: SCSI-1 target, takes the LUN in CDB byte 1
  bool removable = true;
  std::string_view vendor;   // INQUIRY bytes 8..15, space padded
  std::string_view product;  // bytes 16..31
  std::string_view revision; // bytes 32..35
  bool readCd = true;        // READ CD (BEh)
  bool readCdda = false;     // READ CDDA (D8h)
  bool setCdSpeed = true;    // SET CD SPEED (BBh)
  bool speedPage31 = false;  // vendor mode page 31h (speed in byte 10 of the page)
  bool cdText = true;        // READ TOC format 5
  bool page0 = false;        // vendor mode page 0 (asked by the PD/CD test)
  std::uint8_t page0Byte14 = 0;  // byte 14 of the MODE SENSE reply of page 0; bits 2..0 = PD mode
  bool c2Pointers = false;   // READ CD gives C2 error pointers; page 2Ah says so
  // Reads before the first or after the last sector of the disc: false refuses them (LBA
  // out of range), true reads into the lead-in and lead-out, which hold silence.
  bool overread = false;
};

// How far into the lead-in and the lead-out an overreading drive goes.
inline constexpr std::uint32_t kOverreadSectors = 100;

// Rows: "mmc" (READ CD, SET CD SPEED, CD-TEXT), "vendor-cdda" (READ CDDA and page 31h
// only), "no-audio" (reads no audio, sets no speed), "no-speed" (READ CD but neither speed
// command), "scsi1" (ANSI version 1 CD-ROM with READ CDDA), "scsi1-ansi0" (the same with
// ANSI version 0), "mmc-no-c2" (no C2 error pointers), "mmc-overread" (reads into the
// lead-in and lead-out), "plextor-px-716a" (a known model of the offset table), "nec-odx658", "teac-cd-p520e", "pd-1", "pd-2", "pd-2-lf-cd" (PD/CD
// combination in CD mode: page 0 byte 14 bits 2..0 clear), "pd-2-lf-pd" (the same drive
// in PD mode: bits set).
std::span<const DriveModel> DriveModels();
const DriveModel* FindDriveModel(std::string_view key);
const DriveModel& DriveModelOrDie(std::string_view key);  // for tests and fixed set-ups

// What the sound output pulls samples from.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // count * 2352 bytes of 16-bit little-endian stereo; false when the disc is gone or the
  // sectors cannot be read (the sink plays silence then).
  virtual bool ReadAudio(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) = 0;
};

// Optional hook that makes a drive audible. Without one the drive is silent and only the
// clock moves the position.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Play [startLba, endLba); the sink stops on its own at endLba.
  virtual void OnPlay(AudioSource& source, std::uint32_t startLba, std::uint32_t endLba) = 0;
  virtual void OnPause() = 0;
  virtual void OnResume() = 0;
  virtual void OnStop() = 0;
  // The sector being heard of the play [startLba, endLba) the sink was given (endLba once
  // all of it was heard); nothing when the sink sounds none of it (no device, muted,
  // stopped). The drive's position follows it, so that it reports what is heard even when
  // the sound trails the clock on a loaded machine. Called with the drive's lock held: it
  // must neither wait nor call the drive.
  virtual std::optional<std::uint32_t> Heard(std::uint32_t startLba, std::uint32_t endLba) {
    (void)startLba;
    (void)endLba;
    return std::nullopt;
  }
};

enum class FaultKind {
  MediumError,       // CHECK CONDITION, MEDIUM ERROR 03h/11h (unrecovered read error)
  TransportFailure,  // the bus or adapter fails the command
  NoAnswer,          // the drive hangs on the read: the command times out unanswered
  ShortTransfer,     // good status, but only the first half of the sectors is moved
};

// A read touching [firstLba, firstLba + count) fails `times` times, then reads.
struct ReadFault {
  std::uint32_t firstLba = 0;
  std::uint32_t count = 1;
  std::uint32_t times = 1;
  FaultKind kind = FaultKind::MediumError;
};

enum class AudioStatus : std::uint8_t {
  Invalid = 0x00,
  Playing = 0x11,
  Paused = 0x12,
  Completed = 0x13,
  Error = 0x14,
  NoStatus = 0x15,
};

struct VirtualDriveOptions {
  std::uint8_t lun = 0;          // checked against CDB byte 1 on SCSI-1 models
  std::uint32_t spinUpMs = 0;    // NOT READY 04h/01h for this long after a load
};

class VirtualDrive : public ScsiTarget, public AudioSource {
 public:
  VirtualDrive(const DriveModel& model, Clock& clock, VirtualDriveOptions options = {});
  ~VirtualDrive() override;

  TargetReply Execute(const std::uint8_t* cdb, std::size_t cdbLength, std::uint8_t* data,
                      std::uint32_t length, DataDir dir) override;
  bool ReadAudio(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) override;

  const DriveModel& Model() const { return model_; }

  // --- Tray and disc (as a user at the drive would) ---------------------------------
  void OpenTray();   // stops play; the disc stays on the tray
  void CloseTray();  // a disc on the tray becomes the new medium (unit attention)
  // Opens the tray if needed, puts the disc on it and closes it.
  void InsertDisc(std::shared_ptr<const DiscImage> disc);
  // Opens the tray and takes the disc away; the tray stays open.
  void RemoveDisc();
  // The disc was in the drive when the machine started: ready at once, no unit attention.
  void LoadAtPowerOn(std::shared_ptr<const DiscImage> disc);
  bool TrayOpen() const;
  bool HasDisc() const;  // a disc on the tray, open or closed
  bool Ready() const;    // tray closed, disc loaded, spun up
  std::shared_ptr<const DiscImage> Disc() const;
  // Times a medium was loaded since the drive was made (the class driver's change count).
  std::uint32_t MediaChangeCount() const;

  // --- Faults -----------------------------------------------------------------------
  void AddReadFault(const ReadFault& fault);
  void ClearFaults();
  void SetAnswering(bool answering);  // false: every command times out unanswered

  // --- A real drive's imperfections ------------------------------------------------
  // Audio reads come shifted as on a drive whose read offset correction is `samples`.
  void SetReadOffset(std::int32_t samples);
  // Sectors of the disc that read wrong (by disc address, whatever the offset).
  void SetDamage(std::vector<DamageRange> damage);
  // Reads that went to the disc rather than to the drive's cache.
  std::uint32_t MediumReads() const;

  // --- Sound ------------------------------------------------------------------------
  void SetAudioSink(AudioSink* sink);  // null: silent; waits for a call into the old sink

  // --- Observed state, for tests and the machine's status display -----------------------
  AudioStatus PeekAudioStatus() const;  // without consuming a "completed"
  std::uint32_t HeadLba() const;        // current position of the head
  std::uint16_t ReadSpeed() const;      // last SET CD SPEED read speed (FFFFh = fastest)
  std::uint8_t Page31Speed() const;     // byte 10 of page 31h
  std::uint32_t CommandCount() const;   // command blocks executed

 private:
  struct State;
  class Session;
  std::optional<std::uint32_t> HeardLocked(std::uint32_t start, std::uint32_t end);
  const DriveModel& model_;
  Clock& clock_;
  VirtualDriveOptions options_;
  mutable Mutex mutex_;
  std::unique_ptr<State> state_;
  // Held while a sink is being called, so SetAudioSink(nullptr) returns only once no
  // call into the old sink is under way.
  Mutex sinkMutex_;
  // Guards sink_ for Heard, which is asked inside the drive's lock, where sinkMutex_ (held
  // while a sink may wait for its own reads) cannot be taken.
  Mutex heardMutex_;
  AudioSink* sink_ = nullptr;
};

}  // namespace deck::emu
