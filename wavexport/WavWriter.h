#pragma once
// One audio track as a RIFF/WAVE file of 16-bit stereo PCM at 44,100 Hz: the 44-byte
// header, then the CD-DA sectors exactly as read. Files go through the seam in large
// pieces: a Write's error may show at a later call, at the latest in Finish. The file is written as NAME.part and replaces an
// existing NAME only when Finish has completed it, so a failed or stopped save never costs
// the user the file that was there. The writer never deletes a file by itself; the reading
// worker decides what is removed after a failure.

#include <cstdint>
#include <string>

#include "platform/OutputFile.h"
#include "platform/System.h"

namespace deck {

enum WavStatus : std::uint32_t {
  WavOk = 0,
  WavOpenFailed = 1,
  WavCloseFailed = 2,
  WavReplaceFailed = 4,  // complete, but it could not take the place of the old file
  WavChunkFailed = 16,
  WavWriteFailed = 32,
};

constexpr std::uint32_t FourCc(const char (&s)[5]) {
  return std::uint32_t{static_cast<std::uint8_t>(s[0])} | std::uint32_t{static_cast<std::uint8_t>(s[1])} << 8 |
         std::uint32_t{static_cast<std::uint8_t>(s[2])} << 16 | std::uint32_t{static_cast<std::uint8_t>(s[3])} << 24;
}

struct ChunkRecord {
  std::uint32_t id = 0;
  std::uint32_t size = 0;
  std::uint32_t formType = 0;
  std::uint64_t dataOffset = 0;  // where the chunk's data begins, set by CreateChunk
  std::uint32_t flags = 0;
};

// A file opened for RIFF chunk output. Each operation stores its platform error in
// lastError (0 = success).
class RiffFile {
 public:
  enum class Mode { CreateWrite };  // an existing file is replaced by the finished one

  explicit RiffFile(Files& files) : files_(files), part_(files) {}
  RiffFile(const RiffFile&) = delete;
  RiffFile& operator=(const RiffFile&) = delete;
  virtual ~RiffFile();

  bool Open(const std::string& path, Mode mode);
  bool CreateChunk(ChunkRecord& record, bool createForm);
  bool Ascend(ChunkRecord& record);
  // Nonzero only when the platform reports a write error; a short count is not an error here.
  std::uint32_t WriteRaw(const void* bytes, std::uint32_t count, std::uint32_t& written);
  // Writes out what the file keeps in memory.
  bool Drain();
  bool Close();
  // After Close: the finished file takes the target's place.
  bool Replace();
  // The part file, or after Replace the finished file.
  bool RemoveFile();

  bool IsOpen() const { return part_.IsOpen(); }
  const std::string& name() const { return name_; }
  // Why Open refused the target, when it did.
  const OutputCheck& check() const { return part_.check(); }
  std::uint32_t lastError() const { return lastError_; }

 protected:
  Files& files_;

 private:
  bool WriteAll(const void* bytes, std::uint32_t count);
  bool SeekTo(std::uint64_t offset);

  PartFile part_;
  std::string name_;
  std::uint32_t lastError_ = 0;
  std::uint64_t position_ = 0;  // the seam has no "tell"; the file offset is followed here
};

class WavWriter : public RiffFile {
 public:
  explicit WavWriter(Files& files) : RiffFile(files) {}
  ~WavWriter() override;

  WavStatus Create(const std::string& path);
  WavStatus Write(const void* bytes, std::uint32_t count);
  WavStatus Finish();
  bool Remove();

 private:
  const std::uint16_t formatTag_ = 1;
  const std::uint16_t channels_ = 2;
  const std::uint32_t sampleRate_ = 44100;
  const std::uint32_t byteRate_ = 176400;
  const std::uint16_t blockAlign_ = 4;
  const std::uint16_t bitsPerSample_ = 16;
  const std::uint16_t extraSize_ = 0;  // kept for the format record; never written
  ChunkRecord form_;
  ChunkRecord sub_;  // "fmt ", then reused for "data"
};

inline constexpr std::uint32_t kWavHeaderBytes = 44;

}  // namespace deck
