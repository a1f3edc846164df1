#include "platform/OutputFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/FileNames.h"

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


// The part file's name: NAME.part, or where that would be longer than a file system takes
// a name (255), the name's first whole characters, "~" and a check number of the whole
// name, so that a long name that is legal still gets written and the next run finds the
// same part file.
std::string PartPathFor(NameCode code, const std::string& path) {
  constexpr std::size_t kLongestName = 255;
  const std::size_t sep = LastSeparator(code, path);
  const std::size_t nameAt = sep == std::string::npos ? 0 : sep + 1;
  const std::size_t nameBytes = path.size() - nameAt;
  const std::size_t suffix = std::strlen(kPartSuffix);
  // A name too long itself is left to fail at once, before anything is read for it.
  if (nameBytes + suffix <= kLongestName || nameBytes > kLongestName) return path + kPartSuffix;
  std::uint32_t check = 2166136261u;  // FNV-1a
  for (std::size_t i = nameAt; i < path.size(); ++i) check = (check ^ static_cast<unsigned char>(path[i])) * 16777619u;
  char tail[16];
  std::snprintf(tail, sizeof tail, "~%08X", static_cast<unsigned>(check));
  const std::size_t room = kLongestName - suffix - std::strlen(tail);
  std::size_t end = nameAt;
  while (end < path.size()) {
    const std::size_t n = NameCharBytes(code, path, end);
    if (end + n - nameAt > room) break;
    end += n;
  }
  // A UTF-8 character is whole when the next byte does not continue it.
  while (code == NameCode::Utf8 && end > nameAt && (static_cast<unsigned char>(path[end]) & 0xC0) == 0x80) --end;
  return path.substr(0, end) + tail + kPartSuffix;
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
  return "something else";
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
  if (!IsOpen()) return;
  // Left unfinished, as it stands: the mark still in place.
  Drain();
  files_.Close(handle_);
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
  part_ = PartPathFor(files_.Names(), path);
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
  filePointer_ = 0;
  pending_ = 0;
  writeError_ = 0;
  if (!buffer_) buffer_.reset(new (std::nothrow) std::uint8_t[kBufferBytes]);
  const SysResult r = WriteAt(0, kMark.data(), kMarkBytes);
  if (!r) {
    lastError_ = r.error;
    Remove();
    return check_;
  }
  return check_;
}

SysResult PartFile::WriteAt(std::uint64_t offset, const std::uint8_t* data, std::uint32_t size) {
  if (filePointer_ != offset) {
    const SysResult r = files_.Seek(handle_, offset);
    if (!r) return r;
    filePointer_ = offset;
  }
  SysResult r = files_.Write(handle_, data, size);
  filePointer_ += r.bytes;
  if (r && r.bytes != size) r = SysResult{false, win::kErrorDiskFull, r.bytes};
  return r;
}

SysResult PartFile::Drain() {
  if (writeError_) return SysResult{false, lastError_ = writeError_, 0};
  if (pending_ == 0) return SysResult{true, 0, 0};
  const std::uint32_t n = pending_;
  pending_ = 0;
  const SysResult r = WriteAt(bufferAt_, buffer_.get(), n);
  return r ? r : Failed(r);
}

SysResult PartFile::Failed(SysResult r) {
  writeError_ = r.error ? r.error : win::kErrorIoDevice;
  lastError_ = writeError_;
  pending_ = 0;
  return SysResult{false, writeError_, 0};
}

SysResult PartFile::Write(const void* data, std::uint32_t size) {
  if (writeError_) return SysResult{false, lastError_ = writeError_, 0};
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::uint32_t done = 0;
  // The first bytes are kept aside; the mark stays in their place until Close.
  if (position_ < kMarkBytes && size > 0) {
    done = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, kMarkBytes - position_));
    std::memcpy(head_.data() + position_, p, done);
    position_ += done;
    size_ = std::max(size_, position_);
  }
  const std::uint32_t rest = size - done;
  if (rest > 0) {
    // Buffered bytes always end at position_: Seek drains them first.
    if (pending_ > 0 && rest > kBufferBytes - pending_) {
      if (const SysResult r = Drain(); !r) return r;
    }
    if (!buffer_ || rest >= kBufferBytes) {
      if (const SysResult r = WriteAt(position_, p + done, rest); !r) return Failed(r);
    } else {
      if (pending_ == 0) bufferAt_ = position_;
      std::memcpy(buffer_.get() + pending_, p + done, rest);
      pending_ += rest;
    }
    position_ += rest;
    size_ = std::max(size_, position_);
  }
  lastError_ = 0;
  return SysResult{true, 0, size};
}

SysResult PartFile::Seek(std::uint64_t offset) {
  if (writeError_) return SysResult{false, lastError_ = writeError_, 0};
  // The system's file pointer follows at the next write.
  if (offset != position_) {
    if (const SysResult r = Drain(); !r) return r;
    position_ = offset;
  }
  lastError_ = 0;
  return SysResult{true, 0, 0};
}

bool PartFile::Close() {
  if (!IsOpen()) return true;
  SysResult r = Drain();
  const std::uint32_t head = static_cast<std::uint32_t>(std::min<std::uint64_t>(size_, kMarkBytes));
  if (r) r = WriteAt(0, head_.data(), head);
  // A file shorter than the mark ends where its own bytes end (the pointer stands there).
  if (r && size_ < kMarkBytes) r = files_.SetEnd(handle_);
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

bool PartFile::FlushPart() {
  const OpenResult f = files_.OpenFile(part_, win::kGenericWrite, win::kFileShareRead, win::kOpenExisting,
                                       win::kFileAttributeNormal);
  SysResult r = f.ok() ? files_.Flush(f.handle) : SysResult{false, f.error, 0};
  if (f.ok() && !files_.Close(f.handle) && r) r = SysResult{false, win::kErrorIoDevice, 0};
  if (!r) lastError_ = r.error ? r.error : win::kErrorIoDevice;
  return r.ok;
}

bool PartFile::Replace() {
  if (IsOpen() && !Close()) return false;
  // The target may have become something else while the file was written.
  check_ = CheckOutput(files_, path_);
  if (!check_) {
    lastError_ = win::kErrorAccessDenied;
    return false;
  }
  // An older file gives way only to one the disk holds; a new name has nothing to lose and
  // is taken without a flush, unless a file appeared there meanwhile.
  const bool replacing = check_.kind != FileKind::Missing;
  if (replacing && !FlushPart()) return false;
  SysResult r = files_.RenameFile(part_, path_, replacing);
  if (!replacing && !r && (r.error == win::kErrorAlreadyExists || r.error == win::kErrorFileExists)) {
    if (!FlushPart()) return false;
    r = files_.RenameFile(part_, path_, true);
  }
  if (!r) {
    lastError_ = r.error ? r.error : win::kErrorIoDevice;
    return false;
  }
  replaced_ = true;
  return true;
}

bool PartFile::Remove() {
  if (part_.empty()) return true;
  pending_ = 0;
  if (IsOpen()) {
    files_.Close(handle_);
    handle_ = kInvalidHandle;
  }
  return static_cast<bool>(files_.RemoveFile(replaced_ ? path_ : part_));
}

}  // namespace deck
