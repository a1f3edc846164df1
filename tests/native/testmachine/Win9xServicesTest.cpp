#include <cstring>

#include "MachineFixture.h"
#include "testmachine/VxdDeviceList.h"
#include "platform/WireAddress.h"

namespace deck::emu::test {
namespace {

using namespace deck::win;

const std::uint8_t* At(std::uint32_t wire) { return static_cast<const std::uint8_t*>(FromWireAddress(wire)); }
std::uint32_t L32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24; }

class Win9xMachine : public ::testing::Test {
 protected:
  ManualClock clock;
  Drive atapi{clock};
  Drive scsi{clock};
  EmulatedSystem sys{clock, MachineBuilder()
                                .Win98()
                                .FixedDisk('C', 3'000'000'000ull, 6'000'000'000ull)
                                .RemovableLetter('A')
                                .Adapter(AdapterDesc{.identifier = "ESDI_506", .supervisorName = "ESDI_506"})
                                .Target(1, atapi.drive)
                                .Letter('D')
                                .Supervisor(5, 0x0002)
                                .Adapter(AdapterDesc{.identifier = "AHA-2940", .supervisorName = "AHA-2940"})
                                .Target(5, scsi.drive)
                                .Letter('E')
                                .Letter('F')
                                .SupportDriver(0x0203)
                                .Build()};

  OpenResult OpenSupport() {
    return sys.OpenFile("\\\\.\\qsupport.vxd", 0, 0, 0, kFileFlagDeleteOnClose);
  }
};

TEST_F(Win9xMachine, SupportDriverOnlyFromTheProgramFolder) {
  EXPECT_FALSE(OpenSupport().ok());  // current directory is C:\ .
  sys.PutFile("C:\\Program Files\\DECKPLAY\\DECKPLAY.EXE", "MZ");
  ASSERT_TRUE(sys.ChangeDirectory("C:\\Program Files\\DECKPLAY"));
  OpenResult r = OpenSupport();
  ASSERT_TRUE(r.ok());
  std::uint32_t version = 0;
  ASSERT_TRUE(sys.IoControl(r.handle, vxd::kControlVersion, nullptr, 0, &version, 4));
  EXPECT_EQ(version, 0x0203u);
  EXPECT_EQ(sys.IoControl(r.handle, 9, nullptr, 0, &version, 4).error, kErrorInvalidFunction);
  sys.Close(r.handle);
  EmulatedSystem without{clock, MachineBuilder().Win98().Build()};
  without.PutFile("C:\\Program Files\\DECKPLAY\\DECKPLAY.EXE", "MZ");
  without.ChangeDirectory("C:\\Program Files\\DECKPLAY");
  EXPECT_FALSE(without.OpenFile("\\\\.\\qsupport.vxd", 0, 0, 0, kFileFlagDeleteOnClose).ok());
}

TEST_F(Win9xMachine, SupervisorDeviceList) {
  sys.PutFile("C:\\Program Files\\DECKPLAY\\DECKPLAY.EXE", "MZ");
  sys.ChangeDirectory("C:\\Program Files\\DECKPLAY");
  OpenResult r = OpenSupport();
  ASSERT_TRUE(r.ok());
  std::uint32_t data = 0;
  ASSERT_TRUE(sys.IoControl(r.handle, vxd::kControlDeviceData, nullptr, 0, &data, 4));
  const std::uint8_t* head = At(data);
  ASSERT_NE(head, nullptr);

  struct Seen {
    int type, unit, onPort, target;
    std::string adapter, letters;
    std::uint16_t flags2;
    std::uint8_t inquiry0;
  };
  std::vector<Seen> physical;
  int records = 0;
  for (std::uint32_t w = L32(head + vxd::kDataFirst); w; w = L32(At(w) + vxd::kRecNext)) {
    const std::uint8_t* rec = At(w);
    ++records;
    if (!(rec[vxd::kRecFlags + 1] & 0x80)) continue;
    Seen s{rec[vxd::kPhysType], rec[vxd::kPhysUnit], rec[vxd::kPhysOnScsiPort], rec[vxd::kPhysTarget], "", "",
           static_cast<std::uint16_t>(rec[vxd::kRecFlags2] | rec[vxd::kRecFlags2 + 1] << 8), rec[vxd::kPhysInquiry]};
    s.adapter = reinterpret_cast<const char*>(At(L32(rec + vxd::kPhysAdapter)));
    for (std::uint32_t l = L32(rec + vxd::kPhysLogical); l; l = L32(At(l) + vxd::kLogNext))
      s.letters.push_back(static_cast<char>('A' + At(l)[vxd::kLogLetter]));
    physical.push_back(s);
  }
  EXPECT_EQ(records, static_cast<int>(L32(head + vxd::kDataCount)));
  ASSERT_EQ(physical.size(), 4u);
  EXPECT_EQ(physical[0].adapter, "ESDI_506");
  EXPECT_EQ(physical[0].letters, "D");
  EXPECT_EQ(physical[0].type, 5);
  EXPECT_EQ(physical[0].target, 1);
  EXPECT_EQ(physical[0].flags2, 2);
  EXPECT_EQ(physical[0].inquiry0, 0x05);  // INQUIRY bytes filled because flags2 bit 1 says so
  EXPECT_EQ(physical[1].adapter, "AHA-2940");
  EXPECT_EQ(physical[1].letters, "EF");
  EXPECT_EQ(physical[1].onPort, 1);
  EXPECT_EQ(physical[2].letters, "C");
  EXPECT_EQ(physical[2].type, 0);
  EXPECT_EQ(physical[2].onPort, 0);
  EXPECT_EQ(physical[3].letters, "A");
  EXPECT_EQ(physical[3].type, 10);
  sys.Close(r.handle);
}

struct Registers {
  std::uint32_t ebx = 0, edx = 0, ecx = 0, eax = 0, edi = 0, esi = 0, flags = 1;
};

TEST_F(Win9xMachine, Vwin32DriveMapAndFreeSpace) {
  OpenResult v = sys.OpenFile("\\\\.\\vwin32", kGenericRead, kFileShareRead | kFileShareWrite, kOpenExisting, 0);
  ASSERT_TRUE(v.ok());
  auto mapFlags = [&](std::uint32_t drive, bool& carry) {
    std::array<std::uint8_t, 16> map{};
    map[0] = 16;
    Registers r{.ebx = drive, .edx = ToWireAddress(map.data()), .ecx = 0x086F, .eax = 0x440D};
    EXPECT_TRUE(sys.IoControl(v.handle, 1, &r, 28, &r, 28));
    carry = r.flags & 1;
    return map[2];
  };
  bool carry = false;
  EXPECT_EQ(mapFlags(4, carry) & 0x08, 0x08);  // D: can eject
  EXPECT_FALSE(carry);
  EXPECT_EQ(mapFlags(3, carry) & 0x08, 0);     // C: cannot
  EXPECT_FALSE(carry);
  mapFlags(26, carry);                         // Z: does not exist
  EXPECT_TRUE(carry);

  std::array<std::uint8_t, 44> space{};
  char root[] = "C:\\";
  Registers r{.edx = ToWireAddress(root), .ecx = 44, .eax = 0x7303, .edi = ToWireAddress(space.data())};
  ASSERT_TRUE(sys.IoControl(v.handle, 6, &r, 28, &r, 28));
  EXPECT_EQ(r.flags & 1, 0u);
  std::uint64_t cluster = std::uint64_t{L32(&space[4])} * L32(&space[8]);
  EXPECT_EQ(cluster * L32(&space[12]), 3'000'000'000ull / cluster * cluster);  // beyond 2 GB
  char missing[] = "Q:\\";
  Registers bad{.edx = ToWireAddress(missing), .ecx = 44, .eax = 0x7303, .edi = ToWireAddress(space.data())};
  ASSERT_TRUE(sys.IoControl(v.handle, 6, &bad, 28, &bad, 28));
  EXPECT_EQ(bad.flags & 1, 1u);
  EXPECT_FALSE(sys.IoControl(v.handle, 6, &bad, 12, &bad, 12));
  sys.Close(v.handle);
}

TEST_F(Win9xMachine, NoNtDeviceFiles) {
  std::vector<std::string> names;
  EXPECT_FALSE(sys.DosDeviceNames(names));
  for (const char* name : {"Scsi0:", "CdRom0", "D:", "PhysicalDrive0"})
    EXPECT_EQ(OpenDevice(sys, name), kInvalidHandle) << name;
  EXPECT_EQ(sys.DriveType("D:\\"), kDriveCdrom);
  EXPECT_EQ(sys.LogicalDrives(), (1u << 0) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5));
}

}  // namespace
}  // namespace deck::emu::test
