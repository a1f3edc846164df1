#include <cstring>

#include "MachineFixture.h"
#include "platform/WireAddress.h"

namespace deck::emu::test {
namespace {

using namespace deck::win;

class WineMachine : public ::testing::Test {
 protected:
  ManualClock clock;
  Drive cd{clock};
  EmulatedSystem sys{clock, MachineBuilder().Wine().ScsiPort(1).Target(0, cd.drive).Letter('D').Aspi().Build()};
};

TEST_F(WineMachine, OnlyTheLetterReachesTheDrive) {
  EXPECT_EQ(OpenDevice(sys, "Scsi1:"), kInvalidHandle);
  EXPECT_EQ(OpenDevice(sys, "Scsi0:"), kInvalidHandle);
  Handle cdrom = OpenDevice(sys, "CdRom0");
  ASSERT_NE(cdrom, kInvalidHandle);
  std::array<std::uint8_t, 16> q{};
  std::uint8_t format[2] = {1, 0};
  EXPECT_EQ(sys.IoControl(cdrom, 0x2402C, format, 2, q.data(), 24).error, kErrorInvalidFunction);
  EXPECT_EQ(sys.IoControl(cdrom, 0x41018, nullptr, 0, q.data(), 8).error, kErrorInvalidFunction);
  sys.Close(cdrom);

  Handle lib = sys.OpenLibrary("WNASPI32.DLL");
  ProcAddress support = sys.FindExport(lib, "GetASPI32SupportInfo");
  EXPECT_EQ(sys.CallExport(support, CallConv::Cdecl, nullptr, 0), 0x0100u);  // completed, no adapters
  sys.CloseLibrary(lib);
}

TEST_F(WineMachine, ClassCodesOnTheLetter) {
  Handle d = OpenDevice(sys, "D:", kGenericRead);
  std::uint32_t count = 0;
  EXPECT_EQ(sys.IoControl(d, 0x24800, nullptr, 0, &count, 4).error, kErrorInvalidParameter);
  EXPECT_TRUE(sys.IoControl(d, 0x24800, nullptr, 0, nullptr, 0));
  std::array<std::uint8_t, 24> q{};
  std::uint8_t format[2] = {1, 0};
  EXPECT_EQ(sys.IoControl(d, 0x2402C, format, 2, q.data(), 16).error, kErrorInsufficientBuffer);
  EXPECT_TRUE(sys.IoControl(d, 0x2402C, format, 2, q.data(), 24));
  std::array<std::uint8_t, 8> address{};
  ASSERT_TRUE(sys.IoControl(d, 0x41018, nullptr, 0, address.data(), 8));
  EXPECT_EQ(address[4], 1);
  sys.Close(d);
}

std::array<std::uint8_t, 64> Block(std::initializer_list<std::uint8_t> cdb, void* data, std::uint32_t length) {
  std::array<std::uint8_t, 64> b{};
  b[0] = 44;
  b[6] = static_cast<std::uint8_t>(cdb.size());
  b[7] = 14;
  b[8] = 1;
  std::memcpy(&b[12], &length, 4);
  std::uint32_t wire = ToWireAddress(data);
  std::memcpy(&b[20], &wire, 4);
  b[24] = 48;
  std::copy(cdb.begin(), cdb.end(), &b[28]);
  return b;
}

TEST_F(WineMachine, PassThroughReadsItsBlockFromTheOutputBuffer) {
  Handle d = OpenDevice(sys, "D:", kGenericRead);
  std::array<std::uint8_t, 44> inq{};
  auto block = Block({0x12, 0, 0, 0, 44, 0}, inq.data(), 44);
  std::array<std::uint8_t, 64> empty{};
  EXPECT_FALSE(sys.IoControl(d, 0x4D014, block.data(), 64, empty.data(), 64));  // separate, blank output
  ASSERT_TRUE(sys.IoControl(d, 0x4D014, block.data(), 64, block.data(), 64));
  EXPECT_EQ(inq[0], 0x05);

  struct Case {
    const char* label;
    std::uint32_t access;
    std::initializer_list<std::uint8_t> cdb;
    bool ok;
  } cases[] = {
      {"READ CD without root", kGenericRead | kGenericWrite, {0xBE, 0, 0, 0, 0, 0, 0, 0, 1, 0x10, 0, 0}, false},
      {"READ CDDA without root", kGenericRead | kGenericWrite, {0xD8, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, false},
      {"SET CD SPEED read-only", kGenericRead, {0xBB, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}, false},
      {"SET CD SPEED writable", kGenericRead | kGenericWrite, {0xBB, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}, true},
      {"MODE SELECT read-only", kGenericRead, {0x15, 0x10, 0, 0, 0, 0}, false},
      {"TEST UNIT READY read-only", kGenericRead, {0x00, 0, 0, 0, 0, 0}, true},
  };
  std::array<std::uint8_t, 2352> buf{};
  for (const Case& c : cases) {
    Handle h = OpenDevice(sys, "D:", c.access);
    auto b = Block(c.cdb, buf.data(), c.cdb.begin()[0] == 0xBE || c.cdb.begin()[0] == 0xD8 ? 2352 : 0);
    SysResult r = sys.IoControl(h, 0x4D014, b.data(), 64, b.data(), 64);
    EXPECT_EQ(bool(r), c.ok) << c.label;
    if (!c.ok) {
      EXPECT_EQ(r.error, kErrorAccessDenied) << c.label;
    }
    sys.Close(h);
  }
  sys.Close(d);
}

}  // namespace
}  // namespace deck::emu::test
