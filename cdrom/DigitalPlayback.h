#pragma once
// Playing through the sound device instead of the drive's own output, for drives without
// an audio cable to the sound card. A transport beside the drive's own ones for play,
// pause, stop, seek and the position: it reads the audio digitally ahead of the position
// (the raw reads of saving) on the streamer's thread, and reports as the position what the
// device has played. While it streams nothing of it waits on the drive; where it cannot
// stream (the drive reads no audio) it hands each operation to the drive's own transport.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "cdrom/EngineTransports.h"
#include "cdrom/Toc.h"
#include "platform/PcmStreamer.h"
#include "platform/System.h"
#include "platform/Thread.h"

namespace deck {

class CdEngine;

// Reads for the streamer: a block as one request (tried a few times), and when it keeps
// failing while the drive is still there, sector by sector, an unreadable one as silence.
// A drive that is not ready any more (tray opened, drive gone) ends play. Where the drive
// gives C2 error pointers they are read too, and the samples they flag are silence, as the
// drive's own output conceals them: the wrong samples of a scratch are loud noise.
// Reading a block that keeps failing stops once it has taken about a second, the rest of
// it heard as silence: a drive that retries a bad spot by itself before it answers, a
// second or more each read, would otherwise hold the sound up for half a minute there.
class DiscAudioSource : public SectorSource {
 public:
  static constexpr int kTries = 3;
  static constexpr std::uint32_t kPlaySpeed = 706;  // kB/s: 4x, quiet, and still 4 times what play takes
  static constexpr std::uint32_t kBadSpotMs = 1000;  // a block's reading, at most, once it fails

  DiscAudioSource(CdEngine& engine, Timing& timing) : engine_(engine), timing_(timing) {}
  bool ReadSectors(std::uint32_t lba, std::uint32_t count, std::uint8_t* out) override;
  // The next read sets the drive's speed first (a rip in between may have changed it).
  void SetSpeedBeforeNextRead() { speedPending_ = true; }
  // Sectors played as silence because they could not be read.
  std::uint32_t UnreadableSectors() const { return unreadable_; }

 private:
  // Under 64 KB a request with the pointers (2,646 bytes a sector), as without them.
  static constexpr std::uint32_t kC2Sectors = 24;
  CdResult Read(std::uint32_t lba, std::uint32_t count, std::uint8_t* out);
  bool ReadRun(std::uint32_t lba, std::uint32_t count, std::uint8_t* out);
  bool Late();  // the block being read has taken its time

  CdEngine& engine_;
  Timing& timing_;
  std::uint32_t blockStart_ = 0;  // the streamer's thread only, like what follows
  std::atomic<bool> speedPending_{true};
  std::atomic<std::uint32_t> unreadable_{0};
  bool c2_ = false;
  std::vector<std::uint8_t> withC2_;
};

class DigitalTransport : public DriveTransport {
 public:
  using OwnTransport = std::function<DriveTransport*(EngineOp)>;
  // own: the drive's own transport for an operation (null when it has none), called with
  // `device` held; lbaOffset: engine addresses minus LBAs (150 where the TOC came in frame
  // numbers from the class driver).
  DigitalTransport(CdEngine& engine, Timing& timing, PcmStreamer& streamer, Mutex& device, OwnTransport own,
                   std::int32_t lbaOffset);
  ~DigitalTransport() override;

  std::uint32_t Bit() const override { return TransportDigital; }
  Carried Play(std::uint32_t start, std::uint32_t length) override;
  Carried Pause(bool pause) override;
  Carried Stop() override;
  Carried Seek(std::uint32_t address) override;
  Carried Status(StatusReading& out) override;

  // The disc's tracks in engine addresses, as the last disc reading found them.
  void SetTracks(std::vector<TocEntry> tracks) { tracks_ = std::move(tracks); }
  bool Streaming() const { return active_; }
  // Leaving the program while playing: the drive plays on by itself from where play is.
  void HandOverToDrive();
  const DiscAudioSource& source() const { return source_; }

 private:
  DriveTransport* Own(EngineOp op) { return own_(op); }
  // Where streaming from lba has to end: before a data track, and at the end of the last
  // audio track before one (the gap to a second session reads as nothing).
  std::uint32_t AudioEnd(std::uint32_t lba, std::uint32_t end) const;
  // A play that starts the next track just where the one playing reaches it: the samples
  // go on as they are, without a gap.
  bool Continues(std::uint32_t lba, std::uint32_t end);
  const TocEntry* TrackAt(std::int32_t address) const;
  bool CanStream(std::uint32_t lba);
  // Where a stop now lets play end: the end of the track heard when that is only a few
  // frames away.
  std::optional<std::uint32_t> FinishingEnd();
  // Silences the stream at once.
  void Halt();

  CdEngine& engine_;
  PcmStreamer& streamer_;
  Mutex& device_;
  OwnTransport own_;
  std::int32_t offset_;
  DiscAudioSource source_;
  std::vector<TocEntry> tracks_;
  bool active_ = false;  // a play of ours is under way (playing, paused or just ended)
  bool finishing_ = false;  // stopped, and the end of its track still playing out
};

}  // namespace deck
