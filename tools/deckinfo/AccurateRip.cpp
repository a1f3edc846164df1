/*
 * Turns a saved AccurateRip response into parsed entries and supplies what goes with it: match
 * results as words, sector addresses, the drive's identity and its read offset. Loading goes from
 * path to bytes to entries, and given valid disc ids the first entry must also fit that disc
 * before anything is returned. No state is kept between calls. A bad response ends in
 * CommandError, a bad --offset in UsageError.
 */
#include "tools/deckinfo/AccurateRip.h"

#include <cstdlib>
#include <cstdio>

#include "cdrom/DriveOffsets.h"
#include "tools/deckinfo/HostFiles.h"
#include "wavexport/CorrectedRead.h"

namespace deckinfo {

namespace {

constexpr std::uint64_t kMaxResponseBytes = 1u << 20;

bool IsFolderPath(const std::string& path) {
  HostFiles files;
  const std::uint32_t a = files.files().FileAttributes(path);
  // The failure value has to be ruled out first: in Windows it has all bits set, so the directory
  // bit alone would make a missing path pass for a folder.
  return a != deck::win::kInvalidFileAttributes && (a & deck::win::kFileAttributeDirectory);
}

bool Exists(const std::string& path) {
  HostFiles files;
  return files.files().FileAttributes(path) != deck::win::kInvalidFileAttributes;
}

std::string Joined(const std::string& folder, const std::string& name) {
#ifdef _WIN32
  const char sep = '\\';
#else
  const char sep = '/';
#endif
  // An empty folder yields the bare name, not a path from the root. A trailing '/' counts as a
  // separator on Windows too.
  return folder.empty() || folder.back() == sep || folder.back() == '/' ? folder + name : folder + sep + name;
}

}  // namespace

std::vector<deck::AccurateRipEntry> LoadAccurateRip(const std::string& response, const deck::DiscIds* ids) {
  std::string path = response;
  if (IsFolderPath(response)) {
    if (!ids || !ids->valid) throw CommandError(QuotedPath(response) + " is a folder; name the response file itself");
    const std::string name = ids->AccurateRipName();
    char sub[8];
    // The sub-folders are the lowest three hex digits of the first id, lowest first: 0x0012ab3c
    // gives "c/3/b".
    std::snprintf(sub, sizeof sub, "%x/%x/%x", ids->accurateRip1 & 0xF, (ids->accurateRip1 >> 4) & 0xF,
                  (ids->accurateRip1 >> 8) & 0xF);
    std::string nested = sub;
#ifdef _WIN32
    for (char& c : nested) c = c == '/' ? '\\' : c;
#endif
    path = Joined(response, name);
    // A file lying directly in the folder wins over one in the nested sub-folders.
    if (!Exists(path)) path = Joined(Joined(response, nested), name);
    if (!Exists(path)) throw CommandError("no response for this disc (" + name + ") in " + QuotedPath(response));
  }
  const std::vector<std::uint8_t> bytes = ReadHostFile(path, kMaxResponseBytes);
  std::vector<deck::AccurateRipEntry> entries;
  std::string error;
  if (!deck::ParseAccurateRipResponse(bytes.data(), bytes.size(), entries, error)) {
    throw CommandError(QuotedPath(path) + " is not a whole AccurateRip response: " + error);
  }
  if (ids && ids->valid) {
    // The first entry stands for the whole response, so a successful parse must have left at least
    // one.
    const deck::AccurateRipEntry& e = entries.front();
    if (e.discId1 != ids->accurateRip1 || e.discId2 != ids->accurateRip2 ||
        static_cast<int>(e.tracks.size()) != ids->audioTracks) {
      char found[40];
      std::snprintf(found, sizeof found, "%03zu-%08x-%08x-%08x", e.tracks.size(), e.discId1, e.discId2, e.freedb);
      throw CommandError(QuotedPath(path) + " is the response for disc " + found + ", not for this disc (" +
                         ids->AccurateRipName() + ")");
    }
  }
  return entries;
}

const char* AccurateRipWord(deck::AccurateRipMatch m) {
  switch (m) {
    case deck::AccurateRipMatch::Accurate: return "accurate";
    case deck::AccurateRipMatch::NoMatch: return "no match";
    case deck::AccurateRipMatch::NotPresent: return "not present";
  }
  return "";
}

std::string AccurateRipText(const deck::AccurateRipTrackResult& r) {
  switch (r.match) {
    case deck::AccurateRipMatch::Accurate:
      return "accurately ripped (confidence " + std::to_string(r.confidence) + " of " +
             std::to_string(r.totalConfidence) + ", v" + std::to_string(r.version) + ")";
    case deck::AccurateRipMatch::NoMatch:
      return "NO MATCH (the response holds other checksums, total confidence " + std::to_string(r.totalConfidence) + ")";
    case deck::AccurateRipMatch::NotPresent: return "not in the response";
  }
  return "";
}

std::int64_t LbaOf(const deck::CdEngine& e, std::int32_t address) {
  // NT-family addresses run kLbaToFrameOffset ahead of the LBA; the others already are LBAs.
  // Widening comes before the subtraction, so it cannot overflow.
  return e.Family() == deck::SystemFamily::Nt ? std::int64_t{address} - deck::kLbaToFrameOffset : address;
}

DriveIdentity IdentityOf(const deck::CdDevice& d) {
  // These are the fixed fields of standard SCSI INQUIRY data: vendor at byte 8, product at 16,
  // revision at 32.
  return {AsciiField(d.inquiry() + 8, 8), AsciiField(d.inquiry() + 16, 16), AsciiField(d.inquiry() + 32, 4)};
}

std::int32_t ChosenOffset(const Options& o, const DriveIdentity& drive, std::string& source) {
  if (const std::string* v = o.Value("offset")) {
    std::int32_t n = 0;
    // Text that does not parse is refused; it never falls through to the drive table or to 0.
    if (deck::ParseOffsetText(*v, n) != deck::OffsetText::Number) {
      throw UsageError("--offset needs a sample offset such as +667 or -1164 (at most 100 sectors), not " +
                       QuotedPath(*v));
    }
    source = "given";
    return n;
  }
  if (auto known = deck::KnownReadOffset(drive.vendor, drive.product)) {
    source = "known drive model";
    return *known;
  }
  source = "drive not in the table of known offsets";
  return 0;
}

}  // namespace deckinfo
