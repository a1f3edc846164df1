#include "cdrom/CdClassDevice.h"

namespace deck {

std::uint32_t CdClassDevice::Control(std::uint32_t code, const void* in, std::uint32_t inSize,
                                     void* out, std::uint32_t outSize, std::uint32_t* returned) {
  SysResult r = devices_.IoControl(handle_, code, in, inSize, out, outSize);
  if (returned != nullptr) *returned = r.ok ? r.bytes : 0;
  if (r.ok) return 0;
  // A failed call that reports no code is still a failure.
  return r.error != 0 ? r.error : win::kErrorInvalidFunction;
}

std::uint32_t CdClassDevice::ReadToc(std::array<std::uint8_t, kClassTocSize>& reply,
                                     std::uint32_t& returned) {
  reply.fill(0);
  return Control(ioctl::kCdromReadToc, nullptr, 0, reply.data(), kClassTocSize, &returned);
}

std::uint32_t CdClassDevice::ReadToc(TableOfContents& toc) {
  toc = TableOfContents{};
  std::array<std::uint8_t, kClassTocSize> reply;
  std::uint32_t returned = 0;
  std::uint32_t e = ReadToc(reply, returned);
  if (e == 0) toc = ParseClassToc(reply, returned);
  return e;
}

std::uint32_t CdClassDevice::CheckVerify() {
  std::uint8_t changeCount[4] = {};
  std::uint32_t e = Control(ioctl::kCdromCheckVerify, nullptr, 0, changeCount, sizeof changeCount);
  // Some platforms refuse the change-count buffer on a drive-letter handle; the answer
  // that matters is whether the medium is there, so ask again without it.
  if (e == win::kErrorInvalidParameter) e = Control(ioctl::kCdromCheckVerify, nullptr, 0, nullptr, 0);
  return e;
}

std::uint32_t CdClassDevice::PlayAudioMsf(Msf start, Msf end) {
  std::uint8_t in[6] = {start.minutes, start.seconds, start.frames, end.minutes, end.seconds, end.frames};
  return Control(ioctl::kCdromPlayAudioMsf, in, sizeof in, nullptr, 0);
}

std::uint32_t CdClassDevice::SeekAudioMsf(Msf at) {
  std::uint8_t in[6] = {at.minutes, at.seconds, at.frames, 0, 0, 0};
  return Control(ioctl::kCdromSeekAudioMsf, in, sizeof in, nullptr, 0);
}

std::uint32_t CdClassDevice::StopAudio() { return Control(ioctl::kCdromStopAudio, nullptr, 0, nullptr, 0); }
std::uint32_t CdClassDevice::PauseAudio() { return Control(ioctl::kCdromPauseAudio, nullptr, 0, nullptr, 0); }
std::uint32_t CdClassDevice::ResumeAudio() { return Control(ioctl::kCdromResumeAudio, nullptr, 0, nullptr, 0); }
std::uint32_t CdClassDevice::LoadMedia() { return Control(ioctl::kCdromLoadMedia, nullptr, 0, nullptr, 0); }
std::uint32_t CdClassDevice::EjectMedia() { return Control(ioctl::kStorageEjectMedia, nullptr, 0, nullptr, 0); }

std::uint32_t CdClassDevice::ReadQChannel(std::array<std::uint8_t, kClassQChannelSize>& reply,
                                          std::uint32_t& returned) {
  reply.fill(0);
  const std::uint8_t in[2] = {1, 0};  // current position, track 0
  return Control(ioctl::kCdromReadQChannel, in, sizeof in, reply.data(), kClassQChannelSize, &returned);
}

std::uint32_t CdClassDevice::ReadCurrentPosition(SubChannelPosition& out) {
  std::array<std::uint8_t, kClassQChannelSize> reply;
  std::uint32_t returned = 0;
  std::uint32_t e = ReadQChannel(reply, returned);
  if (e != 0) return e;
  SubChannelPosition p;
  // A success without a whole position is no answer at all.
  if (!ParseClassQChannel(reply, returned, p)) return win::kErrorBadLength;
  out = p;
  return 0;
}

}  // namespace deck
