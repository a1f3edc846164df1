#include "player/AutoPlayHandler.h"

namespace deck {

namespace {
constexpr std::uint32_t kRegExpandSz = 2;  // REG_EXPAND_SZ
}  // namespace

std::string AutoPlayHandler::CommandFor(const std::string& programPath) {
  return "\"" + programPath + "\" %1";
}

AutoPlayHandler::AutoPlayHandler(System& sys, const std::string& programPath)
    : sys_(sys), previous_(kPlayCommandMax, '\0') {
  OpenResult key = sys_.RegOpen(RegRoot::ClassesRoot, kPlayCommandKey, true, true, true);
  if (!key.ok()) return;
  key_ = key.handle;
  std::uint32_t type = 0;
  SysResult r = sys_.RegQuery(key_, "", type, previous_.data(), kPlayCommandMax);
  // Without a readable previous command the player does not register itself: it could
  // not put the old one back.
  if (!r.ok) return;
  previousLength_ = r.bytes > 0 ? r.bytes - 1 : 0;
  // An expandable command ("%SystemRoot%\...") must come back expandable.
  previousType_ = type == kRegExpandSz ? kRegExpandSz : win::kRegSz;
  saved_ = true;
  const std::string command = CommandFor(programPath);
  sys_.RegSet(key_, "", win::kRegSz, command.c_str(), static_cast<std::uint32_t>(command.size() + 1));
}

AutoPlayHandler::~AutoPlayHandler() {
  if (key_ == kInvalidHandle) return;
  // An empty previous command is put back too, or the shell would keep starting a
  // player that has gone.
  if (saved_) sys_.RegSet(key_, "", previousType_, previous_.data(), previousLength_);
  sys_.RegClose(key_);
}

}  // namespace deck
