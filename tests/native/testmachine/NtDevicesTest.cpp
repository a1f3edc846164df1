/*
 * Drives an emulated NT machine through device names and control codes, and checks both the
 * returned bytes and the error codes. Requests pass from a device handle to the port, class or
 * pass-through layer and, where needed, on to a virtual drive. The tests hold that same drive
 * object, so they can change the disc, stop it from answering or inspect its state behind the
 * system's back. Playback position depends on the shared manual clock, which moves only when a
 * test advances it.
 */
#include <cstring>

#include "MachineFixture.h"
#include "platform/WireAddress.h"

namespace deck::emu::test {
namespace {

using namespace deck::win;

// Windows control codes carry the access they require in bits 14 and 15. 0x24000 has 1 there
// (read), 0x4D014 has 3 (read and write) and 0x41018 has 0 (any handle).
// ControlCodesNeedTheAccessTheyName relies on these bits, so a changed digit can change the
// expected permission as well as the operation.
constexpr std::uint32_t kReadToc = 0x24000, kCheckVerify = 0x24800, kPlayMsf = 0x24018, kSeekMsf = 0x24004,
                        kStopAudio = 0x24008, kPauseAudio = 0x2400C, kResumeAudio = 0x24010,
                        kReadQ = 0x2402C, kLoadMedia = 0x2480C, kEject = 0x2D4808, kInquiryData = 0x4100C,
                        kGetAddress = 0x41018, kPassThrough = 0x4D014, kPartitionInfo = 0x74004,
                        kMediaTypes = 0x70C00;

// Splits a frame count into minute, second and frame at 75 frames a second: 7650 gives 1, 42, 0.
// No lead is added here, so callers add 150 to a disc block address themselves.
std::vector<std::uint8_t> Msf(std::uint32_t frames) {
  return {static_cast<std::uint8_t>(frames / 4500), static_cast<std::uint8_t>(frames / 75 % 60),
          static_cast<std::uint8_t>(frames % 75)};
}
// Start time followed by end time, the six bytes that the play request takes.
std::vector<std::uint8_t> Range(std::uint32_t from, std::uint32_t to) {
  auto a = Msf(from), b = Msf(to);
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Inverse of Msf for three bytes with the minute first: 1, 42, 0 gives 7650 again.
std::uint32_t Frames(const std::uint8_t* msf) { return msf[0] * 4500u + msf[1] * 75u + msf[2]; }

// Member order matters: the drives hold the clock by reference and the system is built from both
// drives, so clock, drives and system must be constructed in that order and are destroyed in
// reverse.
class NtMachine : public ::testing::Test {
 protected:
  ManualClock clock;
  Drive cd{clock};
  Drive second{clock, "vendor-cdda"};
  // Builder calls depend on position. A target belongs to the latest port and a letter to the
  // latest target, so E: is port 1 target 1 and F: is port 1 target 3. The gap between the targets
  // shows that CdRom numbers count drives, not target ids.
  EmulatedSystem sys{clock, MachineBuilder()
                                .Nt()
                                .ScsiPort(0)
                                .DiskTarget(0)
                                .Letter('C')
                                .ScsiPort(1)
                                .Target(1, cd.drive)
                                .Letter('E')
                                .Target(3, second.drive)
                                .Letter('F')
                                .RemovableLetter('A')
                                .Build()};
};

TEST_F(NtMachine, NamesLettersAndTypes) {
  std::vector<std::string> names;
  ASSERT_TRUE(sys.DosDeviceNames(names));
  for (const char* want : {"A:", "C:", "E:", "F:", "PhysicalDrive0", "CdRom0", "CdRom1", "Scsi0:", "Scsi1:"})
    EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
  // One bit per letter starting with A at bit 0; A, C, E and F give 1 + 4 + 16 + 32 = 53.
  EXPECT_EQ(sys.LogicalDrives(), (1u << 0) | (1u << 2) | (1u << 4) | (1u << 5));
  EXPECT_EQ(sys.DriveType("E:\\"), kDriveCdrom);
  EXPECT_EQ(sys.DriveType("c:\\"), kDriveFixed);
  EXPECT_EQ(sys.DriveType("A:\\"), kDriveRemovable);
  EXPECT_EQ(sys.DriveType("G:\\"), kDriveNoRootDir);
  for (const char* missing : {"Scsi2:", "CdRom2", "PhysicalDrive1", "G:", "vwin32", "qsupport.vxd"})
    EXPECT_EQ(OpenDevice(sys, missing), kInvalidHandle) << missing;
  // Numbers past an int name no device; wrapped, 2^32 would have opened CdRom0.
  for (const char* huge : {"CdRom4294967296", "CdRom99999999999", "Scsi4294967296:", "PhysicalDrive4294967296"})
    EXPECT_EQ(OpenDevice(sys, huge), kInvalidHandle) << huge;
}

TEST_F(NtMachine, PortInquiryDataWalksRecords) {
  Handle port = OpenDevice(sys, "Scsi1:");
  ASSERT_NE(port, kInvalidHandle);
  Io io = Control(sys, port, kInquiryData, {}, 10240);
  ASSERT_TRUE(io.result);
  const std::uint8_t* b = io.out.data();
  EXPECT_EQ(b[0], 1);      // buses
  EXPECT_EQ(b[4], 2);      // logical units on bus 0
  EXPECT_EQ(b[5], 7);      // initiator id
  // Bytes 8 and 9 give the offset of bus 0's first record, counted from the start of the buffer.
  // Each record holds the offset of the next one in its bytes 8 to 11, and zero ends the chain.
  std::uint32_t at = b[8] | b[9] << 8, seen = 0;
  std::vector<int> ids;
  while (at) {
    // The 12-byte record header and its 36 inquiry bytes must lie inside the buffer before
    // anything in them is read.
    ASSERT_LT(at + 12 + 36, io.out.size());
    const std::uint8_t* r = b + at;
    ids.push_back(r[1]);
    EXPECT_EQ(r[4], 36);       // inquiry length
    EXPECT_EQ(r[12], 0x05);    // CD-ROM
    // Inquiry data starts 12 bytes into the record and its vendor field 8 bytes later, hence
    // offset 20.
    EXPECT_EQ(std::memcmp(r + 20, "CORVEMU ", 8), 0);
    at = r[8] | r[9] << 8 | r[10] << 16 | r[11] << 24;
    // Two records are expected; the cap ends the test if the offsets ever form a loop.
    ASSERT_LT(++seen, 4u);
  }
  EXPECT_EQ(ids, (std::vector<int>{1, 3}));
  EXPECT_EQ(Control(sys, port, kInquiryData, {}, 16).result.error, kErrorInsufficientBuffer);
  sys.Close(port);
}

// A CdRom name and its drive letter must lead to the same port and target. A: opens normally but
// has no SCSI address, so only the address request fails for it.
TEST_F(NtMachine, AddressesOfDevicesAndLetters) {
  struct Case {
    const char* name;
    bool ok;
    std::uint8_t port, target;
  } cases[] = {{"CdRom0", true, 1, 1}, {"CdRom1", true, 1, 3}, {"F:", true, 1, 3},
               {"PhysicalDrive0", true, 0, 0}, {"C:", true, 0, 0}, {"A:", false, 0, 0}};
  for (const Case& c : cases) {
    Handle h = OpenDevice(sys, c.name);
    ASSERT_NE(h, kInvalidHandle) << c.name;
    Io io = Control(sys, h, kGetAddress, {}, 8);
    EXPECT_EQ(bool(io.result), c.ok) << c.name;
    if (c.ok) {
      // The reply begins with its own length, 8, then has the port at byte 4, the target at 6 and
      // the logical unit at 7.
      EXPECT_EQ(io.out[0], 8) << c.name;
      EXPECT_EQ(io.out[4], c.port) << c.name;
      EXPECT_EQ(io.out[6], c.target) << c.name;
      EXPECT_EQ(io.out[7], 0) << c.name;
    }
    sys.Close(h);
  }
}

TEST_F(NtMachine, PartitionAndMediaTypes) {
  Handle c = OpenDevice(sys, "C:"), a = OpenDevice(sys, "A:"), e = OpenDevice(sys, "E:");
  Io part = Control(sys, c, kPartitionInfo, {}, 32);
  ASSERT_TRUE(part.result);
  // 32256 is 63 sectors of 512 bytes. Only the two low bytes of the offset are compared.
  EXPECT_EQ(part.out[0] | part.out[1] << 8, 32256);  // starting offset
  EXPECT_EQ(part.out[24], 0x07);                     // partition type
  EXPECT_EQ(Control(sys, e, kPartitionInfo, {}, 32).result.error, kErrorInvalidFunction);
  Io media = Control(sys, a, kMediaTypes, {}, 480);
  ASSERT_TRUE(media.result);
  // Two geometry records of 24 bytes each. The 24-byte buffer below gets one whole record together
  // with the more-data error, so a caller must look at the byte count even on failure.
  EXPECT_EQ(media.result.bytes, 48u);
  EXPECT_EQ(media.out[8], 2);  // 3.5" 1.44 MB first
  Io small = Control(sys, a, kMediaTypes, {}, 24);
  EXPECT_EQ(small.result.error, kErrorMoreData);
  EXPECT_EQ(small.result.bytes, 24u);
  for (Handle h : {c, a, e}) sys.Close(h);
}

TEST_F(NtMachine, ClassDriverTocAndQChannel) {
  Handle h = OpenDevice(sys, "CdRom0", kGenericRead | kGenericWrite);
  Io toc = Control(sys, h, kReadToc, {}, 804);
  ASSERT_TRUE(toc.result) << toc.result.error;
  const std::uint8_t* t = toc.out.data();
  // The length is big-endian and leaves out its own two bytes: 2 for the first and last track
  // numbers plus 8 for each of four descriptors, 34 in all. The fourth descriptor is the lead-out.
  EXPECT_EQ((t[0] << 8 | t[1]), 2 + 4 * 8);
  EXPECT_EQ(t[2], 1);
  EXPECT_EQ(t[3], 3);
  EXPECT_EQ(t[4 + 1], 0x10);  // ADR 1 high, control 0 low
  // Descriptors start at byte 4 and keep their time at offset 5. Times run 150 frames ahead of
  // block addresses, so track 1 at block 0 reads as 150.
  EXPECT_EQ(Frames(t + 4 + 5), 150u);
  EXPECT_EQ(Frames(t + 4 + 8 + 5), kTrack2 + 150);
  EXPECT_EQ(t[4 + 24 + 2], 0xAA);
  EXPECT_EQ(Frames(t + 4 + 24 + 5), kLeadOut + 150);
  // This disc's table takes only 36 bytes, yet 100 is refused: the buffer size is checked against
  // more than the data at hand.
  EXPECT_EQ(Control(sys, h, kReadToc, {}, 100).result.error, kErrorInsufficientBuffer);

  // An end time equal to the lead-out is accepted; ClassDriverErrors covers one beyond it.
  ASSERT_TRUE(Control(sys, h, kPlayMsf, Range(kTrack2 + 150, kLeadOut + 150), 0).result);
  clock.Advance(2000);  // 150 frames
  Io q = Control(sys, h, kReadQ, {1, 0}, 24);
  ASSERT_TRUE(q.result);
  EXPECT_EQ(q.result.bytes, 16u);
  EXPECT_EQ(q.out[1], 0x11);  // playing
  EXPECT_EQ(q.out[6], 2);
  // The absolute time includes the 150-frame lead as well as the 150 frames played: 7500 + 150 +
  // 150 = 7800. The track-relative time at byte 13 has no lead and is just the 150 played.
  EXPECT_EQ(Frames(&q.out[9]), kTrack2 + 150 + 150);
  EXPECT_EQ(Frames(&q.out[13]), 150u);
  ASSERT_TRUE(Control(sys, h, kPauseAudio, {}, 0).result);
  EXPECT_EQ(Control(sys, h, kReadQ, {1, 0}, 24).out[1], 0x12);
  // Resuming first makes the stop act on a playing drive. Stop must then leave it neither playing
  // nor paused, which sets it apart from pause.
  ASSERT_TRUE(Control(sys, h, kResumeAudio, {}, 0).result);
  ASSERT_TRUE(Control(sys, h, kStopAudio, {}, 0).result);
  EXPECT_NE(cd.drive.PeekAudioStatus(), AudioStatus::Playing);
  EXPECT_NE(cd.drive.PeekAudioStatus(), AudioStatus::Paused);
  // The seek takes a time with the lead, 22650, while the head position is a block address, 22500.
  ASSERT_TRUE(Control(sys, h, kSeekMsf, Msf(kTrack3 + 150), 0).result);
  EXPECT_EQ(cd.drive.HeadLba(), kTrack3);
  sys.Close(h);
}

TEST_F(NtMachine, ClassDriverErrors) {
  Handle h = OpenDevice(sys, "E:");
  struct Case {
    const char* label;
    std::uint32_t code;
    std::vector<std::uint8_t> in;
    std::uint32_t outSize;
    std::uint32_t error;
  } cases[] = {
      {"play with short input", kPlayMsf, {0, 2, 0}, 0, kErrorBadLength},
      {"play end before start", kPlayMsf, Range(9000, 8000), 0, kErrorInvalidParameter},
      {"play past the lead-out", kPlayMsf, Range(150, kLeadOut + 2000), 0, kErrorInvalidFunction},
      {"pause while stopped", kPauseAudio, {}, 0, kErrorInvalidFunction},
      {"q channel unknown format", kReadQ, {7, 0}, 24, kErrorInvalidParameter},
      {"q channel small buffer", kReadQ, {1, 0}, 8, kErrorInsufficientBuffer},
      {"unknown code", 0x2D1400, {}, 0, kErrorInvalidFunction},
  };
  // The rows separate the kinds of refusal: three bytes where play needs six is a bad length, an
  // end before its start is a bad parameter, and a range beyond the lead-out or a pause with
  // nothing playing is an invalid function.
  for (const Case& c : cases) {
    Io io = Control(sys, h, c.code, c.in, c.outSize);
    EXPECT_FALSE(io.result) << c.label;
    EXPECT_EQ(io.result.error, c.error) << c.label;
  }
  EXPECT_EQ(sys.IoControl(0x1234, kCheckVerify, nullptr, 0, nullptr, 0).error, kErrorInvalidHandle);
  // A silent drive shows up as a timeout, not as missing media or a bad handle.
  cd.drive.SetAnswering(false);
  EXPECT_EQ(Control(sys, h, kReadToc, {}, 804).result.error, kErrorSemTimeout);
  cd.drive.SetAnswering(true);
  sys.Close(h);
}

TEST_F(NtMachine, TrayAndMediaChangeCount) {
  Handle h = OpenDevice(sys, "CdRom0");
  Io v = Control(sys, h, kCheckVerify, {}, 4);
  ASSERT_TRUE(v.result) << v.result.error;
  // Only the low byte of the change count is kept, and later checks compare against it because the
  // starting value is not fixed here.
  std::uint32_t first = v.out[0];
  ASSERT_TRUE(Control(sys, h, kEject, {}, 0).result);
  EXPECT_TRUE(cd.drive.TrayOpen());
  Io open = Control(sys, h, kCheckVerify, {}, 4);
  EXPECT_EQ(open.result.error, kErrorNoMediaInDrive);  // an open tray has no medium in the drive
  cd.drive.RemoveDisc();
  EXPECT_EQ(Control(sys, h, kReadToc, {}, 804).result.error, kErrorNoMediaInDrive);
  // The next check succeeds without a load request, so inserting a disc also leaves the tray
  // closed. Eject, failed check, removal and insertion together add just one to the count.
  cd.drive.InsertDisc(std::make_shared<DiscImage>(GeneratedDisc({9000})));
  Io after = Control(sys, h, kCheckVerify, {}, 4);
  ASSERT_TRUE(after.result);  // the change is counted, not reported as a failure
  EXPECT_EQ(after.out[0], first + 1);
  EXPECT_TRUE(Control(sys, h, kCheckVerify, {}, 0).result);  // no output buffer is fine on NT
  ASSERT_TRUE(Control(sys, h, kEject, {}, 0).result);
  ASSERT_TRUE(Control(sys, h, kLoadMedia, {}, 0).result);
  EXPECT_FALSE(cd.drive.TrayOpen());
  sys.Close(h);
}

TEST_F(NtMachine, ControlCodesNeedTheAccessTheyName) {
  struct Case {
    const char* label;
    std::uint32_t access, code;
    bool allowed;
  } cases[] = {
      {"address without access rights", 0, kGetAddress, true},
      {"media types without access rights", 0, kMediaTypes, true},
      {"TOC without access rights", 0, kReadToc, false},
      {"TOC read-only", kGenericRead, kReadToc, true},
      {"partition info without access rights", 0, kPartitionInfo, false},
      {"pass-through read-only", kGenericRead, kPassThrough, false},
      {"eject read-only", kGenericRead, kEject, true},
  };
  for (const Case& c : cases) {
    Handle h = OpenDevice(sys, "E:", c.access);
    // The same 64 zero bytes and large output buffer go to each code. Only access denial is
    // judged, so a permitted request may still fail for another reason, such as asking a CD-ROM
    // drive for media types.
    Io io = Control(sys, h, c.code, std::vector<std::uint8_t>(64), 804);
    EXPECT_EQ(io.result.error == kErrorAccessDenied, !c.allowed) << c.label << " error " << io.result.error;
    sys.Close(h);
  }
  Handle port = OpenDevice(sys, "Scsi1:", 0);
  EXPECT_TRUE(Control(sys, port, kInquiryData, {}, 10240).result);
  sys.Close(port);
}

// With VerifyAfterChange the first check after a disc change fails and the next one succeeds,
// unlike the NtMachine fixture, where the change is merely counted. The disc is swapped after the
// handle is opened, so that handle is the one to meet the change.
TEST(NtMounted, MediumChangeFailsOnceWithVerifyRequired) {
  ManualClock clock;
  Drive cd{clock};
  EmulatedSystem sys{clock, MachineBuilder().Nt().ScsiPort(0).Target(0, cd.drive).Letter('D').VerifyAfterChange().Build()};
  Handle h = OpenDevice(sys, "CdRom0");
  cd.drive.InsertDisc(std::make_shared<DiscImage>(GeneratedDisc({9000})));
  Io first = Control(sys, h, kCheckVerify, {}, 4);
  EXPECT_EQ(first.result.error, kErrorVerifyRequired);
  Io second = Control(sys, h, kCheckVerify, {}, 4);
  ASSERT_TRUE(second.result);
  EXPECT_EQ(second.out[0], 1);
  sys.Close(h);
}

// The 64-byte buffer with the 44-byte block, as both input and output.
struct PassThroughBlock {
  // The block proper takes bytes 0 to 43, with the command from byte 28, which leaves room for 16
  // command bytes. Sense data goes to byte 48 and its 14 bytes end at 61, inside the 64.
  std::array<std::uint8_t, 64> b{};
  // The command must be at most 16 bytes or the copy runs over the sense area. The block stores
  // only an address, so the data must outlive Send. The tests pass direction 1 to read from the
  // drive and 2 for no data.
  PassThroughBlock(std::initializer_list<std::uint8_t> cdb, std::uint8_t direction, void* data, std::uint32_t length) {
    b[0] = 44;
    b[6] = static_cast<std::uint8_t>(cdb.size());
    b[7] = 14;
    b[8] = direction;
    std::memcpy(&b[12], &length, 4);
    b[16] = 10;
    // The address field is four bytes wide, too narrow for a 64-bit pointer, so a converted
    // address is stored in its place.
    std::uint32_t wire = ToWireAddress(data);
    std::memcpy(&b[20], &wire, 4);
    b[24] = 48;
    std::copy(cdb.begin(), cdb.end(), &b[28]);
  }
  // Input and output share one buffer, so status, transferred length and sense data replace what
  // the constructor wrote. Results are read from b after the call.
  SysResult Send(Devices& sys, Handle h) { return sys.IoControl(h, kPassThrough, b.data(), 64, b.data(), 64); }
};

TEST_F(NtMachine, PassThroughGoodAndCheckCondition) {
  Handle h = OpenDevice(sys, "F:");
  std::array<std::uint8_t, 44> inq{};
  PassThroughBlock ok({0x12, 0, 0, 0, 44, 0}, 1, inq.data(), 44);
  ASSERT_TRUE(ok.Send(sys, h));
  EXPECT_EQ(ok.b[2], 0);
  EXPECT_EQ(inq[0], 0x05);
  EXPECT_EQ(std::memcmp(&inq[16], "CD-ROM CDDA", 11), 0);
  EXPECT_EQ(ok.b[12], 44);  // transferred

  std::array<std::uint8_t, 2352> sector{};
  // Block address 0x6978 is 27000, the lead-out itself and so the first block that cannot be read.
  PassThroughBlock bad({0xBE, 0, 0, 0, 0x69, 0x78, 0, 0, 1, 0x10, 0, 0}, 1, sector.data(), 2352);  // past the lead-out
  ASSERT_TRUE(bad.Send(sys, h));  // the call works; the drive refused
  EXPECT_EQ(bad.b[2], 0x02);
  // The low four bits of sense byte 2 are the sense key; 5 means illegal request.
  EXPECT_EQ(bad.b[48 + 2] & 0x0F, 0x05);
  EXPECT_EQ(bad.b[7], 14);

  PassThroughBlock shortBlock({0x00, 0, 0, 0, 0, 0}, 2, nullptr, 0);
  // 20 input bytes cannot hold the 44-byte block, so the call itself fails, unlike the refused
  // read above.
  EXPECT_EQ(sys.IoControl(h, kPassThrough, shortBlock.b.data(), 20, shortBlock.b.data(), 64).error,
            kErrorInvalidParameter);
  // F: is the second drive, so that is the one to silence.
  second.drive.SetAnswering(false);
  EXPECT_EQ(shortBlock.Send(sys, h).error, kErrorSemTimeout);
  sys.Close(h);
}

}  // namespace
}  // namespace deck::emu::test
