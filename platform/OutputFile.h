#pragma once
// Writing a user's file without ever losing one: the new contents go to a temporary file
// beside the target ("NAME.part"), which replaces the target only once it is complete.
// Until then its first bytes hold a mark, so a part file left by a killed run is known as
// ours and removed by the next one, while a file of the same name that is not ours is
// never touched. A target that exists and is not a regular file, or that is one of the
// files an image drive reads its disc from, is refused before anything is written.
//
// Writes are gathered in memory and reach the file in large pieces. The part file is
// flushed to disk only when it is about to replace an existing file: an older file is
// never exchanged for one the disk does not hold yet, while a new name, with nothing to
// lose, costs no flush (after a power cut it may be found short, never in the place of
// what was there).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/System.h"

namespace deck {

// What a path that is not a regular file is, in words ("a folder", "a device").
const char* FileKindText(FileKind kind);

// Whether a and b are one file: by identity where the system knows it (another name, a
// link or a different spelling of the same file counts), otherwise by the names.
bool SameFile(Files& files, const std::string& a, const std::string& b);

// The first of sources that path names, or null.
const std::string* FileAmong(Files& files, const std::string& path, const std::vector<std::string>& sources);

enum class OutputRefusal : std::uint8_t {
  None,
  NotRegular,  // the target exists and is not a regular file (kind says what it is)
  ImageFile,   // the target is one of the image drives' files (imageFile says which)
  PartInTheWay,  // NAME.part exists and was not left by this program
};

struct OutputCheck {
  OutputRefusal refusal = OutputRefusal::None;
  FileKind kind = FileKind::Missing;
  std::string imageFile;
  explicit operator bool() const { return refusal == OutputRefusal::None; }
};

// Whether path may be written: it is missing or a regular file, and none of the image
// drives' files (files.ImageFiles()).
OutputCheck CheckOutput(Files& files, const std::string& path);

// What a refusal means, in words, for a message about the target ("it is a folder, ...").
std::string RefusalText(const OutputCheck& check);

inline constexpr const char* kPartSuffix = ".part";

class PartFile {
 public:
  explicit PartFile(Files& files) : files_(files) {}
  // An open part file is closed and stays: whether it is removed is the owner's decision.
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  // Checks the target and creates NAME.part (removing a stale one of ours first). The
  // error of a failed creation is in lastError.
  OutputCheck Create(const std::string& path);
  // Buffered: an error may belong to bytes of an earlier call. After one, every further
  // call fails alike, so a file that lost bytes is never completed.
  SysResult Write(const void* data, std::uint32_t size);
  SysResult Seek(std::uint64_t offset);
  // Writes out what is buffered (Seek and Close do so as well).
  SysResult Drain();
  // Writes what is buffered, puts the first bytes in place of the mark and closes the
  // file; false with lastError.
  bool Close();
  // Moves the closed part file over the target (checked again), flushed to disk first when
  // the target exists; false with lastError or a refusal in check(). The target is then
  // either the old file or the new one, whole.
  bool Replace();
  // Removes the part file, or after Replace the finished file; an open one is closed first.
  bool Remove();

  bool IsOpen() const { return handle_ != kInvalidHandle; }
  bool Replaced() const { return replaced_; }
  const std::string& path() const { return path_; }
  const std::string& partPath() const { return part_; }
  std::uint32_t lastError() const { return lastError_; }
  const OutputCheck& check() const { return check_; }

  static constexpr std::size_t kMarkBytes = 16;
  // A 74-minute disc's WAV files then take about 750 writes instead of 25,000, and the
  // buffer stays a small part of even a 95-era machine's memory, for one file at a time.
  static constexpr std::uint32_t kBufferBytes = 1u << 20;

 private:
  bool IsStalePart();
  SysResult WriteAt(std::uint64_t offset, const std::uint8_t* data, std::uint32_t size);
  SysResult Failed(SysResult r);
  bool FlushPart();

  Files& files_;
  std::string path_, part_;
  Handle handle_ = kInvalidHandle;
  std::uint64_t position_ = 0, size_ = 0;
  std::uint64_t filePointer_ = 0;  // where the system's file pointer stands
  std::unique_ptr<std::uint8_t[]> buffer_;  // null when memory is short: writes go straight
  std::uint32_t pending_ = 0;       // buffered bytes, for the file from bufferAt_ on
  std::uint64_t bufferAt_ = 0;
  std::array<std::uint8_t, kMarkBytes> head_{};  // the real first bytes, written by Close
  std::uint32_t lastError_ = 0;
  std::uint32_t writeError_ = 0;  // the first failed write's error, kept
  bool replaced_ = false;
  OutputCheck check_;
};

}  // namespace deck
