#include <gtest/gtest.h>

#include "FakeSystem.h"
#include "platform/ByteOrder.h"
#include "cdrom/SupportDriver.h"
#include "cdrom/Vwin32.h"

namespace deck {
namespace {

using testing::FakeSystem;
using testing::IoCall;

TEST(SupportDriver, OpenedFromTheProgramFolderWhichIsThenLeft) {
  FakeSystem sys;
  sys.openablePaths = {"\\\\.\\qsupport.vxd"};
  sys.onIoControl = [](const IoCall& c, void* out) {
    PutLe32(static_cast<std::uint8_t*>(out), c.code == 3 ? 0xC0001234u : 0x0102u);
    return SysResult{true, 0, 4};
  };
  {
    SupportDriver drv(sys);
    ASSERT_TRUE(drv.IsOpen());
    ASSERT_EQ(sys.opens.size(), 1u);
    const auto& o = sys.opens[0];
    EXPECT_EQ(o.path, "\\\\.\\qsupport.vxd");
    EXPECT_EQ(o.directory, "C:\\Program Files\\DECKPLAY\\");
    EXPECT_EQ(o.access, 0u);
    EXPECT_EQ(o.share, 0u);
    EXPECT_EQ(o.disposition, 0u);
    EXPECT_EQ(o.flags, win::kFileFlagDeleteOnClose);
    EXPECT_EQ(sys.currentDirectory, "C:\\WORK\\");
    std::uint32_t addr = 0;
    EXPECT_TRUE(drv.DeviceDataAddress(addr));
    EXPECT_EQ(addr, 0xC0001234u);
    EXPECT_EQ(drv.Version(), 0x0102u);
    for (auto& c : sys.ioCalls) {
      EXPECT_TRUE(c.in.empty());
      EXPECT_EQ(c.outSize, 4u);
    }
  }
  EXPECT_EQ(sys.closed.size(), 1u);
}

TEST(SupportDriver, FailuresReported) {
  FakeSystem sys;
  {
    SupportDriver drv(sys);  // not openable
    EXPECT_FALSE(drv.IsOpen());
    std::uint32_t addr = 7;
    EXPECT_FALSE(drv.DeviceDataAddress(addr));
    EXPECT_EQ(drv.Version(), 0u);
    EXPECT_TRUE(sys.ioCalls.empty());
    EXPECT_EQ(sys.currentDirectory, "C:\\WORK\\");
  }
  EXPECT_TRUE(sys.closed.empty());
  sys.openablePaths = {"\\\\.\\qsupport.vxd"};
  sys.onIoControl = [](const IoCall&, void*) { return SysResult{false, 1, 0}; };
  SupportDriver drv(sys);
  std::uint32_t addr = 7;
  EXPECT_FALSE(drv.DeviceDataAddress(addr));
  EXPECT_EQ(addr, 7u);
  EXPECT_EQ(drv.Version(), 0u);
}

TEST(Vwin32, RegisterBlockAndCarry) {
  FakeSystem sys;
  sys.openablePaths = {"\\\\.\\vwin32"};
  std::uint32_t returnedFlags = 0;
  sys.onIoControl = [&](const IoCall&, void* out) {
    auto* b = static_cast<std::uint8_t*>(out);
    PutLe32(b + 12, 0x1234);  // EAX out
    PutLe32(b + 24, returnedFlags);
    return SysResult{true, 0, 28};
  };
  Vwin32 v(sys);
  ASSERT_TRUE(v.IsOpen());
  EXPECT_EQ(sys.opens[0].access, win::kGenericRead);
  EXPECT_EQ(sys.opens[0].share, win::kFileShareRead | win::kFileShareWrite);

  Vwin32Registers r{.ebx = 1, .edx = 2, .ecx = 3, .eax = 0x440D, .edi = 5, .esi = 6};
  EXPECT_TRUE(v.Call(kVwin32DosIoctl, r));
  ASSERT_EQ(sys.ioCalls.size(), 1u);
  const auto& c = sys.ioCalls[0];
  EXPECT_EQ(c.code, 1u);
  EXPECT_TRUE(c.sameBuffer);
  ASSERT_EQ(c.in.size(), 28u);
  const std::uint32_t order[7] = {1, 2, 3, 0x440D, 5, 6, 1};  // EBX EDX ECX EAX EDI ESI flags(carry)
  for (int i = 0; i < 7; ++i) EXPECT_EQ(GetLe32(&c.in[4 * i]), order[i]) << i;
  EXPECT_EQ(r.eax, 0x1234u);

  returnedFlags = kCarryFlag;
  EXPECT_FALSE(v.Call(kVwin32DriveInfo, r));
  sys.onIoControl = [](const IoCall&, void*) { return SysResult{false, 1, 0}; };
  EXPECT_FALSE(v.Call(kVwin32DriveInfo, r));
}

TEST(Vwin32, NotOpenable) {
  FakeSystem sys;
  Vwin32 v(sys);
  Vwin32Registers r;
  EXPECT_FALSE(v.Call(kVwin32DosIoctl, r));
  EXPECT_TRUE(sys.ioCalls.empty());
}

}  // namespace
}  // namespace deck
