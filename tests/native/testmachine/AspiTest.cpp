#include <cstring>

#include "MachineFixture.h"
#include "platform/WireAddress.h"

namespace deck::emu::test {
namespace {

using namespace deck::win;

struct Aspi {
  Libraries& sys;
  Handle lib = 0;
  ProcAddress support = 0, send = 0;
  explicit Aspi(Libraries& s) : sys(s) {
    lib = sys.OpenLibrary("WNASPI32.DLL");
    if (lib) {
      support = sys.FindExport(lib, "GetASPI32SupportInfo");
      send = sys.FindExport(lib, "SendASPI32Command");
    }
  }
  ~Aspi() {
    if (lib) sys.CloseLibrary(lib);
  }
  std::uint32_t Support() { return sys.CallExport(support, CallConv::Cdecl, nullptr, 0); }
  std::uint32_t Send(std::uint8_t* block) {
    std::uintptr_t a = reinterpret_cast<std::uintptr_t>(block);
    return sys.CallExport(send, CallConv::Cdecl, &a, 1);
  }
};

// An execute block (command 02h) as the transport builds it.
std::array<std::uint8_t, 96> ExecBlock(std::uint8_t ha, std::uint8_t target, std::uint8_t lun,
                                       std::initializer_list<std::uint8_t> cdb, std::uint8_t flags, void* data,
                                       std::uint32_t length, Handle event) {
  std::array<std::uint8_t, 96> b{};
  b[0] = 0x02;
  b[2] = ha;
  b[3] = flags;
  b[8] = target;
  b[9] = lun;
  std::memcpy(&b[12], &length, 4);
  std::uint32_t wire = ToWireAddress(data);
  std::memcpy(&b[16], &wire, 4);
  b[20] = 14;
  b[21] = static_cast<std::uint8_t>(cdb.size());
  std::uint32_t ev = static_cast<std::uint32_t>(event);
  std::memcpy(&b[24], &ev, 4);
  std::copy(cdb.begin(), cdb.end(), &b[48]);
  return b;
}

class AspiMachine : public ::testing::Test {
 protected:
  ManualClock clock;
  Drive cd{clock};
  Drive scsi1{clock, "scsi1"};
  MachineBuilder builder = MachineBuilder()
                               .Win98()
                               .Adapter(AdapterDesc{.identifier = "ESDI_506"})
                               .Target(0, cd.drive)
                               .Letter('D')
                               .Adapter(AdapterDesc{.scsiId = 7, .targetCount = 16, .identifier = "AHA-2940"})
                               .Target(4, scsi1.drive)
                               .Letter('E');
};

TEST_F(AspiMachine, SupportInfoAndAdapterInquiry) {
  EmulatedSystem sys{clock, builder.Aspi().Build()};
  Aspi aspi(sys);
  ASSERT_TRUE(aspi.lib && aspi.support && aspi.send);
  EXPECT_EQ(aspi.Support(), 0x0102u);  // completed, two adapters
  std::array<std::uint8_t, 64> ha{};
  ha[2] = 1;
  EXPECT_EQ(aspi.Send(ha.data()), 1u);
  EXPECT_EQ(ha[1], 1);
  EXPECT_EQ(ha[8], 2);
  EXPECT_EQ(ha[9], 7);
  EXPECT_EQ(std::memcmp(&ha[10], "ASPI for WIN32  ", 16), 0);
  EXPECT_EQ(std::memcmp(&ha[26], "AHA-2940\0\0\0\0\0\0\0\0", 16), 0);
  EXPECT_EQ(ha[42 + 3], 16);  // target count
  ha = {};
  ha[2] = 2;
  EXPECT_EQ(aspi.Send(ha.data()), 0x81u);  // no such adapter
}

TEST_F(AspiMachine, DeviceTypeQuery) {
  EmulatedSystem sys{clock, builder.Aspi().Build()};
  Aspi aspi(sys);
  struct Case {
    std::uint8_t ha, target, lun, status, type;
  } cases[] = {{0, 0, 0, 0x01, 5}, {1, 4, 0, 0x01, 5}, {1, 5, 0, 0x82, 0}, {1, 4, 1, 0x82, 0}, {3, 0, 0, 0x81, 0}};
  for (const Case& c : cases) {
    std::array<std::uint8_t, 16> b{};
    b[0] = 0x01;
    b[2] = c.ha;
    b[8] = c.target;
    b[9] = c.lun;
    aspi.Send(b.data());
    EXPECT_EQ(b[1], c.status) << int(c.ha) << ":" << int(c.target) << ":" << int(c.lun);
    if (c.status == 1) {
      EXPECT_EQ(b[10], c.type);
    }
  }
}

TEST_F(AspiMachine, ExecutePostsEventAndCopiesSense) {
  EmulatedSystem sys{clock, builder.Aspi().Build()};
  Aspi aspi(sys);
  Handle ev = sys.NewEvent(false, false);
  std::array<std::uint8_t, 44> inq{};
  auto b = ExecBlock(0, 0, 0, {0x12, 0, 0, 0, 44, 0}, 0x08 | 0x40, inq.data(), 44, ev);
  aspi.Send(b.data());
  EXPECT_EQ(b[1], 0x01);
  EXPECT_EQ(sys.WaitEvent(ev, 0), kWaitObject0);
  EXPECT_EQ(std::memcmp(&inq[16], "CD-ROM MMC", 10), 0);

  std::array<std::uint8_t, 2352> sector{};
  auto bad = ExecBlock(0, 0, 0, {0xBE, 0, 0, 0x01, 0, 0, 0, 0, 1, 0x10, 0, 0}, 0x48, sector.data(), 2352, ev);
  aspi.Send(bad.data());
  EXPECT_EQ(bad[1], 0x04);   // error
  EXPECT_EQ(bad[22], 0);     // host adapter fine
  EXPECT_EQ(bad[23], 0x02);  // check condition
  EXPECT_EQ(bad[64] & 0x7F, 0x70);
  EXPECT_EQ(bad[64 + 2] & 0x0F, 0x05);
  EXPECT_EQ(sys.WaitEvent(ev, 0), kWaitObject0);

  auto missing = ExecBlock(0, 3, 0, {0x00, 0, 0, 0, 0, 0}, 0x40, nullptr, 0, ev);
  aspi.Send(missing.data());
  EXPECT_EQ(missing[1], 0x04);
  EXPECT_EQ(missing[22], 0x11);  // selection time-out

  cd.drive.SetAnswering(false);
  auto silent = ExecBlock(0, 0, 0, {0x00, 0, 0, 0, 0, 0}, 0x40, nullptr, 0, ev);
  aspi.Send(silent.data());
  EXPECT_EQ(silent[1], 0x04);
  EXPECT_EQ(silent[22], 0x09);  // the adapter's command time-out
  EXPECT_EQ(sys.WaitEvent(ev, 0), kWaitObject0);  // completion is posted on failure too
  sys.Close(ev);
}

TEST_F(AspiMachine, ScsiOneTargetWantsLunInCdb) {
  EmulatedSystem sys{clock, builder.Aspi().Build()};
  Aspi aspi(sys);
  std::array<std::uint8_t, 16> q{};
  // The SCSI-1 drive is LUN 0; a LUN of 1 in CDB byte 1 is refused by the drive itself.
  auto wrong = ExecBlock(1, 4, 0, {0x00, 0x20, 0, 0, 0, 0}, 0, nullptr, 0, 0);
  aspi.Send(wrong.data());
  EXPECT_EQ(wrong[23], 0x02);
  auto right = ExecBlock(1, 4, 0, {0x00, 0x00, 0, 0, 0, 0}, 0, q.data(), 0, 0);
  aspi.Send(right.data());
  EXPECT_EQ(right[1], 0x01);
}

TEST_F(AspiMachine, PendingCommandCompletesWhenWaitedFor) {
  EmulatedSystem sys{clock, builder.Aspi(true).Build()};
  Aspi aspi(sys);
  Handle ev = sys.NewEvent(false, false);
  auto b = ExecBlock(0, 0, 0, {0x00, 0, 0, 0, 0, 0}, 0x40, nullptr, 0, ev);
  EXPECT_EQ(aspi.Send(b.data()), 0u);
  EXPECT_EQ(b[1], 0x00);  // pending
  EXPECT_EQ(sys.WaitEvent(ev, 3145728), kWaitObject0);
  EXPECT_EQ(b[1], 0x01);
  sys.Close(ev);
}

TEST_F(AspiMachine, MissingLibraryAndExport) {
  EmulatedSystem none{clock, builder.Build()};
  EXPECT_EQ(none.OpenLibrary("WNASPI32.DLL"), 0u);
  EmulatedSystem partial{clock, builder.AspiWithout("SendASPI32Command").Build()};
  Aspi aspi(partial);
  EXPECT_NE(aspi.lib, 0u);
  EXPECT_NE(aspi.support, 0u);
  EXPECT_EQ(aspi.send, 0u);
  EXPECT_EQ(partial.FindExport(aspi.lib, "NoSuchExport"), 0u);
  EmulatedSystem empty{clock, MachineBuilder().Win98().Aspi().Build()};
  Aspi noAdapters(empty);
  EXPECT_EQ(noAdapters.Support() >> 8, 0xE8u);
}

}  // namespace
}  // namespace deck::emu::test
