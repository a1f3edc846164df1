#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FakeSystem.h"
#include "cdrom/AspiLibrary.h"
#include "platform/ByteOrder.h"
#include "cdrom/PassThrough.h"
#include "cdrom/ScsiCommands.h"
#include "cdrom/ScsiDevice.h"
#include "platform/WireAddress.h"

namespace deck {
namespace {

using testing::ExportCall;
using testing::FakeSystem;
using testing::IoCall;

std::uint8_t* BlockOf(const ExportCall& c) { return reinterpret_cast<std::uint8_t*>(c.args.at(0)); }

struct AspiFixture : ::testing::Test {
  FakeSystem sys;
  std::vector<std::vector<std::uint8_t>> blocks;  // execute blocks as sent
  // How the manager completes an execute block.
  std::function<void(std::uint8_t*)> complete = [](std::uint8_t* b) { b[1] = kAspiCompleted; };
  AspiFixture() {
    sys.libraries[kAspiLibraryName] = true;
    sys.onExport = [this](const ExportCall& c) -> std::uint32_t {
      if (c.name == "GetASPI32SupportInfo") return 0x0102;
      std::uint8_t* b = BlockOf(c);
      if (b[0] == aspi::kCmdExecute) {
        blocks.emplace_back(b, b + aspi::kExecBlockSize);
        complete(b);
      }
      return b[1];
    };
  }
};

TEST_F(AspiFixture, ExecuteBlockLaidOutAtItsOffsets) {
  AspiLibrary lib(sys);
  ASSERT_TRUE(lib.usable());
  ScsiDevice dev(lib, {.hostAdapter = 1, .targetId = 5, .lun = 2});
  EXPECT_EQ(dev.hostAdapterCount(), 2);
  std::uint8_t buf[44];
  EXPECT_EQ(Inquiry(dev, buf, 44), ScsiGood);
  ASSERT_EQ(blocks.size(), 1u);
  const auto& b = blocks[0];
  EXPECT_EQ(b[aspi::kCommand], 0x02);
  EXPECT_EQ(b[aspi::kStatus], 0x00);
  EXPECT_EQ(b[aspi::kHostAdapter], 1);
  EXPECT_EQ(b[aspi::kFlags], 0x08 | 0x40);
  EXPECT_EQ(GetLe32(&b[4]), 0u);
  EXPECT_EQ(b[aspi::kTarget], 5);
  EXPECT_EQ(b[aspi::kLun], 2);
  EXPECT_EQ(GetLe32(&b[aspi::kBufferLength]), 44u);
  EXPECT_EQ(FromWireAddress(GetLe32(&b[aspi::kBufferPointer])), buf);
  EXPECT_EQ(b[aspi::kSenseLength], 14);
  EXPECT_EQ(b[aspi::kCdbLength], 6);
  EXPECT_EQ(GetLe32(&b[aspi::kPostProc]), 0x77u);  // the event
  const std::uint8_t cdb[6] = {0x12, 0, 0, 0, 44, 0};
  EXPECT_EQ(std::memcmp(&b[aspi::kCdb], cdb, 6), 0);
  // Already complete when the call returned: no wait.
  EXPECT_TRUE(sys.waits.empty());
  EXPECT_EQ(sys.closed, std::vector<Handle>{0x77});
}

TEST_F(AspiFixture, PendingCommandWaitsForItsEvent) {
  complete = [](std::uint8_t*) {};  // still pending on return
  AspiLibrary lib(sys);
  ScsiDevice dev(lib, {});
  sys.waitResult = win::kWaitObject0;
  // The event fired, but the block still says pending: the command did not complete.
  EXPECT_EQ(TestUnitReady(dev), ScsiTransportFailure);
  ASSERT_EQ(sys.waits.size(), 1u);
  EXPECT_EQ(sys.waits[0].first, 0x77u);
  EXPECT_EQ(sys.waits[0].second, 0x300000u);
  EXPECT_EQ(sys.clearedEvents, std::vector<Handle>{0x77});

  sys.waitResult = win::kWaitTimeout;
  EXPECT_EQ(TestUnitReady(dev), ScsiTransportFailure);
  EXPECT_EQ(sys.clearedEvents.size(), 1u);  // not reset after a time-out
  EXPECT_EQ(sys.closed.size(), 2u);
}

TEST_F(AspiFixture, LunWrittenIntoCdbOnlyWhenAsked) {
  AspiLibrary lib(sys);
  ScsiDevice dev(lib, {.hostAdapter = 0, .targetId = 3, .lun = 6});
  Seek10(dev, 0);
  dev.SetLunInCdb(true);
  Seek10(dev, 0);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0][aspi::kCdb + 1], 0x00);
  EXPECT_EQ(blocks[1][aspi::kCdb + 1], 0xC0);
}

TEST_F(AspiFixture, MissingLibraryOrEntryPointSendsNothing) {
  {
    sys.missingExports = {"SendASPI32Command"};
    AspiLibrary lib(sys);
    EXPECT_FALSE(lib.usable());
    ScsiDevice dev(lib, {});
    EXPECT_FALSE(dev.usable());
    EXPECT_EQ(TestUnitReady(dev), ScsiNoEntryPoint);
    HostAdapterInfo info;
    EXPECT_EQ(lib.HostAdapterInquiry(0, info), ScsiNoEntryPoint);
  }
  {
    sys.missingExports = {"GetASPI32SupportInfo"};
    AspiLibrary lib(sys);
    EXPECT_FALSE(lib.usable());
    EXPECT_EQ(lib.HostAdapterCount(), 0);
  }
  {
    sys.libraries[kAspiLibraryName] = false;
    sys.missingExports.clear();
    AspiLibrary lib(sys);
    EXPECT_FALSE(lib.loaded());
    ScsiDevice dev(lib, {});
    EXPECT_EQ(TestUnitReady(dev), ScsiNoEntryPoint);
  }
  EXPECT_TRUE(blocks.empty());
  EXPECT_TRUE(sys.waits.empty());
}

TEST_F(AspiFixture, NoEventMeansNothingSent) {
  sys.eventsFail = true;
  AspiLibrary lib(sys);
  ScsiDevice dev(lib, {});
  EXPECT_EQ(TestUnitReady(dev), ScsiTransportFailure);
  EXPECT_TRUE(blocks.empty());
}

TEST_F(AspiFixture, AdapterCountOnlyWhenSupportInfoCompleted) {
  struct Case {
    std::uint32_t info;
    std::uint8_t count;
  };
  for (Case c : {Case{0x0103, 3}, Case{0x0403, 0}, Case{0x0003, 0}, Case{0x01FF, 255}}) {
    SCOPED_TRACE(c.info);
    sys.onExport = [&](const ExportCall&) { return c.info; };
    AspiLibrary lib(sys);
    EXPECT_EQ(lib.HostAdapterCount(), c.count);
  }
}

TEST_F(AspiFixture, InquiryAndDeviceTypeBlocks) {
  std::vector<std::uint8_t> seen;
  sys.onExport = [&](const ExportCall& c) -> std::uint32_t {
    std::uint8_t* b = BlockOf(c);
    seen.assign(b, b + 12);
    if (b[0] == aspi::kCmdHostAdapterInquiry) {
      b[8] = 2, b[9] = 7;
      std::memcpy(b + 10, "ASPI manager    ", 16);
      std::memcpy(b + 26, "adapter one     ", 16);
    } else {
      b[10] = 5;
    }
    b[1] = kAspiCompleted;
    return 1;
  };
  AspiLibrary lib(sys);
  HostAdapterInfo info;
  EXPECT_EQ(lib.HostAdapterInquiry(1, info), kAspiCompleted);
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(info.adapterCount, 2);
  EXPECT_EQ(info.adapterScsiId, 7);
  EXPECT_EQ(std::memcmp(info.managerId.data(), "ASPI manager    ", 16), 0);
  EXPECT_EQ(std::memcmp(info.adapterId.data(), "adapter one     ", 16), 0);
  std::uint8_t type = 0xFF;
  EXPECT_EQ(lib.DeviceType({.hostAdapter = 1, .targetId = 4, .lun = 1}, type), kAspiCompleted);
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{1, 0, 1, 0, 0, 0, 0, 0, 4, 1, 0, 0}));
  EXPECT_EQ(type, 5);
  EXPECT_TRUE(sys.waits.empty());
}

// One completion as each transport reports it, and the status both must give.
struct StatusCase {
  const char* name;
  std::uint8_t aspiStatus, adapterStatus, targetStatus;  // ASPI block
  std::uint8_t scsiStatus;                                // pass-through block (0xFE: call fails)
  std::uint8_t senseKey;
  ScsiStatus overAspi, overPassThrough;
};

const StatusCase kStatusCases[] = {
    {"good", 1, 0, 0, 0x00, 0, ScsiGood, ScsiGood},
    {"check, no sense", 4, 0, 2, 0x02, 0, ScsiGood, ScsiGood},
    {"check, recovered error", 4, 0, 2, 0x02, 1, ScsiGood, ScsiGood},
    {"check, not ready", 4, 0, 2, 0x02, 2, ScsiNotReady, ScsiNotReady},
    {"check, medium error", 4, 0, 2, 0x02, 3, ScsiMediumError, ScsiMediumError},
    {"check, hardware error", 4, 0, 2, 0x02, 4, ScsiHardwareError, ScsiHardwareError},
    {"check, illegal request", 4, 0, 2, 0x02, 5, ScsiIllegalRequest, ScsiIllegalRequest},
    {"check, unit attention", 4, 0, 2, 0x02, 6, ScsiUnitAttention, ScsiUnitAttention},
    {"check, data protect", 4, 0, 2, 0x02, 7, ScsiDataProtect, ScsiDataProtect},
    {"check, blank check", 4, 0, 2, 0x02, 8, ScsiBlankCheck, ScsiAdapterError},
    {"check, aborted command", 4, 0, 2, 0x02, 0x0B, ScsiAbortedCommand, ScsiAdapterError},
    {"check, key 0Eh", 4, 0, 2, 0x02, 0x0E, ScsiOtherStatus, ScsiAdapterError},
    {"busy", 4, 0, 8, 0x08, 0, ScsiTargetBusy, ScsiTargetBusy},
    {"reservation conflict", 4, 0, 0x18, 0x18, 0, ScsiReservationConflict, ScsiAdapterError},
    {"other target status", 4, 0, 0x28, 0x28, 0, ScsiOtherStatus, ScsiAdapterError},
    {"adapter error wins over target", 4, 0x11, 2, 0xFE, 5, ScsiAdapterError, ScsiTransportFailure},
    {"error with nothing to explain it", 4, 0, 0, 0xFE, 0, ScsiTransportFailure, ScsiTransportFailure},
    {"aborted by the manager", 2, 0, 0, 0xFE, 0, ScsiTransportFailure, ScsiTransportFailure},
};

TEST_F(AspiFixture, CompletionClassed) {
  AspiLibrary lib(sys);
  ScsiDevice dev(lib, {});
  for (const auto& c : kStatusCases) {
    SCOPED_TRACE(c.name);
    complete = [&](std::uint8_t* b) {
      b[aspi::kStatus] = c.aspiStatus;
      b[aspi::kAdapterStatus] = c.adapterStatus;
      b[aspi::kTargetStatus] = c.targetStatus;
      b[aspi::kSense] = 0x70;
      b[aspi::kSense + 2] = c.senseKey;
      b[aspi::kSense + 13] = 0x5A;
    };
    EXPECT_EQ(TestUnitReady(dev), c.overAspi);
    EXPECT_EQ(dev.senseKey(), c.senseKey);
    EXPECT_EQ(dev.sense()[13], 0x5A);  // all 14 sense bytes kept
    EXPECT_EQ(dev.last().targetStatus, c.targetStatus);
  }
}

struct PassThroughFixture : ::testing::Test {
  FakeSystem sys;
  std::function<SysResult(std::uint8_t*)> reply = [](std::uint8_t*) { return SysResult{true, 0, 64}; };
  PassThroughFixture() {
    sys.onIoControl = [this](const IoCall&, void* out) { return reply(static_cast<std::uint8_t*>(out)); };
  }
};

TEST_F(PassThroughFixture, BlockLaidOutAtItsOffsets) {
  ScsiDevice dev(sys, 0x55);
  std::uint8_t buf[16];
  EXPECT_EQ(ReadSubChannel(dev, {.msf = 0, .subQ = 1, .dataFormat = 1, .track = 0, .allocationLength = 16}, buf),
            ScsiGood);
  ASSERT_EQ(sys.ioCalls.size(), 1u);
  const IoCall& c = sys.ioCalls[0];
  EXPECT_EQ(c.handle, 0x55u);
  EXPECT_EQ(c.code, 0x4D014u);
  EXPECT_EQ(c.in.size(), 64u);
  EXPECT_EQ(c.outSize, 64u);
  EXPECT_TRUE(c.sameBuffer);
  const auto& b = c.in;
  EXPECT_EQ(GetLe16(&b[0]), 44);
  EXPECT_EQ(b[2], 0);
  EXPECT_EQ(b[3] + b[4] + b[5], 0);  // path, target, LUN
  EXPECT_EQ(b[6], 10);
  EXPECT_EQ(b[7], 14);
  EXPECT_EQ(b[8], 1);
  EXPECT_EQ(GetLe32(&b[12]), 16u);
  EXPECT_EQ(GetLe32(&b[16]), 10800u);
  EXPECT_EQ(FromWireAddress(GetLe32(&b[20])), buf);
  EXPECT_EQ(GetLe32(&b[24]), 48u);
  const std::uint8_t cdb[10] = {0x42, 0, 0x40, 1, 0, 0, 0, 0, 16, 0};
  EXPECT_EQ(std::memcmp(&b[28], cdb, 10), 0);
  for (std::size_t i = 38; i < 64; ++i) EXPECT_EQ(b[i], 0) << i;
}

TEST_F(PassThroughFixture, DirectionCodes) {
  ScsiDevice dev(sys, 1);
  std::uint8_t page[16] = {};
  ModeSelect6(dev, page);
  TestUnitReady(dev);
  std::uint8_t buf[8];
  Inquiry(dev, buf, 8);
  ASSERT_EQ(sys.ioCalls.size(), 3u);
  EXPECT_EQ(sys.ioCalls[0].in[8], 0);  // data out
  EXPECT_EQ(sys.ioCalls[1].in[8], 2);  // none: unspecified
  EXPECT_EQ(sys.ioCalls[2].in[8], 1);  // data in
}

TEST_F(PassThroughFixture, CompletionClassed) {
  ScsiDevice dev(sys, 1);
  for (const auto& c : kStatusCases) {
    SCOPED_TRACE(c.name);
    reply = [&](std::uint8_t* b) {
      b[sptd::kSense + 2] = c.senseKey;
      b[sptd::kSense + 13] = 0x5A;
      if (c.scsiStatus == 0xFE) return SysResult{false, win::kErrorIoDevice, 0};
      b[sptd::kScsiStatus] = c.scsiStatus;
      return SysResult{true, 0, 64};
    };
    EXPECT_EQ(TestUnitReady(dev), c.overPassThrough);
    EXPECT_EQ(dev.senseKey(), c.senseKey);
    EXPECT_EQ(dev.sense()[13], 0x5A);
  }
}

TEST_F(PassThroughFixture, NoHandleSendsNothing) {
  ScsiDevice dev(sys, kInvalidHandle);
  EXPECT_TRUE(dev.usable());
  EXPECT_EQ(TestUnitReady(dev), ScsiTransportFailure);
  EXPECT_TRUE(sys.ioCalls.empty());
}

TEST_F(PassThroughFixture, ReportedTransferBoundsTheParse) {
  // The drive answers a 4-byte TOC header claiming two descriptors but moves only one.
  ScsiDevice dev(sys, 1);
  reply = [](std::uint8_t* b) {
    auto* data = static_cast<std::uint8_t*>(FromWireAddress(GetLe32(b + sptd::kDataBuffer)));
    std::uint32_t asked = GetLe32(b + sptd::kTransferLength);
    const std::uint8_t toc[] = {0, 18, 1, 1, 0, 0x10, 1, 0, 0, 0, 0, 0, 0, 0x10, 0xAA, 0, 0, 0, 1, 0};
    std::memcpy(data, toc, std::min<std::size_t>(asked, sizeof toc));
    if (asked > 4) PutLe32(b + sptd::kTransferLength, 12);
    return SysResult{true, 0, 64};
  };
  TableOfContents toc;
  EXPECT_EQ(ReadTableOfContents(dev, toc), ScsiGood);
  EXPECT_EQ(dev.last().transferred, 12u);
  ASSERT_EQ(toc.entries.size(), 1u);
  EXPECT_FALSE(toc.hasLeadOut);
}

TEST_F(PassThroughFixture, InquiryOnALetterHandle) {
  std::uint8_t buf[44];
  EXPECT_TRUE(PassThroughInquiry(sys, 9, buf));
  ASSERT_EQ(sys.ioCalls.size(), 1u);
  const auto& b = sys.ioCalls[0].in;
  EXPECT_EQ(b[6], 6);
  EXPECT_EQ(b[8], 1);
  EXPECT_EQ(GetLe32(&b[12]), 44u);
  EXPECT_EQ(GetLe32(&b[16]), 10u);
  EXPECT_EQ(b[28], 0x12);
  EXPECT_EQ(b[32], 44);
  reply = [](std::uint8_t* b) {
    b[sptd::kScsiStatus] = 0x02;
    b[sptd::kSense + 2] = 5;
    return SysResult{true, 0, 64};
  };
  EXPECT_FALSE(PassThroughInquiry(sys, 9, buf));
}

}  // namespace
}  // namespace deck
