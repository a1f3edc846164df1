#pragma once
// Reading a track as the best rippers do, beside the worker's own plain reads: shifted by
// the drive's read offset correction (with silence where the drive has no sector to give),
// and, when secure, with every block checked (the drive's C2 error pointers, or two reads
// compared) and a suspect sector read again, the drive's cache defeated between tries,
// until a read is clean or two reads agree.

#include <cstdint>
#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "cdrom/CdEngine.h"
#include "discinfo/DiscInfo.h"

namespace deck {

struct ReadPlan {
  // Samples: the drive is read this many samples later than the disc's own positions
  // (the AccurateRip list's "correction"; negative reads earlier).
  std::int32_t offset = 0;
  bool overread = false;  // ask for sectors before the disc's first and after its last
  bool secure = false;
  bool c2 = false;        // secure with C2 error pointers; else every block is read twice
  std::uint32_t maxRereads = 16;
  // The LBAs the drive holds audio at; reads outside are silence unless overread.
  std::int64_t readableFirst = 0, readableEnd = 0;
  bool Plain() const { return offset == 0 && !secure; }
};

// What a planned read saw besides the samples.
class ReadPlanObserver {
 public:
  virtual ~ReadPlanObserver() = default;
  // A sector of the output (its LBA on the disc, offset corrected) holding samples that
  // read wrong, once each: repaired when a later read was clean or agreed. A drive sector
  // with wrong samples across an output sector's edge gives both output sectors.
  virtual void OnSuspect(std::int64_t lba, bool repaired, std::uint32_t reads) = 0;
  // Samples of the output given as silence: the drive had no sector to read there.
  virtual void OnEdgeSilence(std::uint32_t samples) = 0;
};

// The plan for a disc: its readable range from its audio tracks, and for secure reading
// the C2 pointers where the drive says it has them. Call after the first SetReadSpeed, so
// the drive's read method is known.
ReadPlan PlanForDisc(std::int32_t offset, bool secure, bool overread, CdEngine& engine, const DiscInfo& disc);

// What the settings key may ask of the saving dialog (set by hand; the player does not
// write them): the read offset correction, else the drive's known one, and secure
// reading. Without them the dialog reads as it always has.
struct RipReadSettings {
  bool haveOffset = false;
  std::int32_t offset = 0;
  bool secure = false;
};
// The drive's own correction when the settings give none; inquiry: the drive's INQUIRY data.
std::int32_t OffsetFor(const RipReadSettings& settings, const std::uint8_t* inquiry);

// Corrections beyond a hundred sectors either way are no drive's: a typing mistake.
inline constexpr std::int32_t kMaxReadOffset = 100 * 588;
enum class OffsetText { Empty, Number, Invalid };
// A correction as a user types it, in code page 932: "+667", "-1164", "30", with
// full-width digits and signs too, spaces around it passed over. Number sets value.
OffsetText ParseOffsetText(std::string_view text, std::int32_t& value);

enum class PlannedRead { Done, Unsupported, Failed, Cancelled, Stopped };

class CorrectedReader {
 public:
  CorrectedReader(CdEngine& engine, const ReadPlan& plan, ReadPlanObserver* observer);
  // Gets the next run of output sectors; false stops the read (Stopped).
  using Emit = std::function<bool(std::uint32_t lba, std::uint32_t sectors, const std::uint8_t* data)>;
  // Called before each drive read; true stops the read (Cancelled).
  using Cancelled = std::function<bool()>;
  // The disc's sectors [lba, lba + count) in runs of up to 13.
  PlannedRead Read(std::uint32_t lba, std::uint32_t count, const Emit& emit, const Cancelled& cancelled);
  std::uint32_t driveReads() const { return driveReads_; }

  // Samples [first, end) of a drive sector that read wrong; empty until one is added.
  struct Span {
    std::uint32_t first = 588, end = 0;
    void Add(std::uint32_t from, std::uint32_t to) { first = std::min(first, from), end = std::max(end, to); }
  };

 private:
  CdResult ReadRaw(std::int64_t lba, std::uint32_t n, std::uint8_t* out, std::uint8_t c2);
  CdResult ReadTries(std::int64_t lba, std::uint32_t n, std::uint8_t* out, std::uint8_t c2);
  PlannedRead ReadRuns(std::uint32_t lba, std::uint32_t count, const Emit& emit, const Cancelled& cancelled);
  PlannedRead ReadDrive(std::int64_t lba, std::uint32_t n, std::uint8_t* out);
  PlannedRead ReadChecked(std::int64_t lba, std::uint32_t n, std::uint8_t* out);
  void Resolve(std::int64_t lba, std::uint8_t* sector, const std::uint8_t* secondRead, Span wrong);
  void Suspect(std::int64_t driveLba, Span wrong, bool repaired, std::uint32_t reads);
  void FlushSuspect();
  void DefeatCache(std::int64_t near);

  CdEngine& engine_;
  ReadPlan plan_;
  ReadPlanObserver* observer_;
  std::vector<std::uint8_t> raw_, second_, one_;
  std::uint32_t driveReads_ = 0;
  std::int64_t windowFirst_ = 0, windowEnd_ = 0;  // drive samples the output takes
  // The output sector last found suspect, held until the next drive sector can no longer
  // add to it, so an output sector across two suspect drive sectors is told once.
  struct Pending {
    std::int64_t lba = 0;
    bool repaired = true;
    std::uint32_t reads = 0;
  };
  std::optional<Pending> pending_;
};

}  // namespace deck
