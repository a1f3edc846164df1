#include "player/Settings.h"

#include <array>
#include <cstring>

namespace deck {

namespace {
constexpr const char* kSavePath = "SAVEPATH";
constexpr const char* kModeData = "MODEDATA";
constexpr const char* kFlagData = "FLAGDATA";
constexpr const char* kIntroTime = "INTROTIME";
constexpr const char* kWinPos = "WinPos";
// REG_DWORD, a signed sample count; anything else (the empty string the player leaves
// when the user clears it) is none.
constexpr const char* kReadOffset = "ReadOffset";
constexpr const char* kSecureRip = "SecureRip";  // REG_DWORD, non-zero: on
constexpr const char* kDigitalPlay = "DIGITALPLAY";

// The stored type is not examined: whatever the store hands back in four bytes replaces
// the value, so a shorter value overwrites only its own bytes.
template <typename T>
void Read32(Registry& registry, Handle key, const char* name, T& value) {
  static_assert(sizeof(T) == 4);
  std::uint32_t type = 0;
  unsigned char buf[4];
  std::memcpy(buf, &value, 4);
  SysResult r = registry.RegQuery(key, name, type, buf, 4);
  if (r.ok) std::memcpy(&value, buf, 4);
}

bool Write32(Registry& registry, Handle key, const char* name, std::uint32_t value) {
  return registry.RegSet(key, name, win::kRegDword, &value, 4).ok;
}
}  // namespace

bool WindowsPlaysDigitally(const VersionInfo& v) { return v.platformId == win::kPlatformNt && v.major >= 5; }

Settings::Settings(Registry& registry, bool digitalByDefault)
    : registry_(registry), digitalDefault_(digitalByDefault) {
  LoadSettings();
  loaded_ = values_;
}

Settings::~Settings() { SaveAtEnd(); }

void Settings::LoadSettings() {
  OpenResult key = registry_.RegOpen(RegRoot::LocalMachine, kSettingsKey, false, false, false);
  if (!key.ok()) return;
  std::string path;
  if (registry_.RegQueryName(key.handle, kSavePath, path, kSavePathMax).ok) values_.savePath = path;
  std::uint32_t type = 0;
  Read32(registry_, key.handle, kModeData, values_.modeData);
  Read32(registry_, key.handle, kFlagData, values_.flagData);
  Read32(registry_, key.handle, kIntroTime, values_.introTime);
  Read32(registry_, key.handle, kWinPos, values_.windowPosition);
  unsigned char offset[4];
  if (SysResult r = registry_.RegQuery(key.handle, kReadOffset, type, offset, 4);
      r.ok && r.bytes == 4 && type == win::kRegDword) {
    std::memcpy(&values_.readOffset, offset, 4);
    values_.haveReadOffset = true;
  }
  Read32(registry_, key.handle, kSecureRip, values_.secureRip);
  offsetStored_ = values_.haveReadOffset;
  secureStored_ = values_.secureRip != 0;
  Read32(registry_, key.handle, kDigitalPlay, values_.digitalPlay);
  registry_.RegClose(key.handle);
  // Values a damaged store can hold that would make the player misbehave: an intro time
  // under a second moves on through every track at once, and a display mode without a
  // time rule never shows the time. They fall back to their defaults.
  const SettingsValues defaults;
  if (values_.introTime < kIntroTimeMin || values_.introTime > kIntroTimeMax) values_.introTime = defaults.introTime;
  if (DisplayMode() < DisplayTrackElapsed || DisplayMode() > DisplayDiscRemaining) SetModeField(4, (defaults.modeData >> 4) & 0xFu);
}

bool Settings::SaveSettings() {
  OpenResult key = registry_.RegOpen(RegRoot::LocalMachine, kSettingsKey, true, true, false);
  if (!key.ok()) return false;
  const Handle k = key.handle;
  const bool ok =
      registry_.RegSetName(k, kSavePath, values_.savePath).ok &&
      Write32(registry_, k, kModeData, values_.modeData) && Write32(registry_, k, kFlagData, values_.flagData) &&
      Write32(registry_, k, kIntroTime, static_cast<std::uint32_t>(values_.introTime)) &&
      Write32(registry_, k, kWinPos, values_.windowPosition) &&
      // Left out until the user chose, so the default keeps following the system.
      (values_.digitalPlay == kDigitalPlayUnset ||
       Write32(registry_, k, kDigitalPlay, static_cast<std::uint32_t>(values_.digitalPlay))) &&
      // The same for the reading: a key that never had them stays without them. The role
      // has no delete, so an offset taken away becomes an empty string.
      (!values_.haveReadOffset && !offsetStored_ ||
       (values_.haveReadOffset ? Write32(registry_, k, kReadOffset, static_cast<std::uint32_t>(values_.readOffset))
                               : registry_.RegSet(k, kReadOffset, win::kRegSz, "", 0).ok)) &&
      (!values_.secureRip && !secureStored_ || Write32(registry_, k, kSecureRip, values_.secureRip ? 1u : 0u));
  if (ok) {
    offsetStored_ = values_.haveReadOffset;
    secureStored_ = secureStored_ || values_.secureRip;
  }
  registry_.RegClose(k);
  return ok;
}

}  // namespace deck
