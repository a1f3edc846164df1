#include "cdrom/VendorDrive.h"

#include "cdrom/ResultMapping.h"

namespace deck {

VendorDrive::VendorDrive(Libraries& libraries) : libraries_(libraries) {
  lib_ = libraries_.OpenLibrary(kVendorLibraryName);
  if (lib_ == 0) return;
  for (std::size_t i = 0; i < kVendorExportNames.size(); ++i) {
    procs_[i] = libraries_.FindExport(lib_, kVendorExportNames[i]);
    if (procs_[i] == 0) return;
  }
  usable_ = true;
}

VendorDrive::~VendorDrive() {
  if (lib_ != 0) libraries_.CloseLibrary(lib_);
}

std::uint16_t VendorDrive::Call(std::size_t index, std::initializer_list<std::uintptr_t> args) {
  // A library that did not resolve fully is never called; its answer is "not served".
  if (!usable_) return 0xFFFF;
  return static_cast<std::uint16_t>(
      libraries_.CallExport(procs_[index], CallConv::Stdcall, args.begin(), args.size()));
}

namespace {
template <class T>
std::uintptr_t Ptr(T* p) {
  return reinterpret_cast<std::uintptr_t>(p);
}
}  // namespace

std::uint16_t VendorDrive::ChkDrvMscdex() { return Call(vx::kChkDrvMscdex, {drive_}); }
std::uint16_t VendorDrive::AudioStop() { return Call(vx::kAudioStop, {drive_}); }
std::uint16_t VendorDrive::AudioPause() { return Call(vx::kAudioPause, {drive_}); }
// The 0 selects block addressing.
std::uint16_t VendorDrive::AudioPlay(std::uint32_t startLba, std::uint32_t length) {
  return Call(vx::kAudioPlay, {drive_, 0, startLba, length});
}
std::uint16_t VendorDrive::HeadSeek(std::uint32_t lba) { return Call(vx::kHeadSeek, {drive_, 0, lba}); }
std::uint16_t VendorDrive::GetDevStatus(std::uint32_t& status) {
  std::uint32_t s = 0;
  std::uint16_t r = Call(vx::kGetDevStatus, {drive_, Ptr(&s)});
  status = s;
  return r;
}
std::uint16_t VendorDrive::GetDiscInfo(std::array<std::uint8_t, 8>& info) {
  info.fill(0);
  return Call(vx::kGetDiscInfo, {drive_, Ptr(info.data())});
}
std::uint16_t VendorDrive::GetTrackInfo(std::uint8_t track, std::uint32_t& address,
                                        std::uint8_t& controlAdr) {
  std::uint32_t a = 0;
  std::uint8_t c = 0;
  std::uint16_t r = Call(vx::kGetTrackInfo, {drive_, track, Ptr(&a), Ptr(&c)});
  address = a;
  controlAdr = c;
  return r;
}
std::uint16_t VendorDrive::GetQchInfo(std::array<std::uint8_t, 10>& q) {
  q.fill(0);
  return Call(vx::kGetQchInfo, {drive_, Ptr(q.data())});
}
std::uint16_t VendorDrive::GetMusicInfo(std::array<std::uint8_t, 10>& music) {
  music.fill(0);
  return Call(vx::kGetMusicInfo, {drive_, Ptr(music.data())});
}
std::uint16_t VendorDrive::DoorOpen() { return Call(vx::kDoorOpen, {drive_}); }
std::uint16_t VendorDrive::DoorClose() { return Call(vx::kDoorClose, {drive_}); }

std::int32_t VendorFsmToLba(std::uint32_t v) {
  std::int32_t frame = v & 0xFF, second = (v >> 8) & 0xFF, minute = (v >> 16) & 0xFF;
  return (minute * 60 + second) * 75 + frame - kLbaToFrameOffset;
}

std::int32_t VendorQFrames(std::uint8_t m, std::uint8_t s, std::uint8_t f) {
  std::int32_t x = m * 4500 + s * 75 + f;
  return x >= kLbaToFrameOffset ? x - kLbaToFrameOffset : x;
}

SubChannelPosition ParseVendorQ(const std::array<std::uint8_t, 10>& q) {
  SubChannelPosition p;
  p.controlAdr = q[0];
  p.track = FromBcd(q[1]);
  p.relative = VendorQFrames(q[3], q[4], q[5]);
  p.absolute = VendorQFrames(q[7], q[8], q[9]);
  return p;
}

std::uint16_t ReadVendorToc(VendorDrive& drive, TableOfContents& toc) {
  toc = TableOfContents{};
  std::array<std::uint8_t, 8> info;
  std::uint16_t word = drive.GetDiscInfo(info);
  if (!VendorAnswered(VendorLevel(word))) return word;
  int first = info[0], last = info[1];
  if (last < first) first = 1;
  toc.leadOut = VendorFsmToLba(info[2] | (info[3] << 8) | (info[4] << 16));
  toc.hasLeadOut = true;
  for (int t = first; t <= last; ++t) {
    std::uint32_t address = 0;
    std::uint8_t controlAdr = 0;
    if (!VendorAnswered(VendorLevel(drive.GetTrackInfo(static_cast<std::uint8_t>(t), address, controlAdr))))
      break;
    toc.entries.push_back({.number = static_cast<std::uint8_t>(t), .controlAdr = controlAdr,
                           .start = VendorFsmToLba(address)});
  }
  ComputeLengths(toc);
  return word;
}

}  // namespace deck
