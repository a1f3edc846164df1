#pragma once
// The maker's extension library "DECKEX32.DLL" for one drive letter: audio control, TOC,
// Q channel and tray on the 95/98 family. Every export is stdcall and returns a 16-bit
// result word; the drive letter index is the first argument of every call.

#include <array>
#include <cstddef>
#include <cstdint>

#include "cdrom/Toc.h"
#include "platform/System.h"

namespace deck {

inline constexpr const char* kVendorLibraryName = "DECKEX32.DLL";

// Resolved in this order; the library is usable only when every one was found.
inline constexpr std::array<const char*, 36> kVendorExportNames = {
    "_CallGetlastStatus@0",     "_CallDeckex16GetVer@8",   "_Deckex32GetVer@8",
    "_CallGetVerMSCDEX@4",      "_CallReadCDRomSectors@20", "_CallGetDriveInfo@8",
    "_CallChkDrvMSCDEX@4",      "_CallGetDriveList@8",     "_CallAudioStop@4",
    "_CallAudioPause@4",        "_CallAudioPlay@16",       "_CallHeadSeek@12",
    "_CallDeviceOpen@4",        "_CallDeviceClose@4",      "_CallDevReqReadSectors@8",
    "_CallInitRequest@4",       "_CallGetDriverAddress@8", "_CallGetHeadPosition@12",
    "_CallGetChInfo@8",         "_CallGetDriveByte@12",    "_CallGetDevStatus@8",
    "_CallGetSectorSize@12",    "_CallGetVolLen@8",        "_CallGetDiscChg@8",
    "_CallGetDiscInfo@8",       "_CallGetTrackInfo@16",    "_CallGetQchInfo@8",
    "_CallGetSubChInfo@20",     "_CallGetDiscID@8",        "_CallGetMusicInfo@8",
    "_CallDoorOpen@4",          "_CallDoorClose@4",        "_CallDoorLock@8",
    "_CallDriveReset@4",        "_CallSetChInfo@8",        "_CallRawRead@24",
};

// Indices of the exports that are called.
namespace vx {
inline constexpr std::size_t kChkDrvMscdex = 6, kAudioStop = 8, kAudioPause = 9, kAudioPlay = 10,
                             kHeadSeek = 11, kGetDevStatus = 20, kGetDiscInfo = 24,
                             kGetTrackInfo = 25, kGetQchInfo = 26, kGetMusicInfo = 29,
                             kDoorOpen = 30, kDoorClose = 31;
}

inline constexpr std::uint32_t kVendorDoorOpen = 0x0001;  // device status bits
inline constexpr std::uint32_t kVendorNoDisc = 0x0800;
inline constexpr std::uint16_t kVendorBusy = 0x05;

class VendorDrive {
 public:
  explicit VendorDrive(Libraries& libraries);  // loads the library and resolves the exports
  ~VendorDrive();                     // unloads it
  VendorDrive(const VendorDrive&) = delete;
  VendorDrive& operator=(const VendorDrive&) = delete;

  // The library loaded and every export resolved.
  bool usable() const { return usable_; }
  void SetDrive(std::uint8_t letterIndex) { drive_ = letterIndex; }
  std::uint8_t drive() const { return drive_; }

  std::uint16_t ChkDrvMscdex();
  // First call pauses a playing disc; a second one stops it.
  std::uint16_t AudioStop();
  // Resumes a paused disc.
  std::uint16_t AudioPause();
  std::uint16_t AudioPlay(std::uint32_t startLba, std::uint32_t length);
  std::uint16_t HeadSeek(std::uint32_t lba);
  std::uint16_t GetDevStatus(std::uint32_t& status);
  std::uint16_t GetDiscInfo(std::array<std::uint8_t, 8>& info);
  std::uint16_t GetTrackInfo(std::uint8_t track, std::uint32_t& address, std::uint8_t& controlAdr);
  std::uint16_t GetQchInfo(std::array<std::uint8_t, 10>& q);
  std::uint16_t GetMusicInfo(std::array<std::uint8_t, 10>& music);
  std::uint16_t DoorOpen();
  std::uint16_t DoorClose();

 private:
  std::uint16_t Call(std::size_t index, std::initializer_list<std::uintptr_t> args);
  Libraries& libraries_;
  Handle lib_ = 0;
  std::array<ProcAddress, kVendorExportNames.size()> procs_{};
  bool usable_ = false;
  std::uint8_t drive_ = 0;
};

// An address packed frame (bits 7..0), second (15..8), minute (23..16) as an LBA.
std::int32_t VendorFsmToLba(std::uint32_t v);
// A Q-channel time as a frame count, less the 150-frame lead-in when it is that large.
std::int32_t VendorQFrames(std::uint8_t m, std::uint8_t s, std::uint8_t f);
inline std::uint8_t FromBcd(std::uint8_t b) { return static_cast<std::uint8_t>((b >> 4) * 10 + (b & 0x0F)); }

// The library's Q channel: control/ADR as delivered (control in the high nibble), track
// from BCD, both times reduced.
SubChannelPosition ParseVendorQ(const std::array<std::uint8_t, 10>& q);
// Bit 0 of the first 16-bit word of the music info.
inline bool VendorMusicPaused(const std::array<std::uint8_t, 10>& m) { return (m[0] & 1) != 0; }

// The library's TOC: disc info, then track info for first..last, stopping at the first
// track that is not answered. Entries carry the control/ADR byte as delivered. Returns the
// disc-info call's result word; toc is emptied first and filled only when it was answered.
std::uint16_t ReadVendorToc(VendorDrive& drive, TableOfContents& toc);

}  // namespace deck
