#include "player/AutoPlayHandler.h"

#include <cstring>
#include <utility>

#include "player/Settings.h"

namespace deck {

namespace {
constexpr std::uint32_t kRegExpandSz = 2;  // REG_EXPAND_SZ
// Room for the longest command in its widest form (two bytes a character).
constexpr std::uint32_t kRawMax = 2 * kPlayCommandMax + 2;

bool IsString(std::uint32_t type) { return type == win::kRegSz || type == kRegExpandSz; }
}  // namespace

std::string AutoPlayHandler::CommandFor(const std::string& programPath) {
  return "\"" + programPath + "\" %1";
}

AutoPlayHandler::AutoPlayHandler(Registry& registry, const std::string& programPath)
    : registry_(registry), previous_(kRawMax, '\0') {
  OpenResult key = registry_.RegOpen(RegRoot::ClassesRoot, kPlayCommandKey, true, true, true);
  if (!key.ok()) return;
  key_ = key.handle;
  std::uint32_t type = 0;
  SysResult r = registry_.RegQueryRaw(key_, "", type, previous_.data(), kRawMax);
  // Without a readable previous command the player does not register itself: it could
  // not put the old one back.
  if (!r.ok) return;
  previousLength_ = r.bytes;
  previousType_ = type;
  const std::string command = CommandFor(programPath);
  // The player's own command in place means the last run never put the user's back.
  if (FoundIsOwn(command)) TakeKept();
  // Kept before the command is replaced: from here on a crash loses nothing.
  Keep(previousType_, previous_.data(), previousLength_);
  saved_ = true;
  registry_.RegSetName(key_, "", command);
}

AutoPlayHandler::~AutoPlayHandler() {
  if (key_ == kInvalidHandle) return;
  // An empty previous command is put back too, or the shell would keep starting a
  // player that has gone.
  if (saved_ && registry_.RegSetRaw(key_, "", previousType_, previous_.data(), previousLength_).ok)
    Keep(win::kRegBinary, "", 0);
  registry_.RegClose(key_);
}

bool AutoPlayHandler::FoundIsOwn(const std::string& own) {
  if (!IsString(previousType_)) return false;
  std::string text;
  return registry_.RegQueryName(key_, "", text, kPlayCommandMax).ok && text == own;
}

// Only a kept string replaces what was found; without one the player's own command is
// what there is to put back (it may be the user's choice).
void AutoPlayHandler::TakeKept() {
  OpenResult settings = registry_.RegOpen(RegRoot::LocalMachine, kSettingsKey, false, false, false);
  if (!settings.ok()) return;
  std::vector<char> kept(kRawMax, '\0');
  std::uint32_t type = 0;
  SysResult r = registry_.RegQueryRaw(settings.handle, kKeptPlayCommand, type, kept.data(), kRawMax);
  registry_.RegClose(settings.handle);
  if (!r.ok || r.bytes == 0 || !IsString(type)) return;
  previous_ = std::move(kept);
  previousLength_ = r.bytes;
  previousType_ = type;
}

bool AutoPlayHandler::Keep(std::uint32_t type, const void* data, std::uint32_t size) {
  OpenResult settings = registry_.RegOpen(RegRoot::LocalMachine, kSettingsKey, true, true, false);
  if (!settings.ok()) return false;
  const bool ok = registry_.RegSetRaw(settings.handle, kKeptPlayCommand, type, data, size).ok;
  registry_.RegClose(settings.handle);
  return ok;
}

}  // namespace deck
