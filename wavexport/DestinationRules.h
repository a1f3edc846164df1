#pragma once
// The rules of the destination dialogs that need no window: space texts, folder texts as
// the user types them, automatic folder names, folder creation and the checks made when
// the user confirms a destination. Paths are in the code of the machine's file names
// (Files::Names()), which the functions without files are given.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Roles.h"

namespace deck::wav {

// Bytes as "1,234 KB": rounded up to KB, then to MB and GB while the number needs more
// than 32 bits.
std::string SpaceText(std::uint64_t bytes);

// Position of the last '\' that is a character of its own (a double-byte character's
// trail byte may be 5Ch); npos when there is none.
std::size_t LastBackslash(NameCode code, const std::string& path);
bool EndsWithBackslash(NameCode code, const std::string& path);
// ASCII letters upper-cased; double-byte characters left alone.
std::string UpperAscii(NameCode code, const std::string& s);

// "C:\" (a letter, a colon and a backslash).
bool IsDriveRoot(const std::string& path);
// Removes one trailing "\" unless the path is a drive root.
std::string FolderText(NameCode code, const std::string& path);

// The folder as the OK button takes it from its box: empty gives the current directory,
// "d:" gives "d:\", a path without a drive gets the root of driveLetter (the selected
// drive) in front; a trailing "\" is removed except from a drive root.
std::string NormaliseFolder(NameCode code, const std::string& typed, const std::string& currentDirectory,
                            char driveLetter);

enum class PathKind { Missing, Folder, File };
PathKind KindOf(Files& files, const std::string& path);

// Creates every missing level of path (which must begin with a drive root); false when
// a level is a file or cannot be created.
bool CreateFolderPath(Files& files, const std::string& path);

// The first of base, "base (2)" ... "base (29999)" under which nothing exists in parent
// (which ends with "\"); empty when all are taken.
std::string FreeFolderName(Files& files, const std::string& parent, const std::string& base);

// Splits a file name typed as the base name into its name part (without folders and
// extension) and its extension (with the dot; empty when none was typed).
struct NameParts {
  std::string base;
  std::string extension;
};
NameParts SplitBaseName(NameCode code, const std::string& folder, const std::string& typed);

// Joins tree item texts from the top item down into a path ending with "\".
std::string JoinItemPath(NameCode code, const std::vector<std::string>& textsFromTop);

// The leading components of a path as the tree compares them: upper-cased, each ending
// with "\" ("C:\", "WAV\", "NEW\").
std::vector<std::string> PathComponents(NameCode code, const std::string& path);

// What the OK button of the destination dialog decides, with the questions it asks the
// user put through ask (string id, the two texts put into it in UTF-8, as they hold a
// folder's name and a dialog's text alike, and the box kind).
enum class AskKind { RetryCancel, OkCancel, YesNo, YesNoQuestion };
enum class Answer { First, Second };  // Retry/OK/Yes, Cancel/No
struct Question {
  int stringId = 0;
  std::string arg1, arg2;
  AskKind kind = AskKind::OkCancel;
};
using Ask = std::function<Answer(const Question&)>;

struct DestinationInput {
  std::string baseName;        // as typed
  std::string folder;          // as typed
  std::string extension;       // of the batch (".WAV")
  std::string baseGroupText;   // the group box texts, quoted by the messages
  std::string folderGroupText;
  char driveLetter = 0;        // of the selected drive entry; 0 = none
  std::uint64_t requiredBytes = 0;
};
enum class Verdict { Stay, Cancel, Accept };
struct DestinationOutcome {
  Verdict verdict = Verdict::Stay;
  std::string folder;     // normalised (also shown in the box when the dialog stays)
  std::string baseName;   // on Accept
  std::string extension;  // on Accept
};
DestinationOutcome ConfirmDestination(Roles<Files, Devices, Process> sys, const DestinationInput& in, const Ask& ask);

}  // namespace deck::wav
