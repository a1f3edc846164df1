#pragma once
// The NT CD-ROM class driver's audio and media control codes on the engine's device
// handle. Every call returns 0 or the platform's last-error code.

#include <array>
#include <cstdint>

#include "cdrom/CdTypes.h"
#include "cdrom/Toc.h"
#include "platform/System.h"

namespace deck {

namespace ioctl {
inline constexpr std::uint32_t kCdromReadToc = 0x24000;
inline constexpr std::uint32_t kCdromCheckVerify = 0x24800;
inline constexpr std::uint32_t kCdromPlayAudioMsf = 0x24018;
inline constexpr std::uint32_t kCdromSeekAudioMsf = 0x24004;
inline constexpr std::uint32_t kCdromStopAudio = 0x24008;
inline constexpr std::uint32_t kCdromPauseAudio = 0x2400C;
inline constexpr std::uint32_t kCdromResumeAudio = 0x24010;
inline constexpr std::uint32_t kCdromReadQChannel = 0x2402C;
inline constexpr std::uint32_t kCdromLoadMedia = 0x2480C;
inline constexpr std::uint32_t kStorageEjectMedia = 0x2D4808;
// Used by drive discovery on other handles.
inline constexpr std::uint32_t kScsiGetInquiryData = 0x4100C;
inline constexpr std::uint32_t kScsiGetAddress = 0x41018;
inline constexpr std::uint32_t kDiskGetPartitionInfo = 0x74004;
inline constexpr std::uint32_t kDiskGetMediaTypes = 0x70C00;
}  // namespace ioctl

inline constexpr std::uint32_t kClassTocSize = 804;
inline constexpr std::uint32_t kClassQChannelSize = 24;

class CdClassDevice {
 public:
  CdClassDevice(Devices& devices, Handle device) : devices_(devices), handle_(device) {}
  Handle handle() const { return handle_; }

  std::uint32_t ReadToc(std::array<std::uint8_t, kClassTocSize>& reply, std::uint32_t& returned);
  // The TOC parsed, with lengths; addresses are frame numbers (LBA + 150).
  std::uint32_t ReadToc(TableOfContents& toc);
  std::uint32_t CheckVerify();
  // Plays from start to end inclusive.
  std::uint32_t PlayAudioMsf(Msf start, Msf end);
  std::uint32_t SeekAudioMsf(Msf at);
  std::uint32_t StopAudio();
  std::uint32_t PauseAudio();
  std::uint32_t ResumeAudio();
  std::uint32_t ReadQChannel(std::array<std::uint8_t, kClassQChannelSize>& reply, std::uint32_t& returned);
  // Current position; out untouched unless the call succeeded and the reply was whole.
  std::uint32_t ReadCurrentPosition(SubChannelPosition& out);
  std::uint32_t LoadMedia();
  std::uint32_t EjectMedia();

 private:
  std::uint32_t Control(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                        std::uint32_t outSize, std::uint32_t* returned = nullptr);
  Devices& devices_;
  Handle handle_;
};

}  // namespace deck
