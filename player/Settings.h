#pragma once
// What the player remembers between runs: the four modes, the option bits, the intro
// time, the window position and the WAV folder. Loaded when the player window is built;
// written back at the end only when something differs from what was loaded.

#include <cstdint>
#include <string>

#include "platform/System.h"

namespace deck {

inline constexpr const char* kSettingsKey = "SOFTWARE\\CORVANE\\DECKPLAY\\Config";

// FLAGDATA bits.
inline constexpr std::uint32_t FlagAutoPlay = 1;
inline constexpr std::uint32_t FlagStopOnExit = 2;
inline constexpr std::uint32_t FlagRestorePosition = 4;
inline constexpr std::uint32_t FlagAlwaysOnTop = 8;
inline constexpr std::uint32_t FlagMiniLayout = 16;

// The values of the four modes, as stored and as the player keeps them.
inline constexpr int PlayOrderNormal = 1, PlayOrderRandom = 2, PlayOrderProgram = 3;
inline constexpr int DisplayTrackElapsed = 1, DisplayDiscElapsed = 2, DisplayTrackRemaining = 3,
                     DisplayDiscRemaining = 4;
inline constexpr int RepeatOff = 1, RepeatOneTrack = 2, RepeatWholeDisc = 3;  // off: stop at the disc's end
inline constexpr int IntroModeOff = 0, IntroModeOn = 1;

inline constexpr std::uint32_t kNoWindowPosition = 0xFFFFFFFFu;
// Read from the store with its terminator: bytes, or UTF-16 units where the store keeps those.
inline constexpr std::uint32_t kSavePathMax = 260;
// A stored intro time outside these seconds is damage (the options dialog offers 5 to 30;
// a few seconds either side are kept as stored). The upper end is 99:59.
inline constexpr std::int32_t kIntroTimeMin = 1, kIntroTimeMax = 99 * 60 + 59;

inline constexpr std::int32_t kDigitalPlayUnset = -1;  // not stored: the system's default

// The stored values, as they are in the store.
struct SettingsValues {
  std::int32_t introTime = 10;
  std::string savePath;
  std::uint32_t windowPosition = kNoWindowPosition;
  std::uint32_t flagData = FlagStopOnExit;
  // Play order 1 (bits 0-3), display mode 1 (4-7), repeat 1 (8-11), intro 0 (12-15).
  std::uint32_t modeData = 0x0111;
  // The saving dialog's read offset correction in samples (without it the drive's known
  // one) and secure reading; written once the user has chosen, from the options or by hand.
  bool haveReadOffset = false;
  std::int32_t readOffset = 0;
  std::uint32_t secureRip = 0;
  // Digital playback: 0 off, anything else on; unset follows the system.
  std::int32_t digitalPlay = kDigitalPlayUnset;
  bool operator==(const SettingsValues&) const = default;
};

// Windows 2000 and later play CDs digitally themselves; the drives of 95/98/Me and NT 4.0
// machines have an audio cable to the sound card.
bool WindowsPlaysDigitally(const VersionInfo& version);

class Settings {
 public:
  // Defaults, then the store, then the loaded copy is remembered.
  // digitalByDefault: digital playback unless the user chose (WindowsPlaysDigitally).
  explicit Settings(Registry& registry, bool digitalByDefault = false);
  // Writes the store when a value differs from the loaded copy.
  ~Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  void LoadSettings();
  bool SaveSettings();
  bool Changed() const { return !(values_ == loaded_); }
  bool SaveIfChanged() { return Changed() ? SaveSettings() : true; }
  // The end-of-program write, done once: when the session ends the process may be gone
  // before the destructor runs, so the window writes it early and the destructor then
  // finds nothing left to write.
  bool SaveAtEnd() {
    const bool ok = SaveIfChanged();
    if (ok) loaded_ = values_;
    return ok;
  }

  // The four 4-bit fields of MODEDATA; setting keeps the low 4 bits of the value.
  int PlayOrder() const { return ModeField(0); }
  int DisplayMode() const { return ModeField(4); }
  int RepeatMode() const { return ModeField(8); }
  int IntroMode() const { return ModeField(12); }
  void SetPlayOrder(int v) { SetModeField(0, v); }
  void SetDisplayMode(int v) { SetModeField(4, v); }
  void SetRepeatMode(int v) { SetModeField(8, v); }
  void SetIntroMode(int v) { SetModeField(12, v); }

  bool Test(std::uint32_t flag) const { return (values_.flagData & flag) != 0; }
  void Set(std::uint32_t flag) { values_.flagData |= flag; }
  void Clear(std::uint32_t flag) { values_.flagData &= ~flag; }
  void SetFlag(std::uint32_t flag, bool on) { on ? Set(flag) : Clear(flag); }

  // Left in the high half, top in the low half; both read back as unsigned 16 bits.
  void StoreWindowPosition(int left, int top) {
    values_.windowPosition = (static_cast<std::uint32_t>(left) << 16) | (static_cast<std::uint32_t>(top) & 0xFFFFu);
  }
  bool HasWindowPosition() const { return values_.windowPosition != kNoWindowPosition; }
  int WindowLeft() const { return static_cast<int>(values_.windowPosition >> 16); }
  int WindowTop() const { return static_cast<int>(values_.windowPosition & 0xFFFFu); }

  std::int32_t IntroTime() const { return values_.introTime; }
  void SetIntroTime(std::int32_t seconds) { values_.introTime = seconds; }
  // Playing through the sound device; unless the user chose, the default given.
  bool DigitalPlayback() const {
    return values_.digitalPlay == kDigitalPlayUnset ? digitalDefault_ : values_.digitalPlay != 0;
  }
  void SetDigitalPlayback(bool on) { values_.digitalPlay = on ? 1 : 0; }
  // The saving dialog's reading: no offset leaves the drive's known correction in charge.
  void SetReadOffset(bool have, std::int32_t samples) {
    values_.haveReadOffset = have;
    values_.readOffset = have ? samples : 0;
  }
  void SetSecureRip(bool on) { values_.secureRip = on ? 1 : 0; }
  const std::string& SavePath() const { return values_.savePath; }
  void SetSavePath(const std::string& path) { values_.savePath = path; }

  const SettingsValues& values() const { return values_; }
  const SettingsValues& loaded() const { return loaded_; }

 private:
  int ModeField(int shift) const { return static_cast<int>((values_.modeData >> shift) & 0xFu); }
  void SetModeField(int shift, int v) {
    values_.modeData = (values_.modeData & ~(0xFu << shift)) | ((static_cast<std::uint32_t>(v) & 0xFu) << shift);
  }

  Registry& registry_;
  bool digitalDefault_ = false;
  // The reading's values are in the store (the offset as a number), so a change back to
  // none or off is written too.
  bool offsetStored_ = false, secureStored_ = false;
  SettingsValues values_;
  SettingsValues loaded_;
};

}  // namespace deck
