#include "wavexport/WavWriter.h"

#include <cstring>

#include "platform/ByteOrder.h"

namespace deck {

RiffFile::~RiffFile() = default;

bool RiffFile::Open(const std::string& path, Mode) {
  name_ = path;
  position_ = 0;
  const OutputCheck check = part_.Create(path);
  if (!check) {
    lastError_ = check.refusal == OutputRefusal::PartInTheWay ? win::kErrorFileExists : win::kErrorAccessDenied;
    return false;
  }
  lastError_ = part_.IsOpen() ? 0 : (part_.lastError() ? part_.lastError() : win::kErrorInvalidFunction);
  return part_.IsOpen();
}

bool RiffFile::WriteAll(const void* bytes, std::uint32_t count) {
  std::uint32_t written = 0;
  if (WriteRaw(bytes, count, written) != 0) return false;
  if (written != count) {
    lastError_ = win::kErrorDiskFull;
    return false;
  }
  return true;
}

bool RiffFile::SeekTo(std::uint64_t offset) {
  SysResult r = part_.Seek(offset);
  if (!r) {
    lastError_ = r.error ? r.error : win::kErrorInvalidFunction;
    return false;
  }
  position_ = offset;
  return true;
}

bool RiffFile::CreateChunk(ChunkRecord& record, bool createForm) {
  std::uint8_t header[12];
  std::uint32_t n = 8;
  PutLe32(header, createForm ? FourCc("RIFF") : record.id);
  PutLe32(header + 4, record.size);
  if (createForm) {
    PutLe32(header + 8, record.formType);
    n = 12;
  }
  // The form type belongs to the form chunk's data, so its size counts it.
  record.dataOffset = position_ + 8;
  if (!WriteAll(header, n)) return false;
  lastError_ = 0;
  return true;
}

bool RiffFile::Ascend(ChunkRecord& record) {
  const std::uint64_t end = position_;
  const std::uint64_t size = end - record.dataOffset;
  if (size != record.size) {
    std::uint8_t field[4];
    PutLe32(field, static_cast<std::uint32_t>(size));
    if (!SeekTo(record.dataOffset - 4) || !WriteAll(field, 4) || !SeekTo(end)) return false;
    record.size = static_cast<std::uint32_t>(size);
  }
  if (size & 1) {
    const std::uint8_t pad = 0;
    if (!WriteAll(&pad, 1)) return false;
  }
  lastError_ = 0;
  return true;
}

std::uint32_t RiffFile::WriteRaw(const void* bytes, std::uint32_t count, std::uint32_t& written) {
  SysResult r = part_.Write(bytes, count);
  written = r.bytes;
  position_ += r.bytes;
  lastError_ = r.ok ? 0 : (r.error ? r.error : win::kErrorInvalidFunction);
  return lastError_;
}

bool RiffFile::Drain() {
  const SysResult r = part_.Drain();
  lastError_ = r.ok ? 0 : r.error;
  return r.ok;
}

bool RiffFile::Close() {
  const bool ok = part_.Close();
  lastError_ = ok ? 0 : part_.lastError();
  return ok;
}

bool RiffFile::Replace() {
  const bool ok = part_.Replace();
  lastError_ = ok ? 0 : part_.lastError();
  return ok;
}

bool RiffFile::RemoveFile() { return part_.Remove(); }

// Without Finish the sizes stay at their placeholders: such a file is never taken for a
// complete one by a reader that checks them.
WavWriter::~WavWriter() = default;

WavStatus WavWriter::Create(const std::string& path) {
  if (!Open(path, Mode::CreateWrite)) return WavOpenFailed;
  form_.formType = FourCc("WAVE");
  if (!CreateChunk(form_, true)) return WavChunkFailed;
  sub_.id = FourCc("fmt ");
  sub_.size = 16;
  if (!CreateChunk(sub_, false)) return WavChunkFailed;
  std::uint8_t fmt[16];
  PutLe16(fmt, formatTag_);
  PutLe16(fmt + 2, channels_);
  PutLe32(fmt + 4, sampleRate_);
  PutLe32(fmt + 8, byteRate_);
  PutLe16(fmt + 12, blockAlign_);
  PutLe16(fmt + 14, bitsPerSample_);
  std::uint32_t written = 0;
  if (WriteRaw(fmt, sizeof fmt, written) != 0) return WavWriteFailed;
  if (!Ascend(sub_)) return WavChunkFailed;
  // The size field keeps 16 from "fmt ": the data chunk's placeholder until Finish.
  sub_.id = FourCc("data");
  if (!CreateChunk(sub_, false)) return WavChunkFailed;
  return WavOk;
}

WavStatus WavWriter::Write(const void* bytes, std::uint32_t count) {
  std::uint32_t written = 0;
  if (WriteRaw(bytes, count, written) != 0 || written != count) return WavWriteFailed;
  return WavOk;
}

WavStatus WavWriter::Finish() {
  if (!IsOpen()) return WavOk;
  // Samples that never reached the file are a failed write, as they would be at once
  // without the buffer.
  if (!Drain()) return WavWriteFailed;
  if (!Ascend(sub_)) return WavChunkFailed;
  if (!Ascend(form_)) return WavChunkFailed;
  if (!Close()) return WavCloseFailed;
  if (!Replace()) return WavReplaceFailed;
  return WavOk;
}

bool WavWriter::Remove() {
  if (name().empty()) return true;
  return RemoveFile();
}

}  // namespace deck
