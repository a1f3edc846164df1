#include "wavexport/WavNaming.h"

#include <cstdio>
#include <map>

#include "cdrom/DriveDiscovery.h"
#include "platform/OutputFile.h"
#include "wavexport/DestinationRules.h"

namespace deck {

namespace {

// Positions of the last '\' (or '/') and the last '.', skipping trail bytes.
void Scan(NameCode code, const std::string& s, std::size_t& lastSlash, std::size_t& lastDot) {
  lastSlash = lastDot = std::string::npos;
  for (std::size_t i = 0; i < s.size(); i += NameCharBytes(code, s, i)) {
    if (s[i] == '\\' || s[i] == '/') {
      lastSlash = i;
    } else if (s[i] == '.') {
      lastDot = i;
    }
  }
}

bool EndsWithSeparator(NameCode code, const std::string& s) {
  std::size_t slash, dot;
  Scan(code, s, slash, dot);
  return !s.empty() && slash == s.size() - 1;
}

const TrackInfo* TrackAt(const DiscInfo& disc, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= disc.tracks.size()) return nullptr;
  return &disc.tracks[static_cast<std::size_t>(index)];
}

bool QueryDrive(Roles<Files, Devices, Process> sys, int drive, DiskSpace& space) {
  return drive >= 0 && space.Query(sys, drive) && space.bytesPerCluster != 0;
}

}  // namespace

std::string BatchPath(NameCode code, const std::string& folder, const std::string& baseName,
                      const std::string& extension, int trackNumber) {
  char number[16];
  std::snprintf(number, sizeof number, "%02d", trackNumber);
  std::string path = folder;
  if (!EndsWithSeparator(code, path)) path += '\\';
  return path + baseName + number + extension;
}

std::string SingleTrackName(int trackNumber) {
  char name[24];
  std::snprintf(name, sizeof name, "Track%02d", trackNumber);
  return name;
}

PathParts SplitPath(NameCode code, const std::string& path) {
  PathParts p;
  std::string rest = path;
  if (rest.size() >= 2 && rest[1] == ':' && NameCharBytes(code, rest, 0) == 1) {
    p.drive = rest.substr(0, 2);
    rest.erase(0, 2);
  }
  std::size_t slash, dot;
  Scan(code, rest, slash, dot);
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  p.directory = rest.substr(0, nameStart);
  if (dot != std::string::npos && dot >= nameStart) {
    p.name = rest.substr(nameStart, dot - nameStart);
    p.extension = rest.substr(dot);
  } else {
    p.name = rest.substr(nameStart);
  }
  return p;
}

int DriveIndexOf(const std::string& path) {
  if (path.empty()) return -1;
  char c = path[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return c >= 'A' && c <= 'Z' ? c - 'A' : -1;
}

bool OpenDestination(RipNaming& naming, std::uint64_t sectors, RipDestinationUi& ui, Destination& chosen) {
  if (naming.baseName.empty()) naming.baseName = kDefaultBaseName;
  Destination d{naming.folder, naming.baseName, kBatchExtension};
  if (!ui.ChooseDestination(SectorBytes(sectors), d.folder, d.baseName, d.extension)) return false;
  naming.folder = d.folder;
  naming.baseName = d.baseName;
  chosen = d;
  return true;
}

bool ChooseTrackFile(Roles<Files, Devices, Process> sys, RipNaming& naming, std::string folder, std::string initialName,
                     std::uint32_t lengthSectors, RipDestinationUi& ui, std::string& path) {
  for (;;) {
    std::string chosen;
    if (!ui.ChooseFile(folder, initialName, chosen)) return false;
    PathParts parts = SplitPath(sys.files.Names(), chosen);
    naming.folder = parts.drive + parts.directory;
    DiskSpace space;
    if (!chosen.empty() && QueryDrive(sys, DriveIndexOf(chosen), space) &&
        SectorBytes(lengthSectors) > std::uint64_t{space.bytesPerCluster} * space.freeClusters &&
        ui.AskChooseAgain()) {
      continue;
    }
    path = chosen;
    return true;
  }
}

bool EditRowFileName(Roles<Files, Devices, Process> sys, RipNaming& naming, const DiscInfo& disc, RipRow& row, RipDestinationUi& ui) {
  const TrackInfo* track = TrackAt(disc, row.trackIndex);
  if (!track) return false;
  std::string initial;
  if (!row.path.empty()) {
    PathParts parts = SplitPath(sys.files.Names(), row.path);
    naming.folder = parts.drive + parts.directory;
    initial = parts.name + parts.extension;
  } else {
    initial = SingleTrackName(track->number);
  }
  std::string path;
  if (!ChooseTrackFile(sys, naming, naming.folder, initial, static_cast<std::uint32_t>(track->length), ui, path)) {
    return false;
  }
  row.path = path;
  return true;
}

bool BuildJobList(Roles<Files, Devices, Process> sys, RipNaming& naming, const DiscInfo& disc, std::vector<RipRow>& rows,
                  RipDestinationUi& ui, RipJobList& jobs) {
  jobs.clear();
  std::vector<std::size_t> unnamed;
  std::uint64_t unnamedSectors = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TrackInfo* t = TrackAt(disc, rows[i].trackIndex);
    if (rows[i].checked && rows[i].path.empty() && t) {
      unnamed.push_back(i);
      unnamedSectors += static_cast<std::uint32_t>(t->length);
    }
  }
  std::string single;
  Destination batch;
  if (unnamed.size() == 1) {
    const TrackInfo& t = *TrackAt(disc, rows[unnamed[0]].trackIndex);
    if (!ChooseTrackFile(sys, naming, naming.folder, SingleTrackName(t.number), static_cast<std::uint32_t>(t.length),
                         ui, single)) {
      return false;
    }
  } else if (unnamed.size() > 1) {
    if (!OpenDestination(naming, unnamedSectors, ui, batch)) return false;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    RipRow& row = rows[i];
    const TrackInfo* t = TrackAt(disc, row.trackIndex);
    if (!row.checked || !t) continue;
    if (row.path.empty()) {
      row.path = !single.empty() ? single
                                 : BatchPath(sys.files.Names(), batch.folder, batch.baseName, batch.extension, t->number);
    }
    jobs.push_back(RipJob{.trackIndex = row.trackIndex,
                          .start = t->start,
                          .length = t->length,
                          .path = row.path,
                          .row = static_cast<std::int32_t>(i)});
  }
  return !jobs.empty();
}

int FindRefusedJob(Files& sys, const RipJobList& jobs) {
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (!CheckOutput(sys, jobs[i].path)) return static_cast<int>(i);
  }
  return -1;
}

int FindJobNamedTwice(Files& sys, const RipJobList& jobs) {
  const NameCode code = sys.Names();
  for (std::size_t i = 1; i < jobs.size(); ++i) {
    const std::string name = wav::UpperAscii(code, jobs[i].path);
    for (std::size_t j = 0; j < i; ++j) {
      if (wav::UpperAscii(code, jobs[j].path) == name || SameFile(sys, jobs[j].path, jobs[i].path)) return static_cast<int>(i);
    }
  }
  return -1;
}

int FindJobWithoutRoom(Roles<Files, Devices, Process> sys, const RipJobList& jobs) {
  struct Drive {
    bool known = false;
    std::uint32_t bytesPerCluster = 0, freeClusters = 0;
  };
  std::map<int, Drive> drives;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const int index = DriveIndexOf(jobs[i].path);
    if (index < 0) continue;
    auto [it, added] = drives.try_emplace(index);
    if (added) {
      DiskSpace space;
      if (QueryDrive(sys, index, space)) it->second = {true, space.bytesPerCluster, space.freeClusters};
    }
    Drive& d = it->second;
    if (!d.known) continue;
    const std::uint64_t bytes = SectorBytes(static_cast<std::uint32_t>(jobs[i].length));
    const auto needed = static_cast<std::uint32_t>((bytes + d.bytesPerCluster - 1) / d.bytesPerCluster);
    if (d.freeClusters < needed) return static_cast<int>(i);
    d.freeClusters -= needed;
  }
  return -1;
}

}  // namespace deck
