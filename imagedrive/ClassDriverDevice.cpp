// The NT device files of a target: the CD-ROM class driver's audio codes (served by
// turning each into the command blocks the real class driver sends), the storage and
// disk codes, the SCSI address, and pass-through; plus "\\.\ScsiN:" of the port driver.

#include <algorithm>
#include <array>

#include "imagedrive/MachineImpl.h"
#include "platform/CdFrames.h"
#include "platform/WireAddress.h"

namespace deck::emu {

namespace {

using namespace deck::win;

constexpr std::uint32_t kReadToc = 0x24000, kCheckVerify = 0x24800, kPlayMsf = 0x24018, kSeekMsf = 0x24004,
                        kStopAudio = 0x24008, kPauseAudio = 0x2400C, kResumeAudio = 0x24010,
                        kReadQChannel = 0x2402C, kLoadMedia = 0x2480C, kEjectMedia = 0x2D4808,
                        kStorageCheckVerify = 0x2D4800, kStorageLoadMedia = 0x2D480C,
                        kGetInquiryData = 0x4100C, kGetAddress = 0x41018, kPassThroughDirect = 0x4D014,
                        kPartitionInfo = 0x74004, kMediaTypes = 0x70C00;

constexpr std::uint32_t kTocBytes = 804;

SysResult Ok(std::uint32_t bytes = 0) { return SysResult{true, 0, bytes}; }
SysResult Fail(std::uint32_t error) { return SysResult{false, error, 0}; }

// The class driver's reading of a failed command, as Win32 sees it.
std::uint32_t ErrorOf(const TargetReply& r) {
  if (!r.answered) return kErrorSemTimeout;
  if (r.transportFailure) return kErrorIoDevice;
  if (r.status == 0x00) return 0;
  if (r.status == 0x08) return kErrorBusy;
  if (r.status != 0x02) return kErrorIoDevice;
  SenseCode s = SenseOf(r);
  switch (s.key) {
    case 0x00: case 0x01: return 0;
    case 0x02: return s.asc == 0x3A ? kErrorNoMediaInDrive : kErrorNotReady;
    case 0x03: return s.asc == 0x30 ? kErrorUnrecognizedMedia : 23;  // ERROR_CRC
    case 0x05: return kErrorInvalidFunction;                          // invalid device request
    case 0x06: return kErrorMediaChanged;
    case 0x07: return 19;                                             // ERROR_WRITE_PROTECT
    default: return kErrorIoDevice;
  }
}

// A control code names the access it needs (bits 15..14: 1 read, 2 write); NT sends the
// request only when the handle was opened with it. Wine does not check.
bool AccessAllows(const Machine::Impl& m, std::uint32_t code, std::uint32_t access) {
  if (m.d.wine) return true;
  std::uint32_t required = (code >> 14) & 3;
  if ((required & 1) && !(access & kGenericRead)) return false;
  if ((required & 2) && !(access & kGenericWrite)) return false;
  return true;
}

class ClassDevice : public DeviceFile {
 public:
  ClassDevice(Machine::Impl& m, int target, char letter, std::uint32_t access)
      : m_(m), target_(target), letter_(letter), access_(access), writable_((access & kGenericWrite) != 0) {}

  SysResult IoControl(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                      std::uint32_t outSize) override {
    if (!AccessAllows(m_, code, access_)) return Fail(kErrorAccessDenied);
    const bool cd = target_ >= 0 && m_.d.targets[target_].kind == TargetKind::CdRom;
    // Under Wine "\\.\CdRomN" is a plain device without audio or SCSI support.
    const bool bare = m_.d.wine && letter_ == 0;
    switch (code) {
      case kReadToc:
        if (!cd) return Fail(kErrorInvalidFunction);
        return ReadToc(out, outSize);
      case kCheckVerify:
      case kStorageCheckVerify:
        if (target_ < 0) return Ok();
        return CheckVerify(out, outSize);
      case kPlayMsf:
      case kSeekMsf:
      case kStopAudio:
      case kPauseAudio:
      case kResumeAudio:
      case kReadQChannel:
        if (!cd || bare) return Fail(kErrorInvalidFunction);
        return Audio(code, in, inSize, out, outSize);
      case kLoadMedia:
      case kStorageLoadMedia:
      case kEjectMedia: {
        if (!cd) return Fail(kErrorInvalidFunction);
        std::uint8_t cdb[6] = {0x1B, 0x01, 0, 0, static_cast<std::uint8_t>(code == kEjectMedia ? 0x02 : 0x03), 0};
        return Command(cdb, 6, nullptr, 0, DataDir::None);
      }
      case kGetAddress: {
        if (target_ < 0 || bare) return Fail(kErrorInvalidFunction);
        if (outSize < 8) return Fail(kErrorInsufficientBuffer);
        const TargetDesc& t = m_.d.targets[target_];
        auto* o = static_cast<std::uint8_t*>(out);
        PutLe32(o, 8);
        o[4] = static_cast<std::uint8_t>(t.adapter);
        o[5] = 0;  // path id: one bus per port
        o[6] = t.targetId;
        o[7] = t.lun;
        return Ok(8);
      }
      case kPassThroughDirect:
        if (target_ < 0 || bare) return Fail(kErrorInvalidFunction);
        return ServePassThrough(m_, target_, writable_, in, inSize, out, outSize);
      case kPartitionInfo:
        return PartitionInfo(out, outSize);
      case kMediaTypes:
        return MediaTypes(out, outSize);
      default:
        return Fail(kErrorInvalidFunction);
    }
  }

 private:
  // One command block; a medium change seen on the way is counted and the command sent
  // once more, as the class driver's retry does.
  SysResult Command(const std::uint8_t* cdb, std::size_t len, std::uint8_t* data, std::uint32_t length,
                    DataDir dir, std::uint32_t* transferred = nullptr) {
    Lock g(m_.lock);
    TargetReply r = m_.Execute(target_, cdb, len, data, length, dir);
    if (SenseOf(r).key == 0x06) {
      ++m_.changeCounts[target_];
      if (m_.d.verifyAfterChange) return Fail(kErrorVerifyRequired);
      r = m_.Execute(target_, cdb, len, data, length, dir);
    }
    if (transferred) *transferred = r.transferred;
    if (std::uint32_t e = ErrorOf(r)) return Fail(e);
    return Ok();
  }

  SysResult ReadToc(void* out, std::uint32_t outSize) {
    if (outSize < kTocBytes) return Fail(kErrorInsufficientBuffer);
    std::array<std::uint8_t, kTocBytes> reply{};
    std::uint8_t cdb[10] = {0x43, 0x02, 0, 0, 0, 0, 0, 0, 0, 0};
    PutBe16(cdb + 7, kTocBytes);
    std::uint32_t got = 0;
    SysResult r = Command(cdb, 10, reply.data(), kTocBytes, DataDir::In, &got);
    if (!r) return r;
    std::memcpy(out, reply.data(), kTocBytes);
    return Ok(std::min<std::uint32_t>(kTocBytes, GetBe16(reply.data()) + 2u));
  }

  SysResult CheckVerify(void* out, std::uint32_t outSize) {
    if (m_.d.wine && out && outSize) return Fail(kErrorInvalidParameter);
    if (out && outSize && outSize < 4) return Fail(kErrorInsufficientBuffer);
    std::uint8_t cdb[6] = {0x00, 0, 0, 0, 0, 0};
    SysResult r = Command(cdb, 6, nullptr, 0, DataDir::None);
    if (!r) return r;
    if (out && outSize >= 4) {
      Lock g(m_.lock);
      PutLe32(out, m_.changeCounts[target_]);
      return Ok(4);
    }
    return Ok();
  }

  SysResult Audio(std::uint32_t code, const void* in, std::uint32_t inSize, void* out, std::uint32_t outSize) {
    const auto* i = static_cast<const std::uint8_t*>(in);
    auto frames = [](const std::uint8_t* msf) { return msf[0] * 4500u + msf[1] * 75u + msf[2]; };
    switch (code) {
      case kPlayMsf: {
        if (!in || inSize < 6) return Fail(kErrorBadLength);
        std::uint32_t start = frames(i), end = frames(i + 3);
        if (start < kLbaToFrameOffset || end < start) return Fail(kErrorInvalidParameter);
        std::uint8_t cdb[12] = {0xA5};
        PutBe32(cdb + 2, start - kLbaToFrameOffset);
        PutBe32(cdb + 6, end - start);
        return Command(cdb, 12, nullptr, 0, DataDir::None);
      }
      case kSeekMsf: {
        if (!in || inSize < 3) return Fail(kErrorBadLength);
        std::uint32_t at = frames(i);
        if (at < kLbaToFrameOffset) return Fail(kErrorInvalidParameter);
        std::uint8_t cdb[10] = {0x2B};
        PutBe32(cdb + 2, at - kLbaToFrameOffset);
        return Command(cdb, 10, nullptr, 0, DataDir::None);
      }
      case kStopAudio: {
        std::uint8_t cdb[6] = {0x1B, 0x01, 0, 0, 0x00, 0};
        return Command(cdb, 6, nullptr, 0, DataDir::None);
      }
      case kPauseAudio:
      case kResumeAudio: {
        std::uint8_t cdb[10] = {0x4B};
        cdb[8] = code == kResumeAudio ? 1 : 0;
        return Command(cdb, 10, nullptr, 0, DataDir::None);
      }
      case kReadQChannel: {
        if (!in || inSize < 2) return Fail(kErrorBadLength);
        std::uint8_t format = i[0];
        if (format < 1 || format > 3) return Fail(kErrorInvalidParameter);
        std::uint32_t need = format == 1 ? 16 : 24;
        if (m_.d.wine) need = 24;  // Wine asks for the size of the whole union
        if (!out || outSize < need) return Fail(kErrorInsufficientBuffer);
        std::array<std::uint8_t, 24> reply{};
        std::uint8_t cdb[10] = {0x42, 0x02, 0x40, format, 0, 0, i[1], 0, 0, 0};
        PutBe16(cdb + 7, format == 1 ? 16 : 24);
        SysResult r = Command(cdb, 10, reply.data(), format == 1 ? 16 : 24, DataDir::In);
        if (!r) return r;
        std::uint32_t n = format == 1 ? 16 : 24;
        std::memcpy(out, reply.data(), n);
        return Ok(n);
      }
    }
    return Fail(kErrorInvalidFunction);
  }

  const FixedDiskDesc* DiskSpec() const {
    for (const FixedDiskDesc& d : m_.d.disks)
      if (letter_ && d.letter == letter_) return &d;
    return nullptr;
  }

  SysResult PartitionInfo(void* out, std::uint32_t outSize) {
    bool disk = target_ < 0 || m_.d.targets[target_].kind == TargetKind::Disk;
    if (!disk) return Fail(kErrorInvalidFunction);
    const FixedDiskDesc* fixedDisk = DiskSpec();
    if (letter_ && !fixedDisk) return Fail(kErrorInvalidFunction);
    if (fixedDisk && fixedDisk->driveType != kDriveFixed) return Fail(kErrorInvalidFunction);
    if (outSize < 32) return Fail(kErrorInsufficientBuffer);
    auto* o = static_cast<std::uint8_t*>(out);
    std::memset(o, 0, 32);
    std::uint64_t start = letter_ ? 63ull * 512 : 0, length = fixedDisk ? fixedDisk->totalBytes : 8'000'000'000ull;
    PutLe32(o, static_cast<std::uint32_t>(start));
    PutLe32(o + 4, static_cast<std::uint32_t>(start >> 32));
    PutLe32(o + 8, static_cast<std::uint32_t>(length));
    PutLe32(o + 12, static_cast<std::uint32_t>(length >> 32));
    PutLe32(o + 16, letter_ ? 63 : 0);  // hidden sectors
    PutLe32(o + 20, letter_ ? 1 : 0);   // partition number; 0 = the whole disk
    o[24] = letter_ ? fixedDisk->partitionType : 0;
    o[25] = letter_ == 'C';  // boot indicator
    o[26] = letter_ != 0;    // recognised
    return Ok(32);
  }

  SysResult MediaTypes(void* out, std::uint32_t outSize) {
    const FixedDiskDesc* fixedDisk = DiskSpec();
    bool disk = target_ < 0 || m_.d.targets[target_].kind == TargetKind::Disk;
    if (!disk) return Fail(kErrorInvalidFunction);
    // DISK_GEOMETRY: cylinders (8), media type, tracks per cylinder, sectors per track, bytes per sector.
    struct Geometry {
      std::uint32_t cylinders, type, heads, sectors;
    };
    std::vector<Geometry> list;
    if (fixedDisk && fixedDisk->driveType == kDriveRemovable) list = {{80, 2, 2, 18}, {80, 5, 2, 9}};  // 1.44 MB, 720 KB
    else list = {{1024, 12, 255, 63}};  // fixed media
    auto* o = static_cast<std::uint8_t*>(out);
    std::uint32_t fit = outSize / 24, n = std::min<std::uint32_t>(fit, static_cast<std::uint32_t>(list.size()));
    for (std::uint32_t k = 0; k < n; ++k) {
      std::uint8_t* g = o + k * 24;
      PutLe32(g, list[k].cylinders);
      PutLe32(g + 4, 0);
      PutLe32(g + 8, list[k].type);
      PutLe32(g + 12, list[k].heads);
      PutLe32(g + 16, list[k].sectors);
      PutLe32(g + 20, 512);
    }
    if (n == 0) return Fail(kErrorInsufficientBuffer);
    if (n < list.size()) return SysResult{false, kErrorMoreData, n * 24};
    return Ok(n * 24);
  }

  Machine::Impl& m_;
  int target_;
  char letter_;
  std::uint32_t access_;
  bool writable_;
};

class ScsiPortDevice : public DeviceFile {
 public:
  ScsiPortDevice(Machine::Impl& m, int port, std::uint32_t access) : m_(m), port_(port), access_(access) {}

  SysResult IoControl(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                      std::uint32_t outSize) override {
    if (!AccessAllows(m_, code, access_)) return Fail(kErrorAccessDenied);
    if (code == kGetInquiryData) return InquiryData(out, outSize);
    if (code == kPassThroughDirect) {
      const auto* block = static_cast<const std::uint8_t*>(in);
      if (!block || inSize < 44) return Fail(kErrorInvalidParameter);
      int target = m_.FindTarget(port_, block[4], block[5]);
      if (target < 0) return Fail(kErrorSemTimeout);  // selection time-out on the bus
      return ServePassThrough(m_, target, true, in, inSize, out, outSize);
    }
    return Fail(kErrorInvalidFunction);
  }

 private:
  // SCSI_ADAPTER_BUS_INFO with one bus, then a chain of SCSI_INQUIRY_DATA records.
  SysResult InquiryData(void* out, std::uint32_t outSize) {
    std::vector<std::uint8_t> buf(12);
    buf[0] = 1;  // buses
    std::uint32_t units = 0;
    buf[5] = m_.d.adapters[port_].scsiId;  // initiator bus id
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < m_.d.targets.size(); ++i) {
      const TargetDesc& t = m_.d.targets[i];
      if (t.adapter != port_) continue;
      std::vector<std::uint8_t> inq = m_.Inquiry(static_cast<int>(i));
      if (inq.empty()) continue;
      std::uint32_t at = static_cast<std::uint32_t>((buf.size() + 7) & ~std::size_t{7});
      buf.resize(at + 12 + 36);
      std::uint8_t* r = &buf[at];
      r[0] = 0;  // path id
      r[1] = t.targetId;
      r[2] = t.lun;
      r[3] = 1;  // claimed by a class driver
      PutLe32(r + 4, 36);
      std::memcpy(r + 12, inq.data(), std::min<std::size_t>(inq.size(), 36));
      if (previous) PutLe32(&buf[previous + 8], at);
      else PutLe32(&buf[8], at);  // the bus's first record
      previous = at;
      ++units;
    }
    buf[4] = static_cast<std::uint8_t>(units);
    if (outSize < buf.size()) return Fail(kErrorInsufficientBuffer);
    std::memcpy(out, buf.data(), buf.size());
    return Ok(static_cast<std::uint32_t>(buf.size()));
  }

  Machine::Impl& m_;
  int port_;
  std::uint32_t access_;
};

}  // namespace

SysResult ServePassThrough(Machine::Impl& m, int target, bool writable, const void* in, std::uint32_t inSize,
                           void* out, std::uint32_t outSize) {
  // Wine takes the block from the output buffer; NT from the input and writes it back.
  const auto* src = static_cast<const std::uint8_t*>(m.d.wine ? out : in);
  std::uint32_t srcSize = m.d.wine ? outSize : inSize;
  if (!src || srcSize < 44 || GetLe16(src) != 44) return Fail(kErrorInvalidParameter);
  std::array<std::uint8_t, 64> block{};
  std::memcpy(block.data(), src, std::min<std::uint32_t>(srcSize, 64));
  std::uint8_t cdbLength = block[6], senseLength = block[7], direction = block[8];
  std::uint32_t length = GetLe32(&block[12]), senseOffset = GetLe32(&block[24]);
  if (cdbLength == 0 || cdbLength > 16 || direction > 2) return Fail(kErrorInvalidParameter);
  auto* data = static_cast<std::uint8_t*>(FromWireAddress(GetLe32(&block[20])));
  if (length && !data) return Fail(kErrorInvalidParameter);
  const std::uint8_t* cdb = &block[28];
  if (m.d.wine) {
    if (cdb[0] == 0xBE || cdb[0] == 0xD8) return Fail(kErrorAccessDenied);  // raw reads need root
    if (!writable && (cdb[0] == 0xBB || cdb[0] == 0x15 || cdb[0] == 0x55)) return Fail(kErrorAccessDenied);
  }
  DataDir dir = direction == 1 ? DataDir::In : direction == 0 ? DataDir::Out : DataDir::None;
  if (dir == DataDir::None && length) dir = DataDir::In;
  TargetReply r = m.Execute(target, cdb, cdbLength, data, length, dir);
  if (!r.answered) return Fail(kErrorSemTimeout);
  if (r.transportFailure) return Fail(kErrorIoDevice);
  block[2] = r.status;
  PutLe32(&block[12], r.transferred);
  std::uint8_t copied = 0;
  if (r.status == 0x02) copied = static_cast<std::uint8_t>(std::min<std::size_t>(senseLength, r.sense.size()));
  block[7] = copied;
  if (!out || outSize < 44) return Fail(kErrorInvalidParameter);
  std::memcpy(out, block.data(), std::min<std::uint32_t>(outSize, 64));
  auto* o = static_cast<std::uint8_t*>(out);
  if (copied && senseOffset + copied <= outSize) std::memcpy(o + senseOffset, r.sense.data(), copied);
  std::uint32_t bytes = copied ? std::min(outSize, senseOffset + copied) : 44;
  return Ok(bytes);
}

std::unique_ptr<DeviceFile> MakeClassDevice(Machine::Impl& m, int target, char letter, std::uint32_t access) {
  return std::make_unique<ClassDevice>(m, target, letter, access);
}

std::unique_ptr<DeviceFile> MakeScsiPortDevice(Machine::Impl& m, int port, std::uint32_t access) {
  return std::make_unique<ScsiPortDevice>(m, port, access);
}

}  // namespace deck::emu
