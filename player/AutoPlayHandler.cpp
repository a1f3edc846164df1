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

AutoPlayHandler::AutoPlayHandler(System& sys, const std::string& programPath)
    : sys_(sys), previous_(kRawMax, '\0') {
  OpenResult key = sys_.RegOpen(RegRoot::ClassesRoot, kPlayCommandKey, true, true, true);
  if (!key.ok()) return;
  key_ = key.handle;
  std::uint32_t type = 0;
  SysResult r = sys_.RegQueryRaw(key_, "", type, previous_.data(), kRawMax);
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
  sys_.RegSet(key_, "", win::kRegSz, command.c_str(), static_cast<std::uint32_t>(command.size() + 1));
}

AutoPlayHandler::~AutoPlayHandler() {
  if (key_ == kInvalidHandle) return;
  // An empty previous command is put back too, or the shell would keep starting a
  // player that has gone.
  if (saved_ && sys_.RegSetRaw(key_, "", previousType_, previous_.data(), previousLength_).ok)
    Keep(win::kRegBinary, "", 0);
  sys_.RegClose(key_);
}

bool AutoPlayHandler::FoundIsOwn(const std::string& own) {
  if (!IsString(previousType_)) return false;
  std::vector<char> text(kPlayCommandMax + 1, '\0');
  std::uint32_t type = 0;
  if (!sys_.RegQuery(key_, "", type, text.data(), kPlayCommandMax).ok) return false;
  return std::string(text.data(), strnlen(text.data(), kPlayCommandMax)) == own;
}

// Only a kept string replaces what was found; without one the player's own command is
// what there is to put back (it may be the user's choice).
void AutoPlayHandler::TakeKept() {
  OpenResult settings = sys_.RegOpen(RegRoot::LocalMachine, kSettingsKey, false, false, false);
  if (!settings.ok()) return;
  std::vector<char> kept(kRawMax, '\0');
  std::uint32_t type = 0;
  SysResult r = sys_.RegQueryRaw(settings.handle, kKeptPlayCommand, type, kept.data(), kRawMax);
  sys_.RegClose(settings.handle);
  if (!r.ok || r.bytes == 0 || !IsString(type)) return;
  previous_ = std::move(kept);
  previousLength_ = r.bytes;
  previousType_ = type;
}

bool AutoPlayHandler::Keep(std::uint32_t type, const void* data, std::uint32_t size) {
  OpenResult settings = sys_.RegOpen(RegRoot::LocalMachine, kSettingsKey, true, true, false);
  if (!settings.ok()) return false;
  const bool ok = sys_.RegSetRaw(settings.handle, kKeptPlayCommand, type, data, size).ok;
  sys_.RegClose(settings.handle);
  return ok;
}

}  // namespace deck
