// The emulated "DECKEX32.DLL": audio control, table of contents, Q channel and tray of the
// drive letters it serves, each call turned into command blocks for the letter's target.
//
// Its habits, which the callers depend on:
// - addresses are packed "frame, second, minute, 0" (frame in the low byte) as MSF
//   addresses, that is LBA + 150; the Q channel's time within the track carries the same
//   2-second lead (except in a pregap, where the countdown comes through as it is);
// - control/ADR bytes carry control in the high nibble; the Q track number is BCD;
// - stop pauses a playing disc and stops a paused or idle one;
// - while audio plays, the disc, track and music queries answer 05h (busy) with their data;
// - calls the player never makes answer 01h (function not supported).

#include <algorithm>

#include "imagedrive/VirtualDrive.h"
#include "testmachine/TestMachineParts.h"

namespace deck::emu {

namespace {

constexpr std::uint16_t kOk = 0x00, kUnsupported = 0x01, kBusy = 0x05, kUnknownUnit = 0x81, kNotReady = 0x82,
                        kBadParameter = 0x83, kSeekError = 0x84, kHardware = 0x85, kReadFault = 0x88,
                        kGeneralFailure = 0x8C, kDiscChanged = 0x8F;

// The drive's audio status as READ SUB-CHANNEL reports it.
constexpr std::uint8_t kPlaying = static_cast<std::uint8_t>(AudioStatus::Playing),
                       kPaused = static_cast<std::uint8_t>(AudioStatus::Paused);

std::uint8_t Bcd(std::uint32_t v) { return static_cast<std::uint8_t>(((v / 10) << 4) | (v % 10)); }
std::uint8_t Swap(std::uint8_t b) { return static_cast<std::uint8_t>((b << 4) | (b >> 4)); }
std::uint32_t PackFsm(std::uint8_t m, std::uint8_t s, std::uint8_t f) { return f | (s << 8) | (m << 16); }

template <typename T>
T* Ptr(std::uintptr_t a) {
  return reinterpret_cast<T*>(a);
}

std::uint16_t CodeOf(const TargetReply& r) {
  if (!r.answered || r.transportFailure) return kHardware;
  if (r.status == 0x08) return kBusy;
  if (r.status != 0x02) return r.status == 0 ? kOk : kGeneralFailure;
  SenseCode s = SenseOf(r);
  switch (s.key) {
    case 0x00: case 0x01: return kOk;
    case 0x02: return kNotReady;
    case 0x03: return kReadFault;
    case 0x04: return kHardware;
    case 0x05: return s.asc == 0x21 ? kSeekError : kBadParameter;
    case 0x06: return kDiscChanged;
    default: return kGeneralFailure;
  }
}

class Vendor {
 public:
  explicit Vendor(Machine::Impl& m) : m_(m) {}

  // Target of a served letter index, -1 when the library does not know the drive.
  int TargetOf(std::uintptr_t drive) const {
    if (drive > 25) return -1;
    char letter = static_cast<char>('A' + drive);
    if (m_.d.vendorLetters.find(letter) == std::string::npos) return -1;
    for (std::size_t i = 0; i < m_.d.targets.size(); ++i)
      if (m_.d.targets[i].kind == TargetKind::CdRom && m_.d.targets[i].letters.find(letter) != std::string::npos)
        return static_cast<int>(i);
    return -1;
  }

  TargetReply Run(int t, std::initializer_list<std::uint8_t> cdbBytes, std::uint8_t* data = nullptr,
                  std::uint32_t length = 0) {
    std::uint8_t cdb[12] = {};
    std::copy(cdbBytes.begin(), cdbBytes.end(), cdb);
    std::size_t len = cdb[0] < 0x20 ? 6 : cdb[0] < 0xA0 ? 10 : 12;
    TargetReply r = m_.Execute(t, cdb, len, data, length, length ? DataDir::In : DataDir::None);
    // The library keeps going after a medium change and reports it once.
    if (SenseOf(r).key == 0x06) {
      changed_ = true;
      r = m_.Execute(t, cdb, len, data, length, length ? DataDir::In : DataDir::None);
    }
    return r;
  }

  // Audio status byte of READ SUB-CHANNEL (11h playing, 12h paused), 0 when not readable.
  std::uint8_t AudioStatus(int t, std::uint8_t* q16 = nullptr) {
    std::uint8_t reply[16] = {};
    TargetReply r = Run(t, {0x42, 0x02, 0x40, 0x01, 0, 0, 0, 0, 16}, reply, 16);
    if (r.status != 0 || !r.answered || r.transportFailure) return 0;
    if (q16) std::memcpy(q16, reply, 16);
    return reply[1];
  }

  std::uint16_t Result(std::uint16_t code) { return m_.vendorLastResult = code; }

  std::uint16_t Busy(int t, std::uint16_t code) {
    if (code == kOk && AudioStatus(t) == kPlaying) code = kBusy;
    return Result(code);
  }

  std::uint16_t ChkDrv(std::uintptr_t drive) { return TargetOf(drive) >= 0 ? 1 : 0; }

  std::uint16_t Stop(std::uintptr_t drive) {
    int t = TargetOf(drive);
    if (t < 0) return Result(kUnknownUnit);
    if (AudioStatus(t) == kPlaying) return Result(CodeOf(Run(t, {0x4B, 0, 0, 0, 0, 0, 0, 0, 0x00})));
    return Result(CodeOf(Run(t, {0x1B, 0x01, 0, 0, 0x00})));
  }

  std::uint16_t Resume(std::uintptr_t drive) {
    int t = TargetOf(drive);
    if (t < 0) return Result(kUnknownUnit);
    if (AudioStatus(t) != kPaused) return Result(kGeneralFailure);
    return Result(CodeOf(Run(t, {0x4B, 0, 0, 0, 0, 0, 0, 0, 0x01})));
  }

  // mode 0: block addresses; 1: packed MSF addresses.
  static std::uint32_t ToLba(std::uintptr_t mode, std::uint32_t v) {
    if (mode == 0) return v;
    std::uint32_t frames = ((v >> 16) & 0xFF) * 4500 + ((v >> 8) & 0xFF) * 75 + (v & 0xFF);
    return frames >= kLbaToFrameOffset ? frames - kLbaToFrameOffset : 0;
  }

  std::uint16_t Play(std::uintptr_t drive, std::uintptr_t mode, std::uintptr_t start, std::uintptr_t length) {
    int t = TargetOf(drive);
    if (t < 0) return Result(kUnknownUnit);
    if (mode > 1) return Result(kBadParameter);
    std::uint32_t lba = ToLba(mode, static_cast<std::uint32_t>(start));
    std::uint8_t cdb[12] = {0xA5};
    PutBe32(cdb + 2, lba);
    PutBe32(cdb + 6, static_cast<std::uint32_t>(length));
    TargetReply r = Run(t, {cdb[0], 0, cdb[2], cdb[3], cdb[4], cdb[5], cdb[6], cdb[7], cdb[8], cdb[9]});
    std::uint16_t code = CodeOf(r);
    if (code == kOk) {
      auto& s = m_.vendorState[static_cast<char>('A' + drive)];
      s.lastStart = lba;
      s.lastEnd = lba + static_cast<std::uint32_t>(length);
    }
    return Result(code);
  }

  std::uint16_t Seek(std::uintptr_t drive, std::uintptr_t mode, std::uintptr_t at) {
    int t = TargetOf(drive);
    if (t < 0) return Result(kUnknownUnit);
    if (mode > 1) return Result(kBadParameter);
    std::uint32_t lba = ToLba(mode, static_cast<std::uint32_t>(at));
    return Result(CodeOf(Run(t, {0x2B, 0, static_cast<std::uint8_t>(lba >> 24), static_cast<std::uint8_t>(lba >> 16),
                                 static_cast<std::uint8_t>(lba >> 8), static_cast<std::uint8_t>(lba)})));
  }

  std::uint16_t DevStatus(std::uintptr_t drive, std::uint32_t* status) {
    int t = TargetOf(drive);
    if (t < 0) return Result(kUnknownUnit);
    // Bits as the DOS CD-ROM extensions define them: 0 door open, 1 unlocked, 2 raw reads,
    // 4 data and audio, 9 audio busy, 11 no disc, 12 sub-channels.
    std::uint32_t bits = 0x0002 | 0x0004 | 0x0010 | 0x1000;
    TargetReply r = Run(t, {0x00});
    SenseCode s = SenseOf(r);
    if (s.key == 0x02 && s.asc == 0x3A) {
      bits |= 0x0800;
      if (s.ascq == 0x02) bits |= 0x0001;
    } else if (AudioStatus(t) == kPlaying) {
      bits |= 0x0200;
    }
    if (status) *status = bits;
    return Result(kOk);
  }

  std::uint16_t DiscInfo(std::uintptr_t drive, std::uint8_t* out) {
    int t = TargetOf(drive);
    if (t < 0) return Result(kUnknownUnit);
    std::uint8_t toc[804] = {};
    TargetReply r = Run(t, {0x43, 0x02, 0, 0, 0, 0, 0, 0x03, 0x24}, toc, sizeof toc);
    if (std::uint16_t code = CodeOf(r)) return Result(code);
    std::uint32_t n = (GetBe16(toc) - 2) / 8;
    for (std::uint32_t i = 0; i < n && i < 100; ++i) {
      const std::uint8_t* d = toc + 4 + i * 8;
      if (d[2] == 0xAA) {
        out[0] = toc[2];
        out[1] = toc[3];
        PutLe32(out + 2, PackFsm(d[5], d[6], d[7]));
      }
    }
    return Busy(t, kOk);
  }

  std::uint16_t TrackInfo(std::uintptr_t drive, std::uintptr_t track, std::uint32_t* address, std::uint8_t* control) {
    int t = TargetOf(drive);
    if (t < 0) return Result(kUnknownUnit);
    std::uint8_t toc[804] = {};
    TargetReply r = Run(t, {0x43, 0x02, 0, 0, 0, 0, 0, 0x03, 0x24}, toc, sizeof toc);
    if (std::uint16_t code = CodeOf(r)) return Result(code);
    std::uint32_t n = (GetBe16(toc) - 2) / 8;
    for (std::uint32_t i = 0; i < n && i < 100; ++i) {
      const std::uint8_t* d = toc + 4 + i * 8;
      if (d[2] != track || track == 0xAA) continue;
      if (address) *address = PackFsm(d[5], d[6], d[7]);
      if (control) *control = Swap(d[1]);
      return Busy(t, kOk);
    }
    return Result(kBadParameter);
  }

  // READ SUB-CHANNEL, current position in MSF form; 0 or the library's code for the failure.
  std::uint16_t ReadPosition(int t, std::uint8_t (&q)[16]) {
    return CodeOf(Run(t, {0x42, 0x02, 0x40, 0x01, 0, 0, 0, 0, 16}, q, 16));
  }

  std::uint16_t QchInfo(std::uintptr_t drive, std::uint8_t* out) {
    int t = TargetOf(drive);
    if (t < 0) return Result(kUnknownUnit);
    std::uint8_t q[16] = {};
    if (std::uint16_t code = ReadPosition(t, q)) return Result(code);
    std::uint32_t absolute = q[9] * 4500u + q[10] * 75u + q[11];
    std::uint32_t relative = q[13] * 4500u + q[14] * 75u + q[15];
    // Time in the track is given like a disc address, 2 seconds ahead; in the pregap the
    // drive's countdown to the track start comes through as it is.
    bool pregap = q[7] == 0;
    std::uint32_t inTrack = pregap ? relative : relative + kLbaToFrameOffset;
    out[0] = Swap(q[5]);
    out[1] = q[6] == 0xAA ? 0xAA : Bcd(q[6]);
    out[2] = Bcd(q[7]);
    out[3] = static_cast<std::uint8_t>(inTrack / 4500);
    out[4] = static_cast<std::uint8_t>((inTrack / 75) % 60);
    out[5] = static_cast<std::uint8_t>(inTrack % 75);
    out[6] = 0;
    out[7] = static_cast<std::uint8_t>(absolute / 4500);
    out[8] = static_cast<std::uint8_t>((absolute / 75) % 60);
    out[9] = static_cast<std::uint8_t>(absolute % 75);
    return Result(kOk);
  }

  std::uint16_t MusicInfo(std::uintptr_t drive, std::uint8_t* out) {
    int t = TargetOf(drive);
    if (t < 0) return Result(kUnknownUnit);
    std::uint8_t q[16] = {};
    if (std::uint16_t code = ReadPosition(t, q)) return Result(code);
    const auto& s = m_.vendorState[static_cast<char>('A' + drive)];
    PutLe16(out, q[1] == kPaused ? 1 : 0);
    PutLe32(out + 2, s.lastStart);
    PutLe32(out + 6, s.lastEnd);
    return Result(q[1] == kPlaying ? kBusy : kOk);
  }

  std::uint16_t Door(std::uintptr_t drive, bool open) {
    int t = TargetOf(drive);
    if (t < 0) return Result(kUnknownUnit);
    return Result(CodeOf(Run(t, {0x1B, 0x01, 0, 0, static_cast<std::uint8_t>(open ? 0x02 : 0x03)})));
  }

  std::uint16_t DiscChanged(std::uintptr_t drive, std::uint32_t* changed) {
    int t = TargetOf(drive);
    if (t < 0) return Result(kUnknownUnit);
    Run(t, {0x00});
    if (changed) *changed = changed_ ? 1 : 0;
    changed_ = false;
    return Result(kOk);
  }

  std::uint16_t Lock(std::uintptr_t drive, std::uintptr_t lock) {
    int t = TargetOf(drive);
    if (t < 0) return Result(kUnknownUnit);
    return Result(CodeOf(Run(t, {0x1E, 0, 0, 0, static_cast<std::uint8_t>(lock ? 1 : 0)})));
  }

  std::uint16_t LastStatus() const { return m_.vendorLastResult; }

 private:
  Machine::Impl& m_;
  bool changed_ = false;
};

}  // namespace

void VendorExports(Machine::Impl& m, std::vector<LibraryExport>& out) {
  auto v = std::make_shared<Vendor>(m);
  using A = const std::uintptr_t*;
  auto add = [&](const char* name, std::size_t args, std::function<std::uint16_t(A)> fn) {
    // One call at a time per machine, as the library's own driver serialises its requests.
    out.push_back(LibraryExport{name, CallConv::Stdcall, args, [fn, &m](A a) -> std::uint32_t {
                                  Lock g(m.lock);
                                  return fn(a);
                                }});
  };
  auto unsupported = [&](const char* name, std::size_t args) {
    add(name, args, [v](A) { return v->Result(kUnsupported); });
  };
  add("_CallGetlastStatus@0", 0, [v](A) { return v->LastStatus(); });
  add("_CallDeckex16GetVer@8", 2, [v](A a) {
    if (auto* p = Ptr<std::uint16_t>(a[0])) *p = 0x0102;
    return v->Result(kOk);
  });
  add("_Deckex32GetVer@8", 2, [v](A a) {
    if (auto* p = Ptr<std::uint16_t>(a[0])) *p = 0x0102;
    return v->Result(kOk);
  });
  add("_CallGetVerMSCDEX@4", 1, [v](A a) {
    if (auto* p = Ptr<std::uint16_t>(a[0])) *p = 0x0217;
    return v->Result(kOk);
  });
  unsupported("_CallReadCDRomSectors@20", 5);
  unsupported("_CallGetDriveInfo@8", 2);
  add("_CallChkDrvMSCDEX@4", 1, [v](A a) { return v->ChkDrv(a[0]); });
  unsupported("_CallGetDriveList@8", 2);
  add("_CallAudioStop@4", 1, [v](A a) { return v->Stop(a[0]); });
  add("_CallAudioPause@4", 1, [v](A a) { return v->Resume(a[0]); });
  add("_CallAudioPlay@16", 4, [v](A a) { return v->Play(a[0], a[1], a[2], a[3]); });
  add("_CallHeadSeek@12", 3, [v](A a) { return v->Seek(a[0], a[1], a[2]); });
  unsupported("_CallDeviceOpen@4", 1);
  unsupported("_CallDeviceClose@4", 1);
  unsupported("_CallDevReqReadSectors@8", 2);
  unsupported("_CallInitRequest@4", 1);
  unsupported("_CallGetDriverAddress@8", 2);
  unsupported("_CallGetHeadPosition@12", 3);
  unsupported("_CallGetChInfo@8", 2);
  unsupported("_CallGetDriveByte@12", 3);
  add("_CallGetDevStatus@8", 2, [v](A a) { return v->DevStatus(a[0], Ptr<std::uint32_t>(a[1])); });
  unsupported("_CallGetSectorSize@12", 3);
  unsupported("_CallGetVolLen@8", 2);
  add("_CallGetDiscChg@8", 2, [v](A a) { return v->DiscChanged(a[0], Ptr<std::uint32_t>(a[1])); });
  add("_CallGetDiscInfo@8", 2, [v](A a) { return v->DiscInfo(a[0], Ptr<std::uint8_t>(a[1])); });
  add("_CallGetTrackInfo@16", 4, [v](A a) {
    return v->TrackInfo(a[0], a[1], Ptr<std::uint32_t>(a[2]), Ptr<std::uint8_t>(a[3]));
  });
  add("_CallGetQchInfo@8", 2, [v](A a) { return v->QchInfo(a[0], Ptr<std::uint8_t>(a[1])); });
  unsupported("_CallGetSubChInfo@20", 5);
  unsupported("_CallGetDiscID@8", 2);
  add("_CallGetMusicInfo@8", 2, [v](A a) { return v->MusicInfo(a[0], Ptr<std::uint8_t>(a[1])); });
  add("_CallDoorOpen@4", 1, [v](A a) { return v->Door(a[0], true); });
  add("_CallDoorClose@4", 1, [v](A a) { return v->Door(a[0], false); });
  add("_CallDoorLock@8", 2, [v](A a) { return v->Lock(a[0], a[1]); });
  unsupported("_CallDriveReset@4", 1);
  unsupported("_CallSetChInfo@8", 2);
  unsupported("_CallRawRead@24", 6);
}

}  // namespace deck::emu
