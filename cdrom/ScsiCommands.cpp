#include "cdrom/ScsiCommands.h"

#include <new>
#include <vector>

#include "platform/ByteOrder.h"

namespace deck {

namespace {
ScsiRequest Block(std::uint8_t opcode, std::uint8_t cdbLength, std::uint8_t direction = kScsiDirNone,
                  void* buffer = nullptr, std::uint32_t length = 0) {
  ScsiRequest r{.direction = direction, .transferLength = length, .buffer = buffer, .cdbLength = cdbLength};
  r.cdb[0] = opcode;
  return r;
}

ScsiStatus Run(ScsiDevice& dev, ScsiRequest r) { return dev.Execute(r); }

// Reply buffers are zero-filled so a short transfer never leaves stale bytes to parse.
bool Allocate(std::vector<std::uint8_t>& v, std::size_t n) {
  try {
    v.assign(n, 0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

std::size_t Returned(const ScsiDevice& dev, std::size_t asked) {
  return std::min<std::size_t>(dev.last().transferred, asked);
}
}  // namespace

ScsiRequest MakeTestUnitReady() { return Block(op::kTestUnitReady, 6); }

ScsiRequest MakeInquiry(std::uint8_t* buffer, std::uint8_t n) {
  ScsiRequest r = Block(op::kInquiry, 6, kScsiDirIn, buffer, n);
  r.cdb[4] = n;
  return r;
}

ScsiRequest MakeModeSense6(std::uint8_t pageControl, std::uint8_t pageCode, std::uint8_t* buffer,
                           std::uint8_t n) {
  ScsiRequest r = Block(op::kModeSense6, 6, kScsiDirIn, buffer, n);
  r.cdb[2] = static_cast<std::uint8_t>((pageControl << 6) | (pageCode & 0x3F));
  r.cdb[4] = n;
  return r;
}

ScsiRequest MakeModeSense10(std::uint8_t pageCode, std::uint8_t* buffer, std::uint16_t n) {
  ScsiRequest r = Block(op::kModeSense10, 10, kScsiDirIn, buffer, n);
  r.cdb[1] = 0x08;  // no block descriptors
  r.cdb[2] = pageCode & 0x3F;
  PutBe16(&r.cdb[7], n);
  return r;
}

ScsiRequest MakeModeSelect6(std::uint8_t* parameters16) {
  ScsiRequest r = Block(op::kModeSelect6, 6, kScsiDirOut, parameters16, kModePage31Length);
  r.cdb[1] = 0x10;  // page format
  r.cdb[4] = kModePage31Length;
  return r;
}

ScsiRequest MakeStartStopUnit(StartStop action) {
  ScsiRequest r = Block(op::kStartStopUnit, 6);
  r.cdb[4] = static_cast<std::uint8_t>(action);
  return r;
}

ScsiRequest MakeReadToc(const TocRequest& t, std::uint8_t* buffer) {
  ScsiRequest r = Block(op::kReadToc, 10, kScsiDirIn, buffer, t.allocationLength);
  if (t.msf == 1) r.cdb[1] = 0x02;
  r.cdb[6] = t.startingTrack;
  PutBe16(&r.cdb[7], t.allocationLength);
  r.cdb[9] = static_cast<std::uint8_t>(t.format << 6);
  return r;
}

// Format 5 goes in byte 2, unlike formats 0 and 1 in the top bits of byte 9.
ScsiRequest MakeReadTocCdText(std::uint8_t* buffer, std::uint16_t n) {
  ScsiRequest r = Block(op::kReadToc, 10, kScsiDirIn, buffer, n);
  r.cdb[2] = 0x05;
  PutBe16(&r.cdb[7], n);
  return r;
}

ScsiRequest MakeReadSubChannel(const SubChannelRequest& s, std::uint8_t* buffer) {
  ScsiRequest r = Block(op::kReadSubChannel, 10, kScsiDirIn, buffer, s.allocationLength);
  if (s.msf == 1) r.cdb[1] = 0x02;
  if (s.subQ == 1) r.cdb[2] = 0x40;
  r.cdb[3] = s.dataFormat;
  r.cdb[6] = s.track;
  PutBe16(&r.cdb[7], s.allocationLength);
  return r;
}

ScsiRequest MakePlayAudio12(std::uint32_t startLba, std::uint32_t length, bool relative) {
  ScsiRequest r = Block(op::kPlayAudio12, 12);
  if (relative) r.cdb[1] = 0x01;
  PutBe32(&r.cdb[2], startLba);
  PutBe32(&r.cdb[6], length);
  return r;
}

ScsiRequest MakePauseResume(bool resume) {
  ScsiRequest r = Block(op::kPauseResume, 10);
  r.cdb[8] = resume ? 0x01 : 0x00;
  return r;
}

ScsiRequest MakeSeek10(std::uint32_t lba) {
  ScsiRequest r = Block(op::kSeek10, 10);
  PutBe32(&r.cdb[2], lba);
  return r;
}

ScsiRequest MakeReadCd(std::uint32_t startLba, std::uint32_t count, std::uint8_t* buffer,
                       std::uint32_t bufferSize, std::uint8_t subChannelFlag, bool wholeSector,
                       std::uint8_t errorField) {
  ScsiRequest r = Block(op::kReadCd, 12, kScsiDirIn, buffer, bufferSize);
  PutBe32(&r.cdb[2], startLba);
  PutBe24(&r.cdb[6], count);
  r.cdb[9] = wholeSector ? 0xF8 : 0x10;  // sync, headers, user data, EDC/ECC; or user data only
  r.cdb[9] |= static_cast<std::uint8_t>((errorField & 0x03) << 1);
  r.cdb[10] = subChannelFlag != 0 ? 0x02 : 0x00;
  return r;
}

ScsiRequest MakeReadCdda(std::uint32_t startLba, std::uint32_t count, std::uint8_t* buffer,
                         std::uint32_t bufferSize, std::uint8_t subCode) {
  ScsiRequest r = Block(op::kReadCdda, 12, kScsiDirIn, buffer, bufferSize);
  PutBe32(&r.cdb[2], startLba);
  PutBe32(&r.cdb[6], count);
  r.cdb[10] = subCode;
  return r;
}

ScsiRequest MakeSetCdSpeed(std::uint16_t readSpeed) {
  ScsiRequest r = Block(op::kSetCdSpeed, 12);
  PutBe16(&r.cdb[2], readSpeed);
  return r;
}

ScsiStatus TestUnitReady(ScsiDevice& dev) { return Run(dev, MakeTestUnitReady()); }
ScsiStatus Inquiry(ScsiDevice& dev, std::uint8_t* buffer, std::uint8_t n) {
  return Run(dev, MakeInquiry(buffer, n));
}
ScsiStatus ModeSense6(ScsiDevice& dev, std::uint8_t pageControl, std::uint8_t pageCode,
                      std::uint8_t* buffer, std::uint8_t n) {
  return Run(dev, MakeModeSense6(pageControl, pageCode, buffer, n));
}
ScsiStatus ModeSelect6(ScsiDevice& dev, std::uint8_t* parameters16) {
  return Run(dev, MakeModeSelect6(parameters16));
}
ScsiStatus StartStopUnit(ScsiDevice& dev, StartStop action) { return Run(dev, MakeStartStopUnit(action)); }
ScsiStatus ReadToc(ScsiDevice& dev, const TocRequest& r, std::uint8_t* buffer) {
  return Run(dev, MakeReadToc(r, buffer));
}
ScsiStatus ReadTocCdText(ScsiDevice& dev, std::uint8_t* buffer, std::uint16_t n) {
  return Run(dev, MakeReadTocCdText(buffer, n));
}
ScsiStatus ReadSubChannel(ScsiDevice& dev, const SubChannelRequest& r, std::uint8_t* buffer) {
  return Run(dev, MakeReadSubChannel(r, buffer));
}
ScsiStatus PlayAudio12(ScsiDevice& dev, std::uint32_t startLba, std::uint32_t length) {
  return Run(dev, MakePlayAudio12(startLba, length));
}
ScsiStatus PauseResume(ScsiDevice& dev, bool resume) { return Run(dev, MakePauseResume(resume)); }
ScsiStatus Seek10(ScsiDevice& dev, std::uint32_t lba) { return Run(dev, MakeSeek10(lba)); }
ScsiStatus ReadCd(ScsiDevice& dev, std::uint32_t startLba, std::uint32_t count, std::uint8_t* buffer,
                  std::uint32_t bufferSize, std::uint8_t subChannelFlag, bool wholeSector,
                  std::uint8_t errorField) {
  return Run(dev, MakeReadCd(startLba, count, buffer, bufferSize, subChannelFlag, wholeSector, errorField));
}

bool ReportsC2Pointers(ScsiDevice& dev) {
  std::uint8_t reply[64] = {};
  if (Run(dev, MakeModeSense10(0x2A, reply, sizeof reply)) != ScsiGood) return false;
  const std::uint32_t page = 8u + GetBe16(reply + 6);  // after the header and any block descriptors
  if (page + 6 > dev.last().transferred || (reply[page] & 0x3F) != 0x2A) return false;
  return (reply[page + 5] & 0x10) != 0;
}
ScsiStatus ReadCdda(ScsiDevice& dev, std::uint32_t startLba, std::uint32_t count,
                    std::uint8_t* buffer, std::uint32_t bufferSize, std::uint8_t subCode) {
  return Run(dev, MakeReadCdda(startLba, count, buffer, bufferSize, subCode));
}
ScsiStatus SetCdSpeed(ScsiDevice& dev, std::uint16_t readSpeed) { return Run(dev, MakeSetCdSpeed(readSpeed)); }

ScsiStatus UnitReadyWithRetries(ScsiDevice& dev, int tries) {
  ScsiStatus s = TestUnitReady(dev);
  for (int made = 1; s == ScsiUnitAttention && made < tries; ++made) s = TestUnitReady(dev);
  return s;
}

ScsiStatus ReadSessionCount(ScsiDevice& dev, int& count) {
  std::uint8_t reply[4] = {};
  ScsiStatus s = ReadToc(dev, {.msf = 0, .startingTrack = 0, .allocationLength = 4, .format = 1}, reply);
  if (s == ScsiGood) ParseSessionCount(reply, Returned(dev, sizeof reply), count);
  return s;
}

ScsiStatus ReadTableOfContents(ScsiDevice& dev, TableOfContents& toc) {
  toc = TableOfContents{};
  std::uint8_t header[4] = {};
  ScsiStatus s = ReadToc(dev, {.msf = 0, .startingTrack = 1, .allocationLength = 4, .format = 0}, header);
  if (s != ScsiGood) return s;
  std::uint16_t n = static_cast<std::uint16_t>(GetBe16(header) + 2);
  std::vector<std::uint8_t> reply;
  if (!Allocate(reply, n)) return ScsiNoEntryPoint;
  s = ReadToc(dev, {.msf = 0, .startingTrack = 1, .allocationLength = n, .format = 0}, reply.data());
  if (s != ScsiGood) return s;
  toc = ParseScsiToc(reply, Returned(dev, n));
  return s;
}

ScsiStatus ReadCdText(ScsiDevice& dev, CdTextResult& out) {
  out = CdTextResult{};
  std::uint8_t header[4] = {};
  ScsiStatus s = ReadTocCdText(dev, header, 4);
  if (s != ScsiGood) return s;
  std::uint16_t n = static_cast<std::uint16_t>(GetBe16(header) + 2);
  std::vector<std::uint8_t> reply;
  if (!Allocate(reply, n)) return ScsiNoEntryPoint;
  s = ReadTocCdText(dev, reply.data(), n);
  if (s != ScsiGood) return s;
  ParseCdTextReply(reply, Returned(dev, n), out);
  return s;
}

ScsiStatus ReadCurrentPosition(ScsiDevice& dev, SubChannelPosition& out) {
  std::uint8_t reply[16] = {};
  ScsiStatus s = ReadSubChannel(
      dev, {.msf = 0, .subQ = 1, .dataFormat = 1, .track = 0, .allocationLength = 16}, reply);
  if (s == ScsiGood) ParseSubChannelPosition(reply, Returned(dev, sizeof reply), out);
  return s;
}

// The page is taken to follow a 4-byte header without block descriptor, so its speed
// byte (page byte 10) is byte 14 of the parameter list.
ScsiStatus SetSpeedByModePage31(ScsiDevice& dev, std::uint32_t v) {
  std::vector<std::uint8_t> page;
  if (!Allocate(page, kModePage31Length)) return ScsiNoEntryPoint;
  ScsiStatus s = ModeSense6(dev, 0, kModePageSpeed, page.data(), kModePage31Length);
  if (s != ScsiGood) return s;
  page[0] = 0;  // mode data length is reserved in MODE SELECT
  page[14] = static_cast<std::uint8_t>(v);
  return ModeSelect6(dev, page.data());
}

}  // namespace deck
