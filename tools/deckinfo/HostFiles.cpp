#include "tools/deckinfo/HostFiles.h"

#include <algorithm>

#include "platform/ForwardingSystem.h"
#include "tools/deckinfo/DeckInfo.h"
#include "tools/deckinfo/ToolSystem.h"

#ifdef _WIN32
#include "platform/win32/Win32System.h"
#else
#include "platform/native/PosixFiles.h"
#endif

namespace deckinfo {

using namespace deck;

namespace {

// The host's files, knowing which of them the image drive reads.
class FilesOfImage : public ForwardingFiles {
 public:
  FilesOfImage(Files& host, std::vector<std::string> imageFiles)
      : ForwardingFiles(host), imageFiles_(std::move(imageFiles)) {}
  std::vector<std::string> ImageFiles() override { return imageFiles_; }

 private:
  std::vector<std::string> imageFiles_;
};

}  // namespace

#ifdef _WIN32
HostFiles::HostFiles(std::vector<std::string> imageFiles)
    : real_(std::make_unique<Win32System>()), files_(std::make_unique<FilesOfImage>(*real_, std::move(imageFiles))) {}
#else
HostFiles::HostFiles(std::vector<std::string> imageFiles)
    : real_(MakePosixFiles()), files_(std::make_unique<FilesOfImage>(*real_, std::move(imageFiles))) {}
#endif

HostFiles::~HostFiles() = default;

deck::NameCode HostNameCode() { return HostFiles().files().Names(); }

std::string HostFileError(std::uint32_t error) {
  // The host build's refusal of what is not a regular file; otherwise the system's words.
  if (error == win::kErrorNotSupported) return "not a regular file";
  return SystemReason(error);
}

namespace {

std::string Why(std::uint32_t error) { return HostFileError(error); }

bool IsFolder(Files& sys, const std::string& path) {
  const std::uint32_t attributes = sys.FileAttributes(path);
  return attributes != win::kInvalidFileAttributes && (attributes & win::kFileAttributeDirectory);
}

std::string OpenFailure(Files& sys, const std::string& path, std::uint32_t error) {
  return "cannot open " + QuotedPath(path) + ": " + (IsFolder(sys, path) ? "it is a folder" : Why(error));
}

}  // namespace

std::vector<std::uint8_t> ReadHostFile(const std::string& path, std::uint64_t limit) {
  HostFiles files;
  Files& sys = files.files();
  // Said before opening: a device may refuse the open with a reason that names none.
  if (const FileKind kind = sys.Examine(path).kind;
      kind != FileKind::Missing && kind != FileKind::Regular && kind != FileKind::Link) {
    throw CommandError("cannot read " + QuotedPath(path) + ": it is " + FileKindText(kind) + ", not a regular file");
  }
  const OpenResult f = sys.OpenFile(path, win::kGenericRead, win::kFileShareRead | win::kFileShareWrite |
                                    win::kFileShareDelete, win::kOpenExisting, 0);
  if (!f.ok()) throw CommandError(OpenFailure(sys, path, f.error), f.error);
  struct Closer {
    Files& sys;
    Handle h;
    ~Closer() { sys.Close(h); }
  } closer{sys, f.handle};
  std::uint64_t size = 0;
  std::uint32_t error = 0;
  // A device or pipe that slipped through has no size: refused rather than read forever.
  if (!sys.FileSize(f.handle, size, error)) throw CommandError("cannot read " + QuotedPath(path) + ": not a regular file");
  if (size > limit) {
    throw CommandError(QuotedPath(path) + " is too large (" + std::to_string(size) + " bytes; at most " +
                       std::to_string(limit) + ")");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto want = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    const SysResult r = sys.Read(f.handle, bytes.data() + done, want);
    if (!r) throw CommandError("cannot read " + QuotedPath(path) + ": " + Why(r.error), r.error);
    if (r.bytes == 0) break;  // shrunk while being read
    done += r.bytes;
  }
  bytes.resize(done);
  return bytes;
}

HostOutputFile::HostOutputFile(std::string path, const std::vector<std::string>& imageFiles)
    : files_(imageFiles), path_(std::move(path)), part_(files_.files()) {
  const OutputCheck check = part_.Create(path_);
  if (!check) throw CommandError("cannot write " + QuotedPath(path_) + ": " + RefusalText(check));
  if (!part_.IsOpen()) {
    throw CommandError(OpenFailure(files_.files(), part_.partPath(), part_.lastError()), part_.lastError());
  }
}

HostOutputFile::~HostOutputFile() {
  if (!part_.Replaced()) part_.Remove();
}

void HostOutputFile::Write(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(size, 1u << 20));
    const SysResult r = part_.Write(p, n);
    if (!r || r.bytes != n) {
      part_.Remove();
      const std::uint32_t error = r.ok ? win::kErrorDiskFull : r.error;
      throw CommandError("cannot write " + QuotedPath(path_) + ": " + Why(error), error);
    }
    p += n;
    size -= n;
  }
}

void HostOutputFile::Print(const std::function<void(std::FILE*)>& print) {
  // The part file was made (and its place checked) by the constructor; its contents are
  // printed into it now.
  Finish();
  std::FILE* f = CreateHostFile(part_.partPath());
  if (!f) throw CommandError("cannot write " + QuotedPath(part_.partPath()));
  print(f);
  const bool written = std::ferror(f) == 0;
  if (std::fclose(f) != 0 || !written) throw CommandError("cannot write " + QuotedPath(path_) + ": " + Why(win::kErrorDiskFull));
}

void HostOutputFile::Finish() {
  if (finished_) return;
  if (!part_.Close()) {
    part_.Remove();
    throw CommandError("cannot write " + QuotedPath(path_) + ": " + Why(part_.lastError()));
  }
  finished_ = true;
}

void HostOutputFile::Commit() {
  Finish();
  if (part_.Replace()) return;
  // The rename leaves the target as it was when it fails; the new copy goes.
  const std::string why = !part_.check() ? RefusalText(part_.check()) : Why(part_.lastError());
  part_.Remove();
  throw CommandError("cannot replace " + QuotedPath(path_) + ": " + why + "; it is left as it was");
}

}  // namespace deckinfo
