#pragma once
// What deckinfo's rip, verify and offset commands share about AccurateRip responses and
// the read plan.

#include <cstdint>
#include <string>
#include <vector>

#include "cdrom/CdEngine.h"
#include "discinfo/AccurateRipResponse.h"
#include "discinfo/DiscIds.h"
#include "discinfo/DiscInfo.h"
#include "tools/deckinfo/DeckInfo.h"
#include "wavexport/CorrectedRead.h"

namespace deckinfo {

// RESPONSE is a saved dBAR-….bin, or a folder holding the disc's one (by its name, also
// in the database's own x/y/z/ sub-folders). ids: the disc's, checked against the
// response's entries; null when there is no disc (verify of saved files). Throws
// CommandError for a missing, damaged or truncated response or one for another disc.
std::vector<deck::AccurateRipEntry> LoadAccurateRip(const std::string& response, const deck::DiscIds* ids);

std::string AccurateRipText(const deck::AccurateRipTrackResult& r);
const char* AccurateRipWord(deck::AccurateRipMatch m);

// An LBA from a track list address of the engine.
std::int64_t LbaOf(const deck::CdEngine& e, std::int32_t address);

struct DriveIdentity {
  std::string vendor, product, revision;
};
DriveIdentity IdentityOf(const deck::CdDevice& d);

// --offset N, else the drive's known correction, else 0; source says which.
std::int32_t ChosenOffset(const Options& o, const DriveIdentity& drive, std::string& source);

}  // namespace deckinfo
