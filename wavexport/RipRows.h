#pragma once
// The rows of the track saving dialog and the texts, totals and control states it shows,
// kept apart from the window so the arithmetic and the state table are plain data.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "discinfo/DiscInfo.h"
#include "wavexport/WavNaming.h"

namespace deck::wav {

// "m:ss" of a length in frames (frames dropped).
std::string LengthText(std::int32_t frames);
// Size of a track in KB, rounded up, in unsigned 32-bit arithmetic.
std::uint32_t SizeKb(std::uint32_t sectors);
std::string SizeText(std::uint32_t sectors);
// The total line: "m：ss  (n KB)" with a full-width colon.
std::string TotalText(std::uint32_t sectors);
// Column 0: the typed or stored title, else the CD-TEXT title, else the numbered name
// made from nameFormat (string 161, "%2d" of the track number).
std::u16string RowTitle(const TrackInfo& t, const std::string& nameFormat);

// The 32-bit value each list row carries: bits 0-7 the track index, bit 8 the check mark.
inline constexpr std::uint32_t ItemValue(int trackIndex, bool checked) {
  return (static_cast<std::uint32_t>(trackIndex) & 0xFF) | (checked ? 0x100u : 0u);
}
inline constexpr int ItemTrack(std::uint32_t value) { return static_cast<int>(value & 0xFF); }
inline constexpr bool ItemChecked(std::uint32_t value) { return (value & 0x100) != 0; }

enum class CheckOp { Toggle, Check, Uncheck };

class RipRows {
 public:
  // One row per entry of normalOrder whose track exists.
  void Fill(const DiscInfo& disc);
  // The job list is built on the rows themselves; it writes the paths it chooses into them.
  std::vector<RipRow>& rows() { return rows_; }
  const std::vector<RipRow>& rows() const { return rows_; }
  std::uint32_t totalSectors() const { return totalSectors_; }
  // Changes one row's mark; true when it changed (the total then moved with it).
  bool SetCheck(std::size_t row, CheckOp op);
  // Sum of the lengths of every row, checked or not.
  std::uint32_t AllSectors() const;
  const TrackInfo& TrackOf(std::size_t row) const { return disc_->tracks.at(rows_.at(row).trackIndex); }

 private:
  const DiscInfo* disc_ = nullptr;
  std::vector<RipRow> rows_;
  std::uint32_t totalSectors_ = 0;
};

// Percent of done over all for a progress bar, truncated; 0 when all is 0.
int Percent(std::uint32_t done, std::uint32_t all);

// Control states of the dialog in its two states.
enum class RipControlEffect { EnabledWhenIdle, ShownWhenRunning };
struct RipControlRule {
  int id;
  RipControlEffect effect;
};
extern const std::array<RipControlRule, 9> kRipControlRules;
struct RipStateTexts {
  int startTextId;         // button 1021
  bool closeEntryEnabled;  // window menu
};
RipStateTexts RipStateFor(bool running);
inline bool RuleEnabled(const RipControlRule& r, bool running) {
  return r.effect != RipControlEffect::EnabledWhenIdle || !running;
}
inline bool RuleShown(const RipControlRule& r, bool running) {
  return r.effect != RipControlEffect::ShownWhenRunning || running;
}

// The message that ends a run: string id and whether it is an information (else an
// exclamation) box.
struct RipResultMessage {
  int stringId;
  bool information;
};
RipResultMessage MessageForResult(std::uint32_t result);
// The same when secure reading left sectors wrong in a saved file: a run that saved
// every file then did not succeed.
RipResultMessage MessageForRun(std::uint32_t result, bool damageRemains);

// The string of the player's own words for the system error of a failed file call
// (creating, writing, finishing a WAV file), or 0 where the system's text is to say it.
int FileErrorWordsId(std::uint32_t error);

// A track saved with secure reading, and what the reading made of it.
struct SecureTrackLine {
  int number;
  std::uint32_t repaired, damaged;  // drive sectors read again and put right; still wrong
};
// Format strings of a track's line: "%2d" the track, and for damage "%u" the sectors.
struct SecureLineFormats {
  std::string good, repaired, damaged;
};
// One line per track, in the run's order.
std::string SecureResultText(const std::vector<SecureTrackLine>& tracks, const SecureLineFormats& formats);

}  // namespace deck::wav
