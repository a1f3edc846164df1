#include "wavexport/DestinationRules.h"

#include <cstdio>
#include <cstring>

#include "cdrom/DriveDiscovery.h"
#include "platform/TextCodec.h"
#include "resources/resource.h"
#include "ui/TextFormat.h"

namespace deck::wav {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool HasDrive(const std::string& p) { return p.size() >= 2 && IsLetter(p[0]) && p[1] == ':'; }

std::string WithBackslash(NameCode code, const std::string& p) { return EndsWithBackslash(code, p) ? p : p + "\\"; }

// The message texts quote a group box's text (code page 932) without its mnemonic, "(&B)".
std::string WithoutMnemonic(const std::string& groupText) {
  return Utf8FromCp932(groupText.size() >= 4 ? groupText.substr(0, groupText.size() - 4) : std::string());
}

}  // namespace

std::string SpaceText(std::uint64_t bytes) {
  static const char* const kUnits[] = {"KB", "MB", "GB"};
  std::uint64_t n = bytes / 1024 + (bytes % 1024 != 0);
  int unit = 0;
  while (n > 0xFFFFFFFFull && unit < 2) {
    n = n / 1024 + (n % 1024 != 0);
    ++unit;
  }
  return NumberText(n) + " " + kUnits[unit];
}

std::size_t LastBackslash(NameCode code, const std::string& path) {
  std::size_t last = std::string::npos;
  for (std::size_t i = 0; i < path.size(); i += NameCharBytes(code, path, i)) {
    if (path[i] == '\\') last = i;
  }
  return last;
}

bool EndsWithBackslash(NameCode code, const std::string& path) {
  return !path.empty() && LastBackslash(code, path) == path.size() - 1;
}

std::string UpperAscii(NameCode code, const std::string& s) {
  std::string out = s;
  for (std::size_t i = 0; i < out.size(); i += NameCharBytes(code, out, i)) {
    if (NameCharBytes(code, out, i) == 1) out[i] = Upper(out[i]);
  }
  return out;
}

bool IsDriveRoot(const std::string& path) { return path.size() == 3 && HasDrive(path) && path[2] == '\\'; }

std::string FolderText(NameCode code, const std::string& path) {
  if (IsDriveRoot(path) || !EndsWithBackslash(code, path)) return path;
  return path.substr(0, path.size() - 1);
}

namespace {
// Windows makes a folder typed as "C:\WAV. " without its trailing dots and spaces; the
// files' paths must name the folder it made. "." and ".." are left as they are.
std::string WithoutTrailingDots(NameCode code, std::string f) {
  const std::size_t sep = LastSeparator(code, f);
  const std::size_t start = sep == std::string::npos ? 0 : sep + 1;
  const std::string last = f.substr(start);
  if (last == "." || last == "..") return f;
  while (f.size() > start && (f.back() == '.' || f.back() == ' ')) f.pop_back();
  return f;
}
}  // namespace

std::string NormaliseFolder(NameCode code, const std::string& typed, const std::string& currentDirectory,
                            char driveLetter) {
  std::string f = typed;
  if (f.empty()) {
    f = currentDirectory;
  } else if (f.size() == 2 && HasDrive(f)) {
    f += '\\';
  } else if (!HasDrive(f)) {
    char letter = driveLetter ? driveLetter : (HasDrive(currentDirectory) ? currentDirectory[0] : 'C');
    std::string root = std::string(1, Upper(letter)) + ":\\";
    f = root + (f.front() == '\\' ? f.substr(1) : f);
  }
  return FolderText(code, WithoutTrailingDots(code, FolderText(code, f)));
}

PathKind KindOf(Files& files, const std::string& path) {
  std::uint32_t a = files.FileAttributes(path);
  if (a == win::kInvalidFileAttributes) return PathKind::Missing;
  return (a & win::kFileAttributeDirectory) ? PathKind::Folder : PathKind::File;
}

bool CreateFolderPath(Files& files, const std::string& path) {
  if (path.size() < 3 || !HasDrive(path) || path[2] != '\\') return false;
  const NameCode code = files.Names();
  const std::string full = WithBackslash(code, path);
  // Every "\" after the root ends one level.
  for (std::size_t i = 3; i < full.size(); i += NameCharBytes(code, full, i)) {
    if (full[i] != '\\') continue;
    const std::string level = full.substr(0, i);
    switch (KindOf(files, level)) {
      case PathKind::Folder: break;
      case PathKind::File: return false;
      case PathKind::Missing:
        if (!files.MakeDirectory(level)) return false;
        break;
    }
  }
  return true;
}

std::string FreeFolderName(Files& files, const std::string& parent, const std::string& base) {
  for (int n = 1; n <= 29999; ++n) {
    std::string name = base;
    if (n > 1) name += " (" + std::to_string(n) + ")";
    if (files.FileAttributes(parent + name) == win::kInvalidFileAttributes) return name;
  }
  return std::string();
}

NameParts SplitBaseName(NameCode code, const std::string& folder, const std::string& typed) {
  const std::string path = WithBackslash(code, folder) + typed;
  std::size_t sep = LastBackslash(code, path);
  std::string file = sep == std::string::npos ? path : path.substr(sep + 1);
  // The last '.' that is a character of its own starts the extension.
  std::size_t dot = std::string::npos;
  for (std::size_t i = 0; i < file.size(); i += NameCharBytes(code, file, i)) {
    if (file[i] == '.') dot = i;
  }
  if (dot == std::string::npos) return {file, std::string()};
  return {file.substr(0, dot), file.substr(dot)};
}

std::string JoinItemPath(NameCode code, const std::vector<std::string>& textsFromTop) {
  std::string path;
  for (const std::string& t : textsFromTop) path += WithBackslash(code, t);
  return path;
}

std::vector<std::string> PathComponents(NameCode code, const std::string& path) {
  const std::string full = WithBackslash(code, UpperAscii(code, path));
  std::vector<std::string> out;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < full.size(); i += NameCharBytes(code, full, i)) {
    if (full[i] == '\\') {
      out.push_back(full.substr(begin, i + 1 - begin));
      begin = i + 1;
    }
  }
  return out;
}

DestinationOutcome ConfirmDestination(Roles<Files, Devices, Process> sys, const DestinationInput& in, const Ask& ask) {
  DestinationOutcome out;
  if (in.baseName.empty()) {
    Answer a = ask({IDS_RIP_NO_BASE_NAME, WithoutMnemonic(in.baseGroupText), {}, AskKind::RetryCancel});
    out.verdict = a == Answer::First ? Verdict::Stay : Verdict::Cancel;
    out.folder = in.folder;
    return out;
  }
  const NameCode code = sys.files.Names();
  // A character Windows takes for a path's parts would make every file of the batch fail
  // only once the run starts ("Disc 1/2" names a folder "Disc 1").
  for (std::size_t i = 0; i < in.baseName.size(); i += NameCharBytes(code, in.baseName, i)) {
    const unsigned char c = static_cast<unsigned char>(in.baseName[i]);
    if (NameCharBytes(code, in.baseName, i) == 1 && (c < 0x20 || std::strchr("\\/:*?\"<>|", c))) {
      Answer a = ask({IDS_DEST_INVALID, Utf8FromCodePoints(DecodeName(code, in.baseName)),
                      WithoutMnemonic(in.baseGroupText), AskKind::OkCancel});
      out.verdict = a == Answer::First ? Verdict::Stay : Verdict::Cancel;
      out.folder = in.folder;
      return out;
    }
  }
  out.folder = NormaliseFolder(code, in.folder, sys.process.CurrentDirectory(), in.driveLetter);
  const std::string shown = Utf8FromCodePoints(DecodeName(code, out.folder));
  switch (KindOf(sys.files, out.folder)) {
    case PathKind::Folder: break;
    case PathKind::File: {
      Answer a = ask({IDS_DEST_INVALID, shown, WithoutMnemonic(in.folderGroupText), AskKind::OkCancel});
      out.verdict = a == Answer::First ? Verdict::Stay : Verdict::Cancel;
      return out;
    }
    case PathKind::Missing:
      if (IsDriveRoot(out.folder)) break;
      if (ask({IDS_DEST_CREATE_ASK, shown, {}, AskKind::YesNoQuestion}) == Answer::Second) {
        out.verdict = Verdict::Stay;
        return out;
      }
      if (!CreateFolderPath(sys.files, out.folder)) {
        Answer a = ask({IDS_DEST_CREATE_FAILED, shown, {}, AskKind::OkCancel});
        out.verdict = a == Answer::First ? Verdict::Stay : Verdict::Cancel;
        return out;
      }
      break;
  }
  DiskSpace space;
  if (space.Query(sys, Upper(out.folder[0]) - 'A') && !space.HasRoom(in.requiredBytes)) {
    if (ask({IDS_DEST_NO_SPACE, {}, {}, AskKind::YesNo}) == Answer::First) {
      out.verdict = Verdict::Stay;
      return out;
    }
  }
  NameParts parts = SplitBaseName(code, out.folder, in.baseName);
  out.baseName = parts.base;
  out.extension = parts.extension.empty() ? in.extension : parts.extension;
  out.verdict = Verdict::Accept;
  return out;
}

}  // namespace deck::wav
