#include "cdrom/RawRead.h"

#include "cdrom/ResultMapping.h"
#include "cdrom/ScsiCommands.h"
#include "cdrom/ScsiDevice.h"

namespace deck {

namespace {

std::uint64_t Expected(const RawReadRequest& r) {
  return std::uint64_t{r.sectorCount} * ((r.subChannel ? kCdDaSubQSectorSize : kCdDaSectorSize) + C2FieldBytes(r.c2));
}

// A good status over fewer bytes than asked for would leave the rest of the buffer as it
// was, and a ripper would save those stale bytes as music: such a read has failed.
CdResult Checked(ScsiDevice& dev, ScsiStatus s, const RawReadRequest& r) {
  CdResult result = MapScsiStatus(s);
  if (result == CdSuccess && dev.last().transferred < Expected(r)) return CdFailed;
  return result;
}

CdResult ReadMmc(ScsiDevice& dev, const RawReadRequest& r) {
  return Checked(dev, ReadCd(dev, r.startLba, r.sectorCount, r.buffer, r.bufferSize, r.subChannel, r.wholeSector != 0, r.c2), r);
}

CdResult ReadVendor(ScsiDevice& dev, const RawReadRequest& r) {
  if (r.c2) return CdInvalidRequest;  // READ CDDA has no error field
  return Checked(dev, ReadCdda(dev, r.startLba, r.sectorCount, r.buffer, r.bufferSize, r.subChannel), r);
}

// The drive moves bufferSize bytes at most; a request whose sectors do not fit would make
// a drive that honours the count write past the caller's buffer, so it is not sent.
bool Fits(const RawReadRequest& r) {
  if (r.buffer == nullptr) return r.sectorCount == 0;
  return Expected(r) <= r.bufferSize;
}

// Illegal request for the address asked (logical block address out of range, end of user
// area, illegal mode for this track): the drive took the command itself.
bool RefusedTheAddress(const ScsiDevice& dev) {
  const std::uint8_t asc = dev.sense()[12];
  return dev.senseKey() == 0x05 && (asc == 0x21 || asc == 0x63 || asc == 0x64);
}

}  // namespace

CdResult ReadAudioSectors(ScsiDevice* dev, int& method, const RawReadRequest& request) {
  if (dev == nullptr) {
    method = ReadMethodNone;
    return CdInvalidRequest;
  }
  if (method == ReadMethodNone) return CdInvalidRequest;
  if (!Fits(request)) return CdInvalidRequest;
  if (method == ReadMethodMmc) return ReadMmc(*dev, request);
  if (method == ReadMethodVendor) return ReadVendor(*dev, request);

  // Only an outright rejection says the drive lacks READ CD; any other failure (no disc,
  // a bad sector, an address past the end or on a data track) still proves it knows the
  // command, and must not make a drive that reads audio look as if it could not.
  CdResult r = ReadMmc(*dev, request);
  if (r != CdInvalidRequest || RefusedTheAddress(*dev)) {
    method = ReadMethodMmc;
    return r;
  }
  r = ReadVendor(*dev, request);
  method = r == CdInvalidRequest ? ReadMethodNone : ReadMethodVendor;
  return r;
}

void SetDriveReadSpeed(ScsiDevice* dev, int& method, std::uint32_t speed) {
  if (dev == nullptr) return;
  auto mmc = [&] { return MapScsiStatus(SetCdSpeed(*dev, static_cast<std::uint16_t>(speed))); };
  auto page31 = [&] { return MapScsiStatus(SetSpeedByModePage31(*dev, speed)); };
  switch (method) {
    case ReadMethodMmc: mmc(); return;
    case ReadMethodVendor: page31(); return;
    case ReadMethodNone: return;
    default: break;
  }
  if (mmc() != CdInvalidRequest) {
    method = ReadMethodMmc;
    return;
  }
  method = page31() == CdInvalidRequest ? ReadMethodNone : ReadMethodVendor;
}

}  // namespace deck
