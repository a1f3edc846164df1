#include <gtest/gtest.h>

#include <vector>

#include "FakeSystem.h"
#include "cdrom/CdClassDevice.h"

namespace deck {
namespace {

using testing::FakeSystem;
using testing::IoCall;
using Bytes = std::vector<std::uint8_t>;

TEST(ClassDevice, ControlCodesAndInputs) {
  FakeSystem sys;
  CdClassDevice dev(sys, 0x42);
  struct Case {
    const char* name;
    std::function<std::uint32_t()> call;
    std::uint32_t code;
    Bytes in;
    std::uint32_t outSize;
  };
  std::array<std::uint8_t, kClassTocSize> toc;
  std::array<std::uint8_t, kClassQChannelSize> q;
  std::uint32_t n = 0;
  const Case cases[] = {
      {"read toc", [&] { return dev.ReadToc(toc, n); }, 0x24000, {}, 804},
      {"check verify with change count", [&] { return dev.CheckVerify(); }, 0x24800, {}, 4},
      {"play from 1:02:03 to 4:05:06", [&] { return dev.PlayAudioMsf({1, 2, 3}, {4, 5, 6}); }, 0x24018,
       {1, 2, 3, 4, 5, 6}, 0},
      {"seek to 7:08:09", [&] { return dev.SeekAudioMsf({7, 8, 9}); }, 0x24004, {7, 8, 9, 0, 0, 0}, 0},
      {"stop", [&] { return dev.StopAudio(); }, 0x24008, {}, 0},
      {"pause", [&] { return dev.PauseAudio(); }, 0x2400C, {}, 0},
      {"resume", [&] { return dev.ResumeAudio(); }, 0x24010, {}, 0},
      {"read q channel, current position", [&] { return dev.ReadQChannel(q, n); }, 0x2402C, {1, 0}, 24},
      {"load", [&] { return dev.LoadMedia(); }, 0x2480C, {}, 0},
      {"eject", [&] { return dev.EjectMedia(); }, 0x2D4808, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sys.ioCalls.clear();
    EXPECT_EQ(c.call(), 0u);
    ASSERT_EQ(sys.ioCalls.size(), 1u);
    EXPECT_EQ(sys.ioCalls[0].handle, 0x42u);
    EXPECT_EQ(sys.ioCalls[0].code, c.code);
    EXPECT_EQ(sys.ioCalls[0].in, c.in);
    EXPECT_EQ(sys.ioCalls[0].outSize, c.outSize);
  }
}

TEST(ClassDevice, FailureGivesTheLastError) {
  FakeSystem sys;
  sys.onIoControl = [](const IoCall&, void*) { return SysResult{false, win::kErrorNoMediaInDrive, 0}; };
  CdClassDevice dev(sys, 1);
  EXPECT_EQ(dev.StopAudio(), win::kErrorNoMediaInDrive);
  sys.onIoControl = [](const IoCall&, void*) { return SysResult{false, 0, 0}; };
  EXPECT_NE(dev.StopAudio(), 0u);  // a failure without a code is still a failure
}

TEST(ClassDevice, CheckVerifyRetriedWithoutBufferOnlyOnInvalidParameter) {
  struct Case {
    const char* name;
    std::uint32_t firstError;  // 0 = succeeds
    std::uint32_t secondError;
    std::uint32_t result;
    std::vector<std::uint32_t> outSizes;
  };
  const Case cases[] = {
      {"accepted with the change count", 0, 0, 0, {4}},
      {"refused with the buffer, fine without", win::kErrorInvalidParameter, 0, 0, {4, 0}},
      {"refused, then no medium", win::kErrorInvalidParameter, win::kErrorNotReady, win::kErrorNotReady, {4, 0}},
      {"no medium is not retried", win::kErrorNotReady, 0, win::kErrorNotReady, {4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSystem sys;
    sys.onIoControl = [&](const IoCall& call, void*) {
      std::uint32_t e = call.outSize != 0 ? c.firstError : c.secondError;
      return SysResult{e == 0, e, 0};
    };
    CdClassDevice dev(sys, 1);
    EXPECT_EQ(dev.CheckVerify(), c.result);
    std::vector<std::uint32_t> sizes;
    for (auto& call : sys.ioCalls) sizes.push_back(call.outSize);
    EXPECT_EQ(sizes, c.outSizes);
  }
}

TEST(ClassDevice, TocAndPositionParsedFromTheReplies) {
  FakeSystem sys;
  sys.onIoControl = [](const IoCall& c, void* out) {
    auto* b = static_cast<std::uint8_t*>(out);
    if (c.code == ioctl::kCdromReadToc) {
      const Bytes toc = {0, 26, 1, 2, 0, 0x10, 1, 0, 0, 0, 2, 0, 0, 0x14, 2, 0, 0, 1, 0, 0,
                         0, 0x10, 0xAA, 0, 0, 2, 0, 0};
      std::copy(toc.begin(), toc.end(), b);
      return SysResult{true, 0, 804};
    }
    b[1] = 0x11, b[5] = 0x10, b[6] = 1, b[9] = 0, b[10] = 2, b[11] = 5, b[15] = 5;
    return SysResult{true, 0, 24};
  };
  CdClassDevice dev(sys, 1);
  TableOfContents toc;
  EXPECT_EQ(dev.ReadToc(toc), 0u);
  EXPECT_EQ(toc.entries, (std::vector<TocEntry>{{1, 0x10, 150, 4350}, {2, 0x14, 4500, 4500}}));
  EXPECT_EQ(toc.leadOut, 9000);  // the lead-out's own frame number
  SubChannelPosition p;
  EXPECT_EQ(dev.ReadCurrentPosition(p), 0u);
  EXPECT_EQ(p.audioStatus, 0x11);
  EXPECT_EQ(p.absolute, 155);
  EXPECT_EQ(p.relative, 5);
}

TEST(ClassDevice, ShortQReplyIsNoPosition) {
  FakeSystem sys;
  sys.onIoControl = [](const IoCall&, void* out) {
    static_cast<std::uint8_t*>(out)[1] = 0x11;
    return SysResult{true, 0, 8};
  };
  CdClassDevice dev(sys, 1);
  SubChannelPosition p;
  p.track = 9;
  EXPECT_NE(dev.ReadCurrentPosition(p), 0u);
  EXPECT_EQ(p.track, 9);
}

}  // namespace
}  // namespace deck
