#include "platform/OutputFile.h"

#include <algorithm>
#include <cstring>

namespace deck {

namespace {

// Stands in a part file's first bytes until it is complete: no WAV, BIN, sheet or text
// starts so.
constexpr std::array<std::uint8_t, PartFile::kMarkBytes> kMark = {0x00, 'D', 'E', 'C', 'K', ' ', 'P', 'A',
                                                                   'R', 'T', 0x00, 0xFF, 0x1A, 0x0D, 0x0A, 0x00};

bool SameName(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return up(x) == up(y);
  });
}

}  // namespace

const char* FileKindText(FileKind kind) {
  switch (kind) {
    case FileKind::Missing: return "missing";
    case FileKind::Regular: return "a regular file";
    case FileKind::Folder: return "a folder";
    case FileKind::Link: return "a symbolic link";
    case FileKind::Device: return "a device";
    case FileKind::Pipe: return "a pipe (FIFO)";
    case FileKind::Other: break;
  }
  return "not a regular file";
}

bool SameFile(Files& files, const std::string& a, const std::string& b) {
  const FileFacts fa = files.Examine(a), fb = files.Examine(b);
  if (fa.kind == FileKind::Missing || fb.kind == FileKind::Missing) return false;
  if (fa.identified && fb.identified) return fa.volume == fb.volume && fa.index == fb.index;
  return SameName(a, b);
}

const std::string* FileAmong(Files& files, const std::string& path, const std::vector<std::string>& sources) {
  const FileFacts target = files.Examine(path);
  if (target.kind == FileKind::Missing) return nullptr;
  for (const std::string& s : sources) {
    const FileFacts f = files.Examine(s);
    if (f.kind == FileKind::Missing) continue;
    const bool same = target.identified && f.identified ? target.volume == f.volume && target.index == f.index
                                                        : SameName(path, s);
    if (same) return &s;
  }
  return nullptr;
}

OutputCheck CheckOutput(Files& files, const std::string& path) {
  OutputCheck c;
  c.kind = files.Examine(path).kind;
  if (c.kind != FileKind::Missing && c.kind != FileKind::Regular) {
    c.refusal = OutputRefusal::NotRegular;
  } else {
    const std::vector<std::string> images = files.ImageFiles();
    if (const std::string* image = FileAmong(files, path, images)) {
      c.refusal = OutputRefusal::ImageFile;
      c.imageFile = *image;
    }
  }
  return c;
}

std::string RefusalText(const OutputCheck& check) {
  switch (check.refusal) {
    case OutputRefusal::None: break;
    case OutputRefusal::NotRegular: return std::string("it is ") + FileKindText(check.kind) + ", not a regular file";
    case OutputRefusal::ImageFile: return "it is one of the files the disc is read from";
    case OutputRefusal::PartInTheWay:
      return std::string("its temporary name (") + kPartSuffix + " added) is taken by a file this program did not leave";
  }
  return {};
}

PartFile::~PartFile() {
  if (IsOpen()) files_.Close(handle_);
}

bool PartFile::IsStalePart() {
  if (files_.Examine(part_).kind != FileKind::Regular) return false;
  const OpenResult f = files_.OpenFile(part_, win::kGenericRead, win::kFileShareRead | win::kFileShareWrite,
                                       win::kOpenExisting, 0);
  if (!f.ok()) return false;
  std::array<std::uint8_t, kMarkBytes> head{};
  const SysResult r = files_.Read(f.handle, head.data(), kMarkBytes);
  files_.Close(f.handle);
  // An empty one holds nothing to lose (a run killed as it began to print into it).
  return r && (r.bytes == 0 || (r.bytes == kMarkBytes && head == kMark));
}

OutputCheck PartFile::Create(const std::string& path) {
  path_ = path;
  part_ = path + kPartSuffix;
  position_ = size_ = 0;
  replaced_ = false;
  lastError_ = 0;
  check_ = CheckOutput(files_, path_);
  if (!check_) return check_;
  OpenResult f;
  for (int attempt = 0; attempt < 2; ++attempt) {
    f = files_.OpenFile(part_, win::kGenericWrite, win::kFileShareRead, win::kCreateNew, win::kFileAttributeNormal);
    if (f.ok() || (f.error != win::kErrorFileExists && f.error != win::kErrorAlreadyExists)) break;
    if (attempt > 0 || !IsStalePart()) {
      check_.refusal = OutputRefusal::PartInTheWay;
      lastError_ = f.error;
      return check_;
    }
    files_.RemoveFile(part_);
  }
  if (!f.ok()) {
    lastError_ = f.error ? f.error : win::kErrorInvalidFunction;
    return check_;
  }
  handle_ = f.handle;
  SysResult r = files_.Write(handle_, kMark.data(), kMarkBytes);
  if (r && r.bytes == kMarkBytes) r = files_.Seek(handle_, 0);
  else if (r) r = SysResult{false, win::kErrorDiskFull, 0};
  if (!r) {
    lastError_ = r.error;
    Remove();
    return check_;
  }
  return check_;
}

SysResult PartFile::Write(const void* data, std::uint32_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::uint32_t done = 0;
  // The first bytes are kept aside; the mark stays in their place until Close.
  if (position_ < kMarkBytes && size > 0) {
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, kMarkBytes - position_));
    std::memcpy(head_.data() + position_, p, n);
    done = n;
    position_ += n;
    size_ = std::max(size_, position_);
    if (done < size) {
      const SysResult r = files_.Seek(handle_, position_);
      if (!r) {
        lastError_ = r.error;
        return SysResult{false, r.error, done};
      }
    }
  }
  SysResult r{true, 0, 0};
  if (done < size) r = files_.Write(handle_, p + done, size - done);
  position_ += r.bytes;
  size_ = std::max(size_, position_);
  lastError_ = r.ok ? 0 : r.error;
  return SysResult{r.ok, r.error, done + r.bytes};
}

SysResult PartFile::Seek(std::uint64_t offset) {
  // Within the mark nothing is written (Write moves the file's pointer past it itself).
  const SysResult r = offset < kMarkBytes ? SysResult{true, 0, 0} : files_.Seek(handle_, offset);
  if (r) position_ = offset;
  lastError_ = r.ok ? 0 : r.error;
  return r;
}

bool PartFile::Close() {
  if (!IsOpen()) return true;
  const std::uint32_t head = static_cast<std::uint32_t>(std::min<std::uint64_t>(size_, kMarkBytes));
  SysResult r = files_.Seek(handle_, 0);
  if (r) r = files_.Write(handle_, head_.data(), head);
  if (r && r.bytes != head) r = SysResult{false, win::kErrorDiskFull, 0};
  // A file shorter than the mark ends where its own bytes end.
  if (r && size_ < kMarkBytes) {
    r = files_.Seek(handle_, size_);
    if (r) r = files_.SetEnd(handle_);
  }
  if (r) r = files_.Flush(handle_);
  const bool closed = files_.Close(handle_);
  handle_ = kInvalidHandle;
  if (!r) {
    lastError_ = r.error ? r.error : win::kErrorIoDevice;
    return false;
  }
  if (!closed) {
    lastError_ = win::kErrorIoDevice;
    return false;
  }
  return true;
}

bool PartFile::Replace() {
  if (IsOpen() && !Close()) return false;
  // The target may have become something else while the file was written.
  check_ = CheckOutput(files_, path_);
  if (!check_) {
    lastError_ = win::kErrorAccessDenied;
    return false;
  }
  const SysResult r = files_.RenameFile(part_, path_, true);
  if (!r) {
    lastError_ = r.error ? r.error : win::kErrorIoDevice;
    return false;
  }
  replaced_ = true;
  return true;
}

bool PartFile::Remove() {
  if (part_.empty()) return true;
  if (IsOpen()) {
    files_.Close(handle_);
    handle_ = kInvalidHandle;
  }
  return static_cast<bool>(files_.RemoveFile(replaced_ ? path_ : part_));
}

}  // namespace deck
