// The command set against the emulated drive: the replies of a drive built from the
// MMC description, parsed by the same code the player runs.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cdrom/ResultMapping.h"
#include "cdrom/ScsiCommands.h"
#include "imagedrive/CdTextEncoder.h"
#include "imagedrive/VirtualDrive.h"

namespace deck {
namespace {

// Carries requests straight to a target, classing its reply as a pass-through would.
class TargetDevice : public ScsiDevice {
 public:
  explicit TargetDevice(emu::ScsiTarget& t) : ScsiDevice(Kind::PassThrough), target_(t) {}
  ScsiStatus Execute(ScsiRequest& r) override {
    last_ = ScsiOutcome{};
    emu::DataDir dir = r.direction == kScsiDirIn    ? emu::DataDir::In
                       : r.direction == kScsiDirOut ? emu::DataDir::Out
                                                    : emu::DataDir::None;
    emu::TargetReply reply = target_.Execute(r.cdb.data(), r.cdbLength, static_cast<std::uint8_t*>(r.buffer),
                                             r.transferLength, dir);
    std::copy_n(reply.sense.begin(), kSenseLength, last_.sense.begin());
    last_.transferred = reply.transferred;
    last_.targetStatus = reply.status;
    ScsiCompletion c;
    if (reply.answered && !reply.transportFailure) {
      if (reply.status == 0) c.kind = ScsiCompletion::Good;
      else {
        c.kind = ScsiCompletion::TargetStatus;
        c.targetStatus = reply.status;
      }
    }
    return ClassifyCompletion(c, last_.sense);
  }

 private:
  emu::ScsiTarget& target_;
};

struct DriveFixture : ::testing::Test {
  emu::ManualClock clock;
  std::unique_ptr<emu::VirtualDrive> drive;
  std::unique_ptr<TargetDevice> dev;
  void Make(std::string_view model, emu::DiscImage disc) {
    drive = std::make_unique<emu::VirtualDrive>(emu::DriveModelOrDie(model), clock);
    drive->LoadAtPowerOn(std::make_shared<emu::DiscImage>(std::move(disc)));
    dev = std::make_unique<TargetDevice>(*drive);
  }
};

TEST_F(DriveFixture, TableOfContentsOfAMixedDisc) {
  emu::DiscImage disc = emu::GeneratedDisc({{.length = 4000}, {.length = 3000}, {.length = 6000, .control = 0x04}});
  Make("mmc", disc);
  TableOfContents toc;
  ASSERT_EQ(ReadTableOfContents(*dev, toc), ScsiGood);
  ASSERT_EQ(toc.entries.size(), 3u);
  EXPECT_TRUE(toc.hasLeadOut);
  EXPECT_EQ(toc.leadOut, static_cast<std::int32_t>(disc.leadOut));
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(toc.entries[i].number, disc.tracks[i].number);
    EXPECT_EQ(toc.entries[i].controlAdr, disc.tracks[i].controlAdr);
    EXPECT_EQ(toc.entries[i].start, static_cast<std::int32_t>(disc.tracks[i].start));
    EXPECT_EQ(toc.entries[i].length, static_cast<std::int32_t>(disc.tracks[i].length));
  }
  EXPECT_EQ(toc.entries[2].controlAdr & 0x04, 0x04);
  int sessions = 0;
  EXPECT_EQ(ReadSessionCount(*dev, sessions), ScsiGood);
  EXPECT_EQ(sessions, 1);
}

TEST_F(DriveFixture, CdTextOfTwoBlocksRoundTrips) {
  emu::DiscImage disc = emu::GeneratedDisc({3000, 3000, 3000, 3000});
  emu::CdTextBlock en;
  en.Set(0x80, 0, "A LONG ALBUM TITLE THAT SPANS PACKS");
  en.Set(0x80, 1, "One");
  en.Set(0x80, 2, "Same");
  en.Set(0x80, 3, "Same");  // written as TAB
  en.Set(0x80, 4, "Same");
  en.Set(0x81, 0, "Band");
  emu::CdTextBlock ja{.language = emu::kLanguageJapanese, .characterCode = emu::kCharMsJis};
  ja.Set(0x80, 0, "\x83\x41\x83\x8B\x83\x6F\x83\x80");
  ja.Set(0x80, 1, "\x88\xEA");
  ja.Set(0x80, 2, "\x93\xF1");
  ja.Set(0x80, 3, "\x93\xF1");
  ja.Set(0x80, 4, "\x8E\x6C");
  emu::CdTextEncoding enc = emu::EncodeCdText({en, ja}, 1, 4);
  ASSERT_TRUE(enc.ok()) << enc.error;
  disc.cdText = enc.packs;
  Make("mmc", disc);

  CdTextResult out;
  ASSERT_EQ(ReadCdText(*dev, out), ScsiGood);
  EXPECT_EQ(out.blockMask, 0x03u);
  auto find = [&](std::uint8_t type, std::uint8_t track, std::uint8_t block) -> std::string {
    std::string found = "<none>";
    for (auto& e : out.entries)
      if (e.packType == type && e.track == track && e.block == block) found = e.text;
    return found;
  };
  EXPECT_EQ(find(0x80, 0, 0), "A LONG ALBUM TITLE THAT SPANS PACKS");
  EXPECT_EQ(find(0x80, 1, 0), "One");
  for (std::uint8_t t : {2, 3, 4}) EXPECT_EQ(find(0x80, t, 0), "Same") << int(t);
  EXPECT_EQ(find(0x81, 0, 0), "Band");
  EXPECT_EQ(find(0x80, 0, 1), "\x83\x41\x83\x8B\x83\x6F\x83\x80");
  EXPECT_EQ(find(0x80, 3, 1), "\x93\xF1");
  EXPECT_EQ(find(0x80, 4, 1), "\x8E\x6C");
  EXPECT_EQ(find(0x80, 5, 1), "<none>");
  for (auto& e : out.entries) EXPECT_EQ(e.doubleByte, e.block == 1 ? 1 : 0);
}

TEST_F(DriveFixture, DiscWithoutCdTextGivesNoEntries) {
  Make("mmc", emu::GeneratedDisc({3000}));
  CdTextResult out;
  ScsiStatus s = ReadCdText(*dev, out);
  EXPECT_TRUE(s == ScsiGood || s == ScsiIllegalRequest) << int(s);
  EXPECT_TRUE(out.entries.empty());
}

TEST_F(DriveFixture, NewDiscReportsUnitAttentionOnceThenReady) {
  Make("mmc", emu::GeneratedDisc({3000}));
  drive->InsertDisc(std::make_shared<emu::DiscImage>(emu::GeneratedDisc({4000})));
  EXPECT_EQ(UnitReadyWithRetries(*dev, 3), ScsiGood);
  drive->RemoveDisc();
  ScsiStatus s = UnitReadyWithRetries(*dev, 3);
  EXPECT_EQ(MapScsiStatus(s), CdNotReady) << int(s);
}

TEST_F(DriveFixture, PlayPauseAndPosition) {
  Make("mmc", emu::GeneratedDisc({3000, 3000}));
  ASSERT_EQ(PlayAudio12(*dev, 3000, 3000), ScsiGood);
  clock.Advance(2000);  // two seconds: 150 frames
  SubChannelPosition p;
  ASSERT_EQ(ReadCurrentPosition(*dev, p), ScsiGood);
  EXPECT_EQ(p.audioStatus, 0x11);
  EXPECT_EQ(p.track, 2);
  EXPECT_EQ(p.absolute, 3150);
  EXPECT_EQ(p.relative, 150);
  ASSERT_EQ(PauseResume(*dev, false), ScsiGood);
  ASSERT_EQ(ReadCurrentPosition(*dev, p), ScsiGood);
  EXPECT_EQ(p.audioStatus, 0x12);
  EXPECT_EQ(StartStopUnit(*dev, StartStop::Stop), ScsiGood);
}

TEST_F(DriveFixture, SpeedCommandsByModel) {
  Make("vendor-cdda", emu::GeneratedDisc({3000}));
  EXPECT_EQ(SetCdSpeed(*dev, 0xFFFF), ScsiIllegalRequest);
  EXPECT_EQ(SetSpeedByModePage31(*dev, 0xFFFF), ScsiGood);
  EXPECT_EQ(drive->Page31Speed(), 0xFF);
  EXPECT_EQ(SetSpeedByModePage31(*dev, 0), ScsiGood);
  EXPECT_EQ(drive->Page31Speed(), 0);
  Make("mmc", emu::GeneratedDisc({3000}));
  EXPECT_EQ(SetCdSpeed(*dev, 0x1234), ScsiGood);
  EXPECT_EQ(drive->ReadSpeed(), 0x1234);
}

TEST_F(DriveFixture, RawReadsGiveTheDiscBytes) {
  Make("mmc", emu::GeneratedDisc({3000}));
  std::vector<std::uint8_t> buf(13 * 2352), want(2352);
  ASSERT_EQ(ReadCd(*dev, 100, 13, buf.data(), static_cast<std::uint32_t>(buf.size()), 0), ScsiGood);
  for (std::uint32_t i = 0; i < 13; ++i) {
    emu::FillPatternSector(100 + i, want.data());
    ASSERT_TRUE(std::equal(want.begin(), want.end(), buf.begin() + i * 2352)) << i;
  }
  EXPECT_EQ(ReadCdda(*dev, 100, 1, buf.data(), 2352, 0), ScsiIllegalRequest);
  Make("vendor-cdda", emu::GeneratedDisc({3000}));
  ASSERT_EQ(ReadCdda(*dev, 7, 1, buf.data(), 2352, 0), ScsiGood);
  emu::FillPatternSector(7, want.data());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), buf.begin()));
}

}  // namespace
}  // namespace deck
