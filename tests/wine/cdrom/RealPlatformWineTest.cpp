// The transports over the real Win32 calls, on handles and libraries that exist on any
// machine: each must fail the way its callers expect rather than report success.
#include <gtest/gtest.h>

#include "cdrom/AspiLibrary.h"
#include "cdrom/CdClassDevice.h"
#include "cdrom/PassThrough.h"
#include "cdrom/ResultMapping.h"
#include "cdrom/ScsiCommands.h"
#include "cdrom/SupportDriver.h"
#include "cdrom/VendorDrive.h"
#include "cdrom/Vwin32.h"
#include "platform/win32/Win32System.h"

namespace deck {
namespace {

struct FileHandle {
  Win32System& sys;
  OpenResult f;
  explicit FileHandle(Win32System& s)
      : sys(s), f(s.OpenFile("transport.tmp", win::kGenericRead | win::kGenericWrite, 0, win::kCreateAlways,
                             win::kFileFlagDeleteOnClose)) {}
  ~FileHandle() {
    if (f.ok()) sys.Close(f.handle);
  }
};

TEST(RealPlatform, DeviceCallsOnAPlainFileFail) {
  Win32System sys;
  FileHandle file(sys);
  ASSERT_TRUE(file.f.ok()) << file.f.error;

  ScsiDevice dev(sys, file.f.handle);
  EXPECT_EQ(TestUnitReady(dev), ScsiTransportFailure);
  TableOfContents toc;
  EXPECT_EQ(ReadTableOfContents(dev, toc), ScsiTransportFailure);
  EXPECT_TRUE(toc.entries.empty());
  std::uint8_t inquiry[44] = {};
  EXPECT_FALSE(PassThroughInquiry(sys, file.f.handle, inquiry));

  CdClassDevice cls(sys, file.f.handle);
  EXPECT_NE(cls.CheckVerify(), 0u);
  EXPECT_NE(cls.ReadToc(toc), 0u);
  SubChannelPosition p;
  EXPECT_NE(cls.ReadCurrentPosition(p), 0u);
}

TEST(RealPlatform, InvalidHandleSendsNothing) {
  Win32System sys;
  ScsiDevice dev(sys, kInvalidHandle);
  EXPECT_EQ(TestUnitReady(dev), ScsiTransportFailure);
}

TEST(RealPlatform, Win9xServicesAbsentOnThisFamily) {
  Win32System sys;
  if (sys.Version().platformId != win::kPlatformNt) GTEST_SKIP() << "95/98 family";
  SupportDriver support(sys);
  EXPECT_FALSE(support.IsOpen());
  EXPECT_EQ(support.Version(), 0u);
  Vwin32 vwin32(sys);
  Vwin32Registers r;
  EXPECT_FALSE(vwin32.Call(kVwin32DosIoctl, r));
}

TEST(RealPlatform, VendorLibraryAbsent) {
  Win32System sys;
  VendorDrive drive(sys);
  EXPECT_FALSE(drive.usable());
  EXPECT_EQ(MapScsiStatus(0), CdSuccess);
}

// Where an ASPI manager is installed, its support call goes through the cdecl path and
// the adapter inquiry block comes back filled.
TEST(RealPlatform, AspiSupportInfoAndAdapterInquiry) {
  Win32System sys;
  AspiLibrary aspi(sys);
  if (!aspi.usable()) {
    ScsiDevice dev(aspi, {});
    EXPECT_EQ(TestUnitReady(dev), ScsiNoEntryPoint);
    GTEST_SKIP() << "no ASPI manager";
  }
  std::uint32_t info = aspi.SupportInfo();
  std::uint8_t count = aspi.HostAdapterCount();
  EXPECT_EQ(count, ((info >> 8) & 0xFF) == kAspiCompleted ? (info & 0xFF) : 0u);
  HostAdapterInfo ha;
  std::uint8_t status = aspi.HostAdapterInquiry(0, ha);
  if (status == kAspiCompleted) EXPECT_EQ(ha.adapterCount, count);
}

}  // namespace
}  // namespace deck
