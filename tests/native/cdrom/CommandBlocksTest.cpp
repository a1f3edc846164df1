#include <gtest/gtest.h>

#include <vector>

#include "FakeScsiDevice.h"
#include "cdrom/ScsiCommands.h"

namespace deck {
namespace {

using testing::FakeScsiDevice;
using testing::Serve;

struct CdbCase {
  const char* name;
  ScsiRequest request;
  std::uint8_t cdbLength;
  std::uint8_t direction;
  std::uint32_t transferLength;
  std::vector<std::uint8_t> cdb;  // the whole block of cdbLength bytes
};

std::uint8_t g_buf[64];

TEST(CommandBlocks, EveryCommandBuiltByteForByte) {
  const CdbCase cases[] = {
      {"test unit ready", MakeTestUnitReady(), 6, kScsiDirNone, 0, {0x00, 0, 0, 0, 0, 0}},
      {"inquiry 44", MakeInquiry(g_buf, 44), 6, kScsiDirIn, 44, {0x12, 0, 0, 0, 44, 0}},
      {"mode sense page 31h current", MakeModeSense6(0, 0x31, g_buf, 16), 6, kScsiDirIn, 16,
       {0x1A, 0, 0x31, 0, 16, 0}},
      {"mode sense page control in top bits, code cut to 6 bits", MakeModeSense6(2, 0xFF, g_buf, 8), 6,
       kScsiDirIn, 8, {0x1A, 0, 0xBF, 0, 8, 0}},
      {"mode select PF, 16 bytes", MakeModeSelect6(g_buf), 6, kScsiDirOut, 16, {0x15, 0x10, 0, 0, 0x10, 0}},
      {"stop", MakeStartStopUnit(StartStop::Stop), 6, kScsiDirNone, 0, {0x1B, 0, 0, 0, 0x00, 0}},
      {"eject", MakeStartStopUnit(StartStop::Eject), 6, kScsiDirNone, 0, {0x1B, 0, 0, 0, 0x02, 0}},
      {"load", MakeStartStopUnit(StartStop::Load), 6, kScsiDirNone, 0, {0x1B, 0, 0, 0, 0x03, 0}},
      {"read toc format 0 LBA from track 1",
       MakeReadToc({.msf = 0, .startingTrack = 1, .allocationLength = 0x0324, .format = 0}, g_buf), 10,
       kScsiDirIn, 0x324, {0x43, 0, 0, 0, 0, 0, 1, 0x03, 0x24, 0x00}},
      {"read toc sessions, format in byte 9 top bits",
       MakeReadToc({.msf = 0, .startingTrack = 0, .allocationLength = 4, .format = 1}, g_buf), 10,
       kScsiDirIn, 4, {0x43, 0, 0, 0, 0, 0, 0, 0, 4, 0x40}},
      {"read toc MSF flag only when 1",
       MakeReadToc({.msf = 1, .startingTrack = 2, .allocationLength = 12, .format = 0}, g_buf), 10,
       kScsiDirIn, 12, {0x43, 0x02, 0, 0, 0, 0, 2, 0, 12, 0}},
      {"read toc msf=2 is LBA form",
       MakeReadToc({.msf = 2, .startingTrack = 1, .allocationLength = 4, .format = 0}, g_buf), 10,
       kScsiDirIn, 4, {0x43, 0, 0, 0, 0, 0, 1, 0, 4, 0}},
      {"read toc CD-TEXT, format 5 in byte 2", MakeReadTocCdText(g_buf, 0x1234), 10, kScsiDirIn, 0x1234,
       {0x43, 0, 0x05, 0, 0, 0, 0, 0x12, 0x34, 0}},
      {"read sub-channel current position",
       MakeReadSubChannel({.msf = 0, .subQ = 1, .dataFormat = 1, .track = 0, .allocationLength = 16}, g_buf),
       10, kScsiDirIn, 16, {0x42, 0, 0x40, 0x01, 0, 0, 0, 0, 16, 0}},
      {"read sub-channel MSF, no SubQ, track 5",
       MakeReadSubChannel({.msf = 1, .subQ = 0, .dataFormat = 3, .track = 5, .allocationLength = 24}, g_buf),
       10, kScsiDirIn, 24, {0x42, 0x02, 0, 0x03, 0, 0, 5, 0, 24, 0}},
      {"play audio 12", MakePlayAudio12(0x00012345, 0x00ABCDEF), 12, kScsiDirNone, 0,
       {0xA5, 0, 0x00, 0x01, 0x23, 0x45, 0x00, 0xAB, 0xCD, 0xEF, 0, 0}},
      {"play audio 12 relative", MakePlayAudio12(1, 2, true), 12, kScsiDirNone, 0,
       {0xA5, 0x01, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0}},
      {"pause", MakePauseResume(false), 10, kScsiDirNone, 0, {0x4B, 0, 0, 0, 0, 0, 0, 0, 0x00, 0}},
      {"resume", MakePauseResume(true), 10, kScsiDirNone, 0, {0x4B, 0, 0, 0, 0, 0, 0, 0, 0x01, 0}},
      {"seek 10", MakeSeek10(0x01020304), 10, kScsiDirNone, 0, {0x2B, 0, 1, 2, 3, 4, 0, 0, 0, 0}},
      {"read cd 13 sectors", MakeReadCd(0x10, 13, g_buf, 30576, 0), 12, kScsiDirIn, 30576,
       {0xBE, 0, 0, 0, 0, 0x10, 0, 0, 13, 0x10, 0x00, 0}},
      {"read cd count 24 bits, Q for any non-zero flag", MakeReadCd(0xFFFFFFFF, 0x123456, g_buf, 1, 7), 12,
       kScsiDirIn, 1, {0xBE, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x34, 0x56, 0x10, 0x02, 0}},
      {"read cd whole sectors of any type", MakeReadCd(0x10, 1, g_buf, 2368, 1, true), 12, kScsiDirIn, 2368,
       {0xBE, 0, 0, 0, 0, 0x10, 0, 0, 1, 0xF8, 0x02, 0}},
      {"read cdda count 32 bits, sub-code is the flag byte", MakeReadCdda(0x0A0B0C0D, 0x01020304, g_buf, 9, 1),
       12, kScsiDirIn, 9, {0xD8, 0, 0x0A, 0x0B, 0x0C, 0x0D, 0x01, 0x02, 0x03, 0x04, 0x01, 0}},
      {"set cd speed fastest", MakeSetCdSpeed(0xFFFF), 12, kScsiDirNone, 0,
       {0xBB, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.request.cdbLength, c.cdbLength);
    EXPECT_EQ(c.request.direction, c.direction);
    EXPECT_EQ(c.request.transferLength, c.transferLength);
    ASSERT_EQ(c.cdb.size(), c.cdbLength);
    std::vector<std::uint8_t> whole(c.request.cdb.begin(), c.request.cdb.end());
    std::vector<std::uint8_t> expect = c.cdb;
    expect.resize(16, 0);  // bytes past the block stay zero
    EXPECT_EQ(whole, expect);
  }
}

TEST(CommandBlocks, LunFlagReplacesTopBitsOfByteOne) {
  ScsiRequest r = MakePlayAudio12(0, 0, true);
  PutLunInCdb(r, 5);
  EXPECT_EQ(r.cdb[1], 0xA1);
  PutLunInCdb(r, 0);
  EXPECT_EQ(r.cdb[1], 0x01);
}

TEST(UnitReady, RetriesOnlyWhileUnitAttention) {
  struct Case {
    const char* name;
    std::vector<ScsiStatus> answers;
    int tries;
    ScsiStatus result;
    std::size_t sent;
  };
  const Case cases[] = {
      {"ready at once", {ScsiGood}, 3, ScsiGood, 1},
      {"attention then ready", {ScsiUnitAttention, ScsiGood}, 3, ScsiGood, 2},
      {"attention three times gives up", {ScsiUnitAttention, ScsiUnitAttention, ScsiUnitAttention, ScsiGood},
       3, ScsiUnitAttention, 3},
      {"not ready is not retried", {ScsiNotReady, ScsiGood}, 3, ScsiNotReady, 1},
      {"attention then not ready", {ScsiUnitAttention, ScsiNotReady, ScsiGood}, 3, ScsiNotReady, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeScsiDevice dev;
    std::size_t i = 0;
    dev.answer = [&](ScsiRequest&, ScsiOutcome&) { return c.answers[std::min(i++, c.answers.size() - 1)]; };
    EXPECT_EQ(UnitReadyWithRetries(dev, c.tries), c.result);
    EXPECT_EQ(dev.requests.size(), c.sent);
  }
}

TEST(SessionCount, LastMinusFirstPlusOne) {
  FakeScsiDevice dev;
  dev.answer = [](ScsiRequest& r, ScsiOutcome&) {
    Serve(r, {0x00, 0x0A, 1, 1});
    return ScsiGood;
  };
  int count = -1;
  EXPECT_EQ(ReadSessionCount(dev, count), ScsiGood);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(dev.requests.size(), 1u);
  EXPECT_EQ(dev.requests[0].cdb[9], 0x40);
  EXPECT_EQ(dev.requests[0].cdb[6], 0);

  dev.answer = [](ScsiRequest& r, ScsiOutcome&) {
    Serve(r, {0x00, 0x0A, 1, 3});
    return ScsiGood;
  };
  EXPECT_EQ(ReadSessionCount(dev, count), ScsiGood);
  EXPECT_EQ(count, 3);

  count = 7;
  dev.answer = [](ScsiRequest&, ScsiOutcome&) { return ScsiNotReady; };
  EXPECT_EQ(ReadSessionCount(dev, count), ScsiNotReady);
  EXPECT_EQ(count, 7);
}

TEST(ModePage31, SensesThenSelectsWithSpeedByte) {
  for (std::uint32_t v : {0u, 0xFFFFu, 0x1234u}) {
    SCOPED_TRACE(v);
    FakeScsiDevice dev;
    dev.answer = [](ScsiRequest& r, ScsiOutcome&) {
      if (r.cdb[0] == op::kModeSense6)
        Serve(r, {0x0F, 0, 0, 0, 0x31, 0x0A, 1, 2, 3, 4, 5, 6, 7, 8, 0x04, 9});
      return ScsiGood;
    };
    EXPECT_EQ(SetSpeedByModePage31(dev, v), ScsiGood);
    ASSERT_EQ(dev.requests.size(), 2u);
    EXPECT_EQ(dev.requests[0].cdb[0], op::kModeSense6);
    EXPECT_EQ(dev.requests[0].cdb[2], 0x31);
    ASSERT_EQ(dev.sent.size(), 1u);
    std::vector<std::uint8_t> expect = {0x00, 0, 0, 0, 0x31, 0x0A, 1, 2, 3, 4, 5, 6, 7, 8,
                                        static_cast<std::uint8_t>(v), 9};
    EXPECT_EQ(dev.sent[0], expect);
  }
}

TEST(ModePage31, SenseFailureSendsNothingMore) {
  FakeScsiDevice dev;
  dev.answer = [](ScsiRequest&, ScsiOutcome&) { return ScsiIllegalRequest; };
  EXPECT_EQ(SetSpeedByModePage31(dev, 4), ScsiIllegalRequest);
  EXPECT_EQ(dev.requests.size(), 1u);
}

TEST(CurrentPosition, ParsesLbaFormReply) {
  FakeScsiDevice dev;
  dev.answer = [](ScsiRequest& r, ScsiOutcome&) {
    Serve(r, {0, 0x11, 0, 12, 0x01, 0x10, 3, 1, 0, 0, 0x12, 0x34, 0, 0, 0, 0x56});
    return ScsiGood;
  };
  SubChannelPosition p;
  EXPECT_EQ(ReadCurrentPosition(dev, p), ScsiGood);
  EXPECT_EQ(p.audioStatus, 0x11);
  EXPECT_EQ(p.controlAdr, 0x10);
  EXPECT_EQ(p.track, 3);
  EXPECT_EQ(p.absolute, 0x1234);
  EXPECT_EQ(p.relative, 0x56);
  EXPECT_EQ(dev.requests[0].cdb[2], 0x40);
  EXPECT_EQ(dev.requests[0].cdb[3], 1);
}

}  // namespace
}  // namespace deck
