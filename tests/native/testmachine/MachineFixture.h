#pragma once
// A machine with one virtual drive holding a three-track audio disc (100 s, 200 s, 60 s).

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "testmachine/EmulatedSystem.h"
#include "imagedrive/VirtualDrive.h"

namespace deck::emu::test {

inline constexpr std::uint32_t kTrack2 = 7500, kTrack3 = 22500, kLeadOut = 27000;

struct Drive {
  ManualClock& clock;
  VirtualDrive drive;
  explicit Drive(ManualClock& c, const char* model = "mmc") : clock(c), drive(DriveModelOrDie(model), c) {
    drive.InsertDisc(std::make_shared<DiscImage>(GeneratedDisc({kTrack2, kTrack3 - kTrack2, kLeadOut - kTrack3})));
    // The drive reports the new medium once; take that report so tests start settled.
    std::uint8_t tur[6] = {};
    drive.Execute(tur, 6, nullptr, 0, DataDir::None);
  }
};

struct Io {
  SysResult result;
  std::vector<std::uint8_t> out;
};

inline Io Control(Devices& sys, Handle h, std::uint32_t code, std::vector<std::uint8_t> in, std::uint32_t outSize) {
  Io io;
  io.out.assign(outSize, 0xCC);
  io.result = sys.IoControl(h, code, in.empty() ? nullptr : in.data(), static_cast<std::uint32_t>(in.size()),
                            outSize ? io.out.data() : nullptr, outSize);
  return io;
}

inline Handle OpenDevice(Files& sys, const std::string& name,
                         std::uint32_t access = win::kGenericRead | win::kGenericWrite) {
  OpenResult r = sys.OpenFile("\\\\.\\" + name, access, win::kFileShareRead, win::kOpenExisting, 0);
  return r.handle;
}

}  // namespace deck::emu::test
