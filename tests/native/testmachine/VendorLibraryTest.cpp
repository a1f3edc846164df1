/*
 * Checks the emulated vendor CD library on a Windows 98 machine by calling its exports by name, as
 * a client program would. The Vendor helper loads the library, looks up each export and passes the
 * arguments as integers, with pointers for the results. Those results are compared with the
 * virtual drive, which the tests also control directly. Order matters within a test, because stop,
 * pause and the last-status call depend on what went before.
 */
#include <cstring>

#include "MachineFixture.h"

namespace deck::emu::test {
namespace {

using namespace deck::win;

// Owns the library handle and closes it on destruction, so the system it refers to must outlive
// it. A zero handle means the load failed and is not closed.
struct Vendor {
  Libraries& sys;
  Handle lib;
  explicit Vendor(Libraries& s) : sys(s), lib(s.OpenLibrary("DECKEX32.DLL")) {}
  ~Vendor() {
    if (lib) sys.CloseLibrary(lib);
  }
  // The argument count comes from the list, so it must match the export's stack size. Results are
  // cut to 16 bits. A missing export is recorded with EXPECT because ASSERT cannot be used in a
  // function that returns a value.
  std::uint16_t Call(const char* name, std::initializer_list<std::uintptr_t> args) {
    ProcAddress p = sys.FindExport(lib, name);
    EXPECT_NE(p, 0u) << name;
    return static_cast<std::uint16_t>(sys.CallExport(p, CallConv::Stdcall, args.begin(), args.size()));
  }
  // Turns an output pointer into an integer argument; the object must stay alive during the call.
  template <typename T>
  static std::uintptr_t P(T* p) {
    return reinterpret_cast<std::uintptr_t>(p);
  }
};

// Letters count from A as 0, so D is 3 and E is 4.
constexpr std::uintptr_t kD = 3, kE = 4;  // letter indices

// Both drives are real CD-ROM letters but the library is given only D, which lets the tests tell
// an unserved drive from a missing one. v comes last so that its handle is closed before the
// system goes away.
class VendorMachine : public ::testing::Test {
 protected:
  ManualClock clock;
  Drive cd{clock};
  Drive other{clock};
  EmulatedSystem sys{clock, MachineBuilder()
                                .Win98()
                                .Adapter()
                                .Target(0, cd.drive)
                                .Letter('D')
                                .Target(1, other.drive)
                                .Letter('E')
                                .Vendor("D")
                                .Build()};
  Vendor v{sys};
};

TEST_F(VendorMachine, AllExportsResolveWithTheirStackSizes) {
  const char* names[] = {"_CallGetlastStatus@0", "_CallDeckex16GetVer@8", "_Deckex32GetVer@8", "_CallGetVerMSCDEX@4",
                         "_CallReadCDRomSectors@20", "_CallGetDriveInfo@8", "_CallChkDrvMSCDEX@4",
                         "_CallGetDriveList@8", "_CallAudioStop@4", "_CallAudioPause@4", "_CallAudioPlay@16",
                         "_CallHeadSeek@12", "_CallDeviceOpen@4", "_CallDeviceClose@4", "_CallDevReqReadSectors@8",
                         "_CallInitRequest@4", "_CallGetDriverAddress@8", "_CallGetHeadPosition@12",
                         "_CallGetChInfo@8", "_CallGetDriveByte@12", "_CallGetDevStatus@8", "_CallGetSectorSize@12",
                         "_CallGetVolLen@8", "_CallGetDiscChg@8", "_CallGetDiscInfo@8", "_CallGetTrackInfo@16",
                         "_CallGetQchInfo@8", "_CallGetSubChInfo@20", "_CallGetDiscID@8", "_CallGetMusicInfo@8",
                         "_CallDoorOpen@4", "_CallDoorClose@4", "_CallDoorLock@8", "_CallDriveReset@4",
                         "_CallSetChInfo@8", "_CallRawRead@24"};
  for (const char* n : names) {
    ProcAddress p = sys.FindExport(v.lib, n);
    ASSERT_NE(p, 0u) << n;
    // The number after @ is the stdcall argument size in bytes, four per argument: @24 means six
    // arguments, which is also why args has six slots.
    std::size_t bytes = std::stoul(std::strchr(n, '@') + 1);
    std::uintptr_t args[6] = {kD};
    // A call with the wrong argument count would unbalance the real stack: refused.
    EXPECT_EQ(sys.CallExport(p, CallConv::Stdcall, args, bytes / 4 + 1), 0xDEADu) << n;
    // Here the count is right and only the calling convention is wrong, which must be refused too.
    EXPECT_EQ(sys.CallExport(p, CallConv::Cdecl, args, bytes / 4), 0xDEADu) << n;
  }
  EmulatedSystem missing{clock, MachineBuilder().Win98().VendorWithout("_CallRawRead@24").Build()};
  Handle lib = missing.OpenLibrary("DECKEX32.DLL");
  EXPECT_EQ(missing.FindExport(lib, "_CallRawRead@24"), 0u);
  EXPECT_NE(missing.FindExport(lib, "_CallDriveReset@4"), 0u);
  missing.CloseLibrary(lib);
  // Without a vendor entry the load returns zero, the case the Vendor destructor guards against.
  EmulatedSystem absent{clock, MachineBuilder().Win98().Build()};
  EXPECT_EQ(absent.OpenLibrary("DECKEX32.DLL"), 0u);
}

TEST_F(VendorMachine, ServedLettersOnly) {
  EXPECT_EQ(v.Call("_CallChkDrvMSCDEX@4", {kD}), 1);
  EXPECT_EQ(v.Call("_CallChkDrvMSCDEX@4", {kE}), 0);  // a CD-ROM drive, but not the library's
  EXPECT_EQ(v.Call("_CallChkDrvMSCDEX@4", {2}), 0);   // C:
  EXPECT_EQ(v.Call("_CallAudioPlay@16", {kE, 0, 0, 100}), 0x81);
}

TEST_F(VendorMachine, DiscAndTrackInfoPacking) {
  std::array<std::uint8_t, 8> disc{};
  ASSERT_EQ(v.Call("_CallGetDiscInfo@8", {kD, Vendor::P(disc.data())}), 0);
  EXPECT_EQ(disc[0], 1);
  EXPECT_EQ(disc[1], 3);
  // Lead-out 27000 + 150 frames = 6:02:00: frame, second, minute, 0.
  EXPECT_EQ((std::vector<int>{disc[2], disc[3], disc[4], disc[5]}), (std::vector<int>{0, 2, 6, 0}));
  std::uint32_t address = 0;
  std::uint8_t control = 0;
  ASSERT_EQ(v.Call("_CallGetTrackInfo@16", {kD, 2, Vendor::P(&address), Vendor::P(&control)}), 0);
  // The minute sits in bits 16 to 23, the second in 8 to 15 and the frame lowest, with the
  // 150-frame lead included.
  EXPECT_EQ(address, (1u << 16) | (42u << 8) | 0u);  // 7650 frames = 1:42:00
  EXPECT_EQ(control, 0x01);                          // control 0 high, ADR 1 low
  // The disc has three tracks, so track 4 is an error, not the lead-out.
  EXPECT_EQ(v.Call("_CallGetTrackInfo@16", {kD, 4, Vendor::P(&address), Vendor::P(&control)}), 0x83);
}

TEST_F(VendorMachine, DoubleStopAndBusyWhilePlaying) {
  // The last two arguments are a start block and a length, not an end: 7500 + 19500 reaches 27000.
  ASSERT_EQ(v.Call("_CallAudioPlay@16", {kD, 0, kTrack2, kLeadOut - kTrack2}), 0);
  clock.Advance(1000);
  std::array<std::uint8_t, 10> music{};
  // Status 0x05 while playing does not mean the call failed: the buffer is filled all the same.
  EXPECT_EQ(v.Call("_CallGetMusicInfo@8", {kD, Vendor::P(music.data())}), 0x05);
  // Bit 0 is the paused flag: clear during play, set after the first stop, clear again after the
  // second.
  EXPECT_EQ(music[0] & 1, 0);
  std::uint32_t start, end;
  // Start and end sit at offsets 2 and 6, which need not be aligned for 32-bit access, so they are
  // copied out. They are plain block addresses without the 150-frame lead.
  std::memcpy(&start, &music[2], 4);
  std::memcpy(&end, &music[6], 4);
  EXPECT_EQ(start, kTrack2);
  EXPECT_EQ(end, kLeadOut);
  std::uint32_t address = 0;
  std::uint8_t control = 0;
  EXPECT_EQ(v.Call("_CallGetTrackInfo@16", {kD, 1, Vendor::P(&address), Vendor::P(&control)}), 0x05);
  EXPECT_EQ(address, 2u << 8);  // 0:02:00, data still delivered

  EXPECT_EQ(v.Call("_CallAudioStop@4", {kD}), 0);  // first stop pauses
  EXPECT_EQ(cd.drive.PeekAudioStatus(), AudioStatus::Paused);
  EXPECT_EQ(v.Call("_CallGetMusicInfo@8", {kD, Vendor::P(music.data())}), 0);
  EXPECT_EQ(music[0] & 1, 1);
  EXPECT_EQ(v.Call("_CallAudioPause@4", {kD}), 0);  // the library's "pause" resumes
  EXPECT_EQ(cd.drive.PeekAudioStatus(), AudioStatus::Playing);
  // The resume in between restarts the two-step sequence, so this stop pauses again and only the
  // next one ends playback.
  EXPECT_EQ(v.Call("_CallAudioStop@4", {kD}), 0);
  EXPECT_EQ(v.Call("_CallAudioStop@4", {kD}), 0);  // second stop stops
  EXPECT_NE(cd.drive.PeekAudioStatus(), AudioStatus::Paused);
  EXPECT_NE(cd.drive.PeekAudioStatus(), AudioStatus::Playing);
  EXPECT_EQ(v.Call("_CallGetMusicInfo@8", {kD, Vendor::P(music.data())}), 0);
  EXPECT_EQ(music[0] & 1, 0);
}

TEST_F(VendorMachine, QChannelTimesAndBcdTrack) {
  // Track 2 is long enough for a BCD track number to differ from binary only at 10+; check
  // the nibble order and the two-second lead of both times.
  ASSERT_EQ(v.Call("_CallAudioPlay@16", {kD, 0, kTrack2, 1000}), 0);
  clock.Advance(1000);  // 75 frames into track 2
  std::array<std::uint8_t, 10> q{};
  ASSERT_EQ(v.Call("_CallGetQchInfo@8", {kD, Vendor::P(q.data())}), 0);
  EXPECT_EQ(q[0], 0x01);  // control 0 high, ADR 1 low
  EXPECT_EQ(q[1], 0x02);
  EXPECT_EQ(q[2], 0x01);
  // Even the track-relative time carries the lead here: 75 + 150 = 225 frames, or 0:03:00. The NT
  // class driver's reply has no lead in that field.
  EXPECT_EQ(q[3] * 4500 + q[4] * 75 + q[5], 75 + 150);
  EXPECT_EQ(q[6], 0);
  EXPECT_EQ(q[7] * 4500 + q[8] * 75 + q[9], kTrack2 + 75 + 150);
}

TEST_F(VendorMachine, QChannelInAPregapCountsDownWithoutTheLead) {
  // Track 2 of this disc has a 2-second pregap at 7350..7499.
  cd.drive.InsertDisc(std::make_shared<DiscImage>(GeneratedDisc({{7500, 0, 0}, {15000, 0, 150}})));
  // The clock is not advanced, so the head is still at 7400 and the distance to the track start at
  // 7500 is exactly 100. The absolute time keeps its lead: 7550.
  ASSERT_EQ(v.Call("_CallAudioPlay@16", {kD, 0, 7400, 1000}), 0);
  std::array<std::uint8_t, 10> q{};
  ASSERT_EQ(v.Call("_CallGetQchInfo@8", {kD, Vendor::P(q.data())}), 0);
  EXPECT_EQ(q[1], 0x02);
  EXPECT_EQ(q[2], 0x00);                              // index 0
  EXPECT_EQ(q[3] * 4500 + q[4] * 75 + q[5], 100);     // 100 frames to the track start
  EXPECT_EQ(q[7] * 4500 + q[8] * 75 + q[9], 7400 + 150);
}

TEST_F(VendorMachine, DeviceStatusAndDoor) {
  std::uint32_t status = 0;
  v.Call("_CallGetDevStatus@8", {kD, Vendor::P(&status)});
  // The mask picks bit 0, door open, and bit 11, no disc. Both are clear with a disc loaded and
  // the door shut.
  EXPECT_EQ(status & 0x0801, 0u);
  EXPECT_EQ(v.Call("_CallDoorOpen@4", {kD}), 0);
  EXPECT_TRUE(cd.drive.TrayOpen());
  v.Call("_CallGetDevStatus@8", {kD, Vendor::P(&status)});
  EXPECT_EQ(status & 0x0801, 0x0801u);  // door open, no disc
  EXPECT_EQ(v.Call("_CallDoorClose@4", {kD}), 0);
  EXPECT_FALSE(cd.drive.TrayOpen());
  // Removing the disc and closing the tray separates the two bits: the door bit clears while the
  // no-disc bit stays.
  cd.drive.RemoveDisc();
  cd.drive.CloseTray();
  v.Call("_CallGetDevStatus@8", {kD, Vendor::P(&status)});
  EXPECT_EQ(status & 0x0801, 0x0800u);  // closed and empty
  std::array<std::uint8_t, 8> disc{};
  EXPECT_EQ(v.Call("_CallGetDiscInfo@8", {kD, Vendor::P(disc.data())}), 0x82);
  // The last-status export takes no drive and repeats the result of the call just before it, so no
  // other library call may come between.
  EXPECT_EQ(v.Call("_CallGetlastStatus@0", {}), 0x82);
}

}  // namespace
}  // namespace deck::emu::test
