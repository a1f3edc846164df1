#include <gtest/gtest.h>

#include <vector>

#include "FakeScsiDevice.h"
#include "cdrom/ScsiCommands.h"
#include "cdrom/Toc.h"

namespace deck {
namespace {

using testing::FakeScsiDevice;
using testing::Serve;

struct Desc {
  std::uint8_t controlAdr, track;
  std::uint32_t address;  // LBA for SCSI, frame number for the class driver
};

std::vector<std::uint8_t> ScsiToc(const std::vector<Desc>& ds) {
  std::vector<std::uint8_t> r = {0, 0, 1, 1};
  for (auto& d : ds) {
    r.insert(r.end(), {0, d.controlAdr, d.track, 0, static_cast<std::uint8_t>(d.address >> 24),
                       static_cast<std::uint8_t>(d.address >> 16), static_cast<std::uint8_t>(d.address >> 8),
                       static_cast<std::uint8_t>(d.address)});
  }
  std::size_t len = r.size() - 2;
  r[0] = static_cast<std::uint8_t>(len >> 8);
  r[1] = static_cast<std::uint8_t>(len);
  return r;
}

std::vector<std::uint8_t> ClassToc(const std::vector<Desc>& ds) {
  std::vector<std::uint8_t> r = {0, 0, 1, 1};
  for (auto& d : ds) {
    Msf m = Msf::FromFrames(d.address);
    r.insert(r.end(), {0, d.controlAdr, d.track, 0, 0, m.minutes, m.seconds, m.frames});
  }
  std::size_t len = r.size() - 2;
  r[0] = static_cast<std::uint8_t>(len >> 8);
  r[1] = static_cast<std::uint8_t>(len);
  r.resize(804, 0);
  return r;
}

using Entries = std::vector<TocEntry>;

TEST(ScsiToc, ParsesTracksAndLengthsFromTheLeadOut) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> reply;
    std::size_t returned;  // 0 = whole reply
    Entries entries;
    std::int32_t leadOut;
    bool hasLeadOut;
  };
  const auto three = ScsiToc({{0x10, 1, 0}, {0x10, 2, 1000}, {0x14, 3, 5000}, {0x10, 0xAA, 9000}});
  auto shortened = three;
  const Case cases[] = {
      {"three tracks", three, 0,
       {{1, 0x10, 0, 1000}, {2, 0x10, 1000, 4000}, {3, 0x14, 5000, 4000}}, 9000, true},
      {"track 0 and 100..A9h and ABh skipped",
       ScsiToc({{0x10, 0, 7}, {0x10, 1, 0}, {0x10, 100, 50}, {0x10, 0xA9, 60}, {0x10, 0xAB, 70},
                {0x10, 0xAA, 300}}),
       0, {{1, 0x10, 0, 300}}, 300, true},
      {"track 99 is a track", ScsiToc({{0x10, 99, 10}, {0x10, 0xAA, 20}}), 0, {{99, 0x10, 10, 10}}, 20, true},
      {"tracks in reply order", ScsiToc({{0x10, 2, 100}, {0x10, 1, 0}, {0x10, 0xAA, 400}}), 0,
       {{2, 0x10, 100, -100}, {1, 0x10, 0, 400}}, 400, true},
      {"no lead-out leaves the last length 0", ScsiToc({{0x10, 1, 0}, {0x10, 2, 700}}), 0,
       {{1, 0x10, 0, 700}, {2, 0x10, 700, 0}}, 0, false},
      {"reply cut short: only whole descriptors", three, 4 + 8 * 2 + 5,
       {{1, 0x10, 0, 1000}, {2, 0x10, 1000, 0}}, 0, false},
      {"header shorter than the data", [&] {
         auto r = three;
         r[1] = 2 + 8;
         return r;
       }(), 0, {{1, 0x10, 0, 0}}, 0, false},
      {"fewer than 4 bytes", three, 3, {}, 0, false},
      {"length FFFFh wraps to 1", [&] {
         auto r = three;
         r[0] = r[1] = 0xFF;
         return r;
       }(), 0, {}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TableOfContents t = ParseScsiToc(c.reply, c.returned ? c.returned : c.reply.size());
    EXPECT_EQ(t.entries, c.entries);
    EXPECT_EQ(t.leadOut, c.leadOut);
    EXPECT_EQ(t.hasLeadOut, c.hasLeadOut);
  }
}

TEST(ScsiToc, ReadsHeaderThenWholeReply) {
  const auto reply = ScsiToc({{0x10, 1, 0}, {0x10, 2, 1000}, {0x10, 0xAA, 2000}});
  FakeScsiDevice dev;
  dev.answer = [&](ScsiRequest& r, ScsiOutcome&) {
    Serve(r, reply);
    return ScsiGood;
  };
  TableOfContents toc;
  EXPECT_EQ(ReadTableOfContents(dev, toc), ScsiGood);
  ASSERT_EQ(dev.requests.size(), 2u);
  EXPECT_EQ(dev.requests[0].transferLength, 4u);
  EXPECT_EQ(dev.requests[1].transferLength, reply.size());
  for (auto& r : dev.requests) {
    EXPECT_EQ(r.cdb[1], 0);  // LBA form
    EXPECT_EQ(r.cdb[6], 1);  // from track 1
    EXPECT_EQ(r.cdb[9], 0);  // format 0
  }
  EXPECT_EQ(toc.entries, (Entries{{1, 0x10, 0, 1000}, {2, 0x10, 1000, 1000}}));
  EXPECT_EQ(toc.leadOut, 2000);
}

TEST(ScsiToc, ParsesOnlyTheBytesTheTransportMoved) {
  const auto reply = ScsiToc({{0x10, 1, 0}, {0x10, 2, 1000}, {0x10, 0xAA, 2000}});
  FakeScsiDevice dev;
  dev.answer = [&](ScsiRequest& r, ScsiOutcome& o) {
    Serve(r, reply);
    if (r.transferLength > 4) o.transferred = 4 + 8;  // the drive stopped after one descriptor
    return ScsiGood;
  };
  TableOfContents toc;
  EXPECT_EQ(ReadTableOfContents(dev, toc), ScsiGood);
  EXPECT_EQ(toc.entries, (Entries{{1, 0x10, 0, 0}}));
  EXPECT_FALSE(toc.hasLeadOut);
}

TEST(ScsiToc, StopsAtFirstFailureWithEmptyOutput) {
  for (int failing : {0, 1}) {
    SCOPED_TRACE(failing);
    FakeScsiDevice dev;
    int n = 0;
    dev.answer = [&](ScsiRequest& r, ScsiOutcome&) {
      Serve(r, ScsiToc({{0x10, 1, 0}, {0x10, 0xAA, 10}}));
      return n++ == failing ? ScsiMediumError : ScsiGood;
    };
    TableOfContents toc;
    toc.entries.push_back({});
    EXPECT_EQ(ReadTableOfContents(dev, toc), ScsiMediumError);
    EXPECT_TRUE(toc.entries.empty());
    EXPECT_EQ(dev.requests.size(), static_cast<std::size_t>(failing + 1));
  }
}

TEST(ClassToc, FrameNumbersAndLeadOutAsGiven) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> reply;
    std::size_t returned;
    Entries entries;
    std::int32_t leadOut;
  };
  const auto two = ClassToc({{0x10, 1, 150}, {0x14, 2, 4650}, {0x10, 0xAA, 9150}});
  const Case cases[] = {
      {"two tracks, addresses LBA + 150", two, 804, {{1, 0x10, 150, 4500}, {2, 0x14, 4650, 4500}}, 9150},
      {"no lead-out: nothing recorded", ClassToc({{0x10, 1, 150}, {0x10, 2, 300}}), 804, {}, 0},
      {"track 0 and 100 skipped", ClassToc({{0x10, 0, 1}, {0x10, 1, 150}, {0x10, 100, 2}, {0x10, 0xAA, 450}}),
       804, {{1, 0x10, 150, 300}}, 450},
      {"reply cut before the lead-out", two, 4 + 16, {}, 0},
      {"length claims more than 804 bytes", [&] {
         auto r = two;
         r[0] = 0xFF;
         return r;
       }(), 804, {{1, 0x10, 150, 4500}, {2, 0x14, 4650, 4500}}, 9150},
      {"length below 2", [&] {
         auto r = two;
         r[0] = 0;
         r[1] = 1;
         return r;
       }(), 804, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TableOfContents t = ParseClassToc(c.reply, c.returned);
    EXPECT_EQ(t.entries, c.entries);
    EXPECT_EQ(t.leadOut, c.leadOut);
  }
}

TEST(QChannel, ClassReplyInFramesScsiReplyInLba) {
  std::vector<std::uint8_t> q(24, 0);
  q[1] = 0x12;
  q[5] = 0x10;
  q[6] = 4;
  q[9] = 1, q[10] = 2, q[11] = 3;   // absolute 1:02:03
  q[13] = 0, q[14] = 1, q[15] = 10; // relative 0:01:10
  SubChannelPosition p;
  ASSERT_TRUE(ParseClassQChannel(q, 24, p));
  EXPECT_EQ(p.audioStatus, 0x12);
  EXPECT_EQ(p.controlAdr, 0x10);
  EXPECT_EQ(p.track, 4);
  EXPECT_EQ(p.absolute, 4500 + 150 + 3);
  EXPECT_EQ(p.relative, 85);
  EXPECT_FALSE(ParseClassQChannel(q, 15, p));
  EXPECT_FALSE(ParseSubChannelPosition(q, 15, p));
}

}  // namespace
}  // namespace deck
