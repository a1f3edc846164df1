#pragma once
// Destination paths of the WAV files and the free-space checks made before a run: the
// batch naming rule, the single-track save with its byte check, the job list of a run
// and the cluster check over all its jobs. The dialogs are reached through
// RipDestinationUi, so every rule here runs without a window.

#include <cstdint>
#include <string>
#include <vector>

#include "discinfo/DiscInfo.h"
#include "platform/Roles.h"
#include "wavexport/RipWorker.h"

namespace deck {

inline constexpr const char* kBatchExtension = ".WAV";
inline constexpr const char* kDefaultBaseName = "TRACK";

// folder + "\" (unless it already ends in one) + base + two-digit track number + extension.
// Paths are in the code of the machine's file names.
std::string BatchPath(NameCode code, const std::string& folder, const std::string& baseName,
                      const std::string& extension, int trackNumber);
// "Track%02d": the initial name offered for one track.
std::string SingleTrackName(int trackNumber);
inline std::uint64_t SectorBytes(std::uint64_t sectors) { return sectors * 2352u; }

struct PathParts {
  std::string drive, directory, name, extension;  // "C:", "\WAV\", "TRACK05", ".WAV"
};
// Splits as the C runtime's _splitpath does, minding double-byte characters.
PathParts SplitPath(NameCode code, const std::string& path);
// Drive index of a path's first character (A = 0); -1 when it is not a letter.
int DriveIndexOf(const std::string& path);

// The dialogs the naming rules open, and the question of string 153.
class RipDestinationUi {
 public:
  virtual ~RipDestinationUi() = default;
  // The destination dialog; the three strings are its start values and, when it returns
  // true, the confirmed ones.
  virtual bool ChooseDestination(std::uint64_t requiredBytes, std::string& folder, std::string& baseName,
                                 std::string& extension) = 0;
  // The save-file dialog of one track; true with the chosen full path.
  virtual bool ChooseFile(const std::string& folder, const std::string& initialName, std::string& path) = 0;
  // "not enough free space here: choose again?" Yes = true.
  virtual bool AskChooseAgain() = 0;
};

// What the track-saving dialog keeps between uses of the two dialogs.
struct RipNaming {
  std::string folder;    // the SAVEPATH setting at first
  std::string baseName;  // empty until the destination dialog has been opened once
};

struct Destination {
  std::string folder, baseName, extension;
};

// The destination dialog for a number of sectors; on confirmation the folder and base
// name are kept in naming and all three confirmed values returned.
bool OpenDestination(RipNaming& naming, std::uint64_t sectors, RipDestinationUi& ui, Destination& chosen);

// The save-file dialog for one track with the byte check of its drive. naming.folder
// follows the chosen path (folder and initialName are copies: "choose again" starts over
// from them). False when cancelled.
bool ChooseTrackFile(Roles<Files, Devices, Process> sys, RipNaming& naming, std::string folder, std::string initialName,
                     std::uint32_t lengthSectors, RipDestinationUi& ui, std::string& path);

// One row of the track list, as far as naming goes.
struct RipRow {
  std::int32_t trackIndex = -1;
  bool checked = false;
  std::string path;  // column 3; empty until given
};

// Edits one row's file name: from its own path, or "TrackNN" in the current folder.
// The check state is left alone. False when cancelled.
bool EditRowFileName(Roles<Files, Devices, Process> sys, RipNaming& naming, const DiscInfo& disc, RipRow& row, RipDestinationUi& ui);

// Builds the jobs of a run from the checked rows, asking for the paths still missing and
// writing every job's path into its row. False (with no jobs) when a dialog was
// cancelled or nothing is checked.
bool BuildJobList(Roles<Files, Devices, Process> sys, RipNaming& naming, const DiscInfo& disc, std::vector<RipRow>& rows,
                  RipDestinationUi& ui, RipJobList& jobs);

// The first job whose file may not be written (-1 when every one may): one of the files
// an image drive reads its disc from, or a name that is not a regular file (a folder, a
// device such as NUL). Nothing is read for a run that would write over them.
int FindRefusedJob(Files& sys, const RipJobList& jobs);

// The first job that would write the file an earlier job of the run writes (by its name,
// in any case, or as the same file under another name), -1 when there is none: the later
// one would replace the earlier track's file.
int FindJobNamedTwice(Files& sys, const RipJobList& jobs);

// The cluster check over all jobs, per drive. The index of the first job that does not
// fit, or -1. Paths without a drive letter and drives whose free space cannot be read are
// not checked: the run reports a full disk if it meets one.
int FindJobWithoutRoom(Roles<Files, Devices, Process> sys, const RipJobList& jobs);

}  // namespace deck
