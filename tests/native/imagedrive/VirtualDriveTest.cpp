#include "imagedrive/VirtualDrive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imagedrive/CdTextEncoder.h"

namespace deck::emu {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Result {
  TargetReply reply;
  Bytes data;
  std::uint8_t key() const { return reply.status == 2 ? reply.sense[2] & 0x0F : 0; }
  std::uint8_t asc() const { return reply.status == 2 ? reply.sense[12] : 0; }
  std::uint8_t ascq() const { return reply.status == 2 ? reply.sense[13] : 0; }
  std::uint32_t Be32(std::size_t at) const {
    return std::uint32_t{data[at]} << 24 | data[at + 1] << 16 | data[at + 2] << 8 | data[at + 3];
  }
};

Bytes Cdb(std::initializer_list<int> bytes, std::size_t size) {
  Bytes c(size);
  std::size_t i = 0;
  for (int b : bytes) c[i++] = static_cast<std::uint8_t>(b);
  return c;
}
void PutBe32(Bytes& c, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) c[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

Bytes PlayCdb(std::uint32_t start, std::uint32_t count) {
  Bytes c = Cdb({0xA5}, 12);
  PutBe32(c, 2, start);
  PutBe32(c, 6, count);
  return c;
}
Bytes ReadCdCdb(std::uint32_t start, std::uint32_t count, std::uint8_t sub = 0) {
  Bytes c = Cdb({0xBE}, 12);
  PutBe32(c, 2, start);
  c[6] = static_cast<std::uint8_t>(count >> 16);
  c[7] = static_cast<std::uint8_t>(count >> 8);
  c[8] = static_cast<std::uint8_t>(count);
  c[9] = 0x10;
  c[10] = sub;
  return c;
}
Bytes ReadCddaCdb(std::uint32_t start, std::uint32_t count, std::uint8_t sub = 0) {
  Bytes c = Cdb({0xD8}, 12);
  PutBe32(c, 2, start);
  PutBe32(c, 6, count);
  c[10] = sub;
  return c;
}
Bytes WithSectorType(Bytes cdb, std::uint8_t type) {
  cdb[1] = static_cast<std::uint8_t>(type << 2);
  return cdb;
}
Bytes SubChannelCdb(bool msf) { return Cdb({0x42, msf ? 0x02 : 0x00, 0x40, 0x01, 0, 0, 0, 0, 16}, 10); }
Bytes SeekCdb(std::uint32_t lba) {
  Bytes c = Cdb({0x2B}, 10);
  PutBe32(c, 2, lba);
  return c;
}
const Bytes kTur = Cdb({0x00}, 6);
const Bytes kPause = Cdb({0x4B, 0, 0, 0, 0, 0, 0, 0, 0x00}, 10);
const Bytes kResume = Cdb({0x4B, 0, 0, 0, 0, 0, 0, 0, 0x01}, 10);
const Bytes kStop = Cdb({0x1B, 0, 0, 0, 0x00}, 6);
const Bytes kEject = Cdb({0x1B, 0, 0, 0, 0x02}, 6);
const Bytes kLoad = Cdb({0x1B, 0, 0, 0, 0x03}, 6);

// Three audio tracks (track 2 with a 2-second pregap) and a data track at the end.
std::shared_ptr<DiscImage> TestDisc() {
  auto disc = std::make_shared<DiscImage>(GeneratedDisc({
      {.length = 1000},
      {.length = 2000, .pregap = 150},
      {.length = 750},
      {.length = 500, .control = kControlData},
  }));
  return disc;
}

class DriveTest : public ::testing::Test {
 protected:
  explicit DriveTest(std::string_view model = "mmc", VirtualDriveOptions options = {})
      : drive(DriveModelOrDie(model), clock, options) {
    disc = TestDisc();
    drive.LoadAtPowerOn(disc);
  }

  Result Run(const Bytes& cdb, std::uint32_t length = 0, DataDir dir = DataDir::In) {
    Result r;
    r.data.assign(length, 0xEE);
    r.reply = drive.Execute(cdb.data(), cdb.size(), length ? r.data.data() : nullptr, length,
                            length ? dir : DataDir::None);
    r.data.resize(r.reply.transferred);
    return r;
  }
  Result Position(bool msf = false) { return Run(SubChannelCdb(msf), 16); }

  ManualClock clock;
  VirtualDrive drive;
  std::shared_ptr<DiscImage> disc;
};

struct ErrorCase {
  const char* label;
  Bytes cdb;
  std::uint32_t length;
  std::uint8_t key, asc;
};

TEST_F(DriveTest, RejectsWhatTheDriveCannotDoWithRealSense) {
  const ErrorCase cases[] = {
      {"unknown opcode", Cdb({0xFF}, 12), 0, 0x05, 0x20},
      {"READ CDDA on an MMC drive", ReadCddaCdb(0, 1), 2352, 0x05, 0x20},
      {"page 31h on an MMC drive", Cdb({0x1A, 0, 0x31, 0, 16}, 6), 16, 0x05, 0x24},
      {"saved mode values", Cdb({0x1A, 0, 0xF1, 0, 16}, 6), 16, 0x05, 0x39},
      {"INQUIRY vital product data", Cdb({0x12, 0x01, 0x80, 0, 44}, 6), 44, 0x05, 0x24},
      {"TOC format 3", Cdb({0x43, 0, 0x03, 0, 0, 0, 0, 0, 200}, 10), 200, 0x05, 0x24},
      {"TOC from track 9", Cdb({0x43, 0, 0, 0, 0, 0, 9, 0, 200}, 10), 200, 0x05, 0x24},
      {"sub-channel format 7", Cdb({0x42, 0, 0x40, 0x07, 0, 0, 0, 0, 16}, 10), 16, 0x05, 0x24},
      {"play past the lead-out", PlayCdb(4000, 500), 0, 0x05, 0x21},
      {"play a data track", PlayCdb(3900, 10), 0, 0x05, 0x64},
      {"pause with nothing playing", kPause, 0, 0x05, 0x2C},
      {"resume with nothing paused", kResume, 0, 0x05, 0x2C},
      {"seek to the lead-out", SeekCdb(4250), 0, 0x05, 0x21},
      {"read across the lead-out", ReadCdCdb(4249, 2), 2 * 2352, 0x05, 0x21},
      {"read a data sector expecting CD-DA", WithSectorType(ReadCdCdb(3800, 1), 1), 2352, 0x05, 0x64},
      {"read an audio sector expecting Mode 1", WithSectorType(ReadCdCdb(10, 1), 2), 2352, 0x05, 0x64},
      {"raw P-W sub-channel", ReadCdCdb(0, 1, 0x01), 2448, 0x05, 0x24},
      {"MODE SELECT without page format", Cdb({0x15, 0x00, 0, 0, 16}, 6), 16, 0x05, 0x24},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.label);
    Result r = Run(c.cdb, c.length, c.cdb[0] == 0x15 ? DataDir::Out : DataDir::In);
    EXPECT_EQ(r.reply.status, 0x02);
    EXPECT_EQ(r.key(), c.key);
    EXPECT_EQ(r.asc(), c.asc);
    EXPECT_EQ(r.reply.sense[0], 0x70);
    EXPECT_EQ(r.reply.sense[7], 10);
    EXPECT_EQ(r.reply.transferred, 0u);
  }
  EXPECT_EQ(Run(kTur).reply.status, 0x00);  // errors leave the drive usable
}

// As an MMC drive: READ CD of any sector type with user data selected gives a data
// sector's 2,048 bytes of user data (after its 16 bytes of sync and header), and a range
// across an audio and a data track gives each sector its own size.
TEST_F(DriveTest, ReadCdOnADataTrackGivesItsUserData) {
  Bytes raw(3 * 2352);
  ASSERT_TRUE(disc->ReadSectors(3749, 3, raw.data()));
  const auto sector = [&](int i, std::size_t from, std::size_t to) {
    return Bytes(raw.begin() + i * 2352 + static_cast<std::ptrdiff_t>(from), raw.begin() + i * 2352 + static_cast<std::ptrdiff_t>(to));
  };
  Result user = Run(ReadCdCdb(3750, 2), 2 * 2352);
  ASSERT_EQ(user.reply.status, 0x00);
  Bytes want = sector(1, 16, 2064);
  for (std::uint8_t b : sector(2, 16, 2064)) want.push_back(b);
  EXPECT_EQ(user.data, want);

  Result mixed = Run(ReadCdCdb(3749, 2), 2 * 2352);
  ASSERT_EQ(mixed.reply.status, 0x00);
  want = sector(0, 0, 2352);
  for (std::uint8_t b : sector(1, 16, 2064)) want.push_back(b);
  EXPECT_EQ(mixed.data, want);

  Bytes all = ReadCdCdb(3750, 1);
  all[9] = 0xF8;  // sync, headers, user data, EDC/ECC: the whole sector
  EXPECT_EQ(Run(all, 2352).data, sector(1, 0, 2352));
  Result withQ = Run(ReadCdCdb(3750, 1, 0x02), 2352 + 16);
  ASSERT_EQ(withQ.reply.status, 0x00);
  EXPECT_EQ(withQ.data.size(), 2048u + 16u);
  EXPECT_EQ(Run(WithSectorType(ReadCdCdb(3750, 1), 2), 2352).data.size(), 2048u);  // Mode 1 asked and found
  // PLAY AUDIO still refuses the data track (see the error cases): it is never heard.
}

TEST_F(DriveTest, TableOfContentsInBothAddressForms) {
  Result lba = Run(Cdb({0x43, 0x00, 0, 0, 0, 0, 1, 0, 100}, 10), 100);
  ASSERT_EQ(lba.reply.status, 0);
  const Bytes expected = {0, 42, 1, 4,                      // 5 descriptors, tracks 1..4
                          0, 0x10, 1, 0, 0, 0, 0, 0,        // track 1 at 0
                          0, 0x10, 2, 0, 0, 0, 0x03, 0xE8,  // track 2 at 1000
                          0, 0x10, 3, 0, 0, 0, 0x0B, 0xB8,  // track 3 at 3000
                          0, 0x14, 4, 0, 0, 0, 0x0E, 0xA6,  // data track 4 at 3750
                          0, 0x14, 0xAA, 0, 0, 0, 0x10, 0x9A};  // lead-out at 4250
  EXPECT_EQ(lba.data, expected);

  Result msf = Run(Cdb({0x43, 0x02, 0, 0, 0, 0, 0xAA, 0, 100}, 10), 100);
  ASSERT_EQ(msf.reply.status, 0);
  // Only the lead-out from AAh on; 4250 + 150 frames = 00:58:50.
  EXPECT_EQ(msf.data, (Bytes{0, 10, 1, 4, 0, 0x14, 0xAA, 0, 0, 0, 58, 50}));

  // The length field always tells the whole reply, whatever the allocation length.
  Result head = Run(Cdb({0x43, 0x00, 0, 0, 0, 0, 2, 0, 4}, 10), 100);
  EXPECT_EQ(head.data, (Bytes{0, 34, 1, 4}));

  // Sessions, the format in byte 9 as older host software sends it.
  Result sessions = Run(Cdb({0x43, 0, 0, 0, 0, 0, 0, 0, 12, 0x40}, 10), 12);
  EXPECT_EQ(sessions.data, (Bytes{0, 10, 1, 1, 0, 0x10, 1, 0, 0, 0, 0, 0}));
}

TEST_F(DriveTest, CdTextReplyCarriesThePacksBehindAFourByteHeader) {
  CdTextBlock block;
  block.Set(0x80, 0, "Album");
  block.Set(0x80, 1, "One");
  auto encoded = EncodeCdText({block}, 1, 4);
  ASSERT_TRUE(encoded.ok());
  disc->cdText = encoded.packs;
  const std::size_t n = encoded.packs.size();

  Result head = Run(Cdb({0x43, 0, 0x05, 0, 0, 0, 0, 0, 4}, 10), 4);
  ASSERT_EQ(head.reply.status, 0);
  const std::size_t length = std::size_t{head.data[0]} << 8 | head.data[1];
  EXPECT_EQ(length, n * 18 + 2);

  Result all = Run(Cdb({0x43, 0, 0x05, 0, 0, 0, 0, 0x10, 0}, 10), 0x1000);
  ASSERT_EQ(all.data.size(), length + 2);
  EXPECT_EQ(std::memcmp(all.data.data() + 4, encoded.packs[0].data(), 18), 0);
  EXPECT_EQ(std::memcmp(all.data.data() + 4 + 18 * (n - 1), encoded.packs[n - 1].data(), 18), 0);

  disc->cdText.clear();
  EXPECT_EQ(Run(Cdb({0x43, 0, 0x05, 0, 0, 0, 0, 0, 4}, 10), 4).data, (Bytes{0, 2, 0, 0}));
}

TEST_F(DriveTest, PlayPositionFollowsTheClock) {
  ASSERT_EQ(Run(PlayCdb(1000, 300)).reply.status, 0);
  Result r = Position();
  EXPECT_EQ(r.data[1], 0x11);
  EXPECT_EQ(r.data[6], 2);
  EXPECT_EQ(r.Be32(8), 1000u);

  clock.Advance(2000);  // 150 frames
  r = Position();
  EXPECT_EQ(r.data[1], 0x11);
  EXPECT_EQ(r.data[5], 0x10);
  EXPECT_EQ(r.data[7], 1);
  EXPECT_EQ(r.Be32(8), 1150u);
  EXPECT_EQ(r.Be32(12), 150u);
  Result msf = Position(true);
  EXPECT_EQ(msf.data[9], 0);  // 1150 + 150 = 1300 frames = 00:17:25
  EXPECT_EQ(msf.data[10], 17);
  EXPECT_EQ(msf.data[11], 25);
  EXPECT_EQ(msf.data[14], 2);  // relative 150 frames = 00:02:00
  EXPECT_EQ(msf.data[15], 0);

  ASSERT_EQ(Run(kPause).reply.status, 0);
  clock.Advance(10000);
  r = Position();
  EXPECT_EQ(r.data[1], 0x12);
  EXPECT_EQ(r.Be32(8), 1150u);
  ASSERT_EQ(Run(kResume).reply.status, 0);
  clock.Advance(1000);
  EXPECT_EQ(Position().Be32(8), 1225u);

  clock.Advance(5000);  // past the end of the range
  r = Position();
  EXPECT_EQ(r.data[1], 0x13);
  EXPECT_EQ(r.Be32(8), 1299u);
  EXPECT_EQ(Position().data[1], 0x15);  // "completed" is told once
}

TEST_F(DriveTest, PlayToTheEndOfTheDiscStopsBeforeTheDataTrack) {
  ASSERT_EQ(Run(PlayCdb(3000, 1250)).reply.status, 0);
  clock.Advance(10000);  // track 3 lasts 750 frames = 10 s
  Result r = Position();
  EXPECT_EQ(r.data[1], 0x13);
  EXPECT_EQ(r.Be32(8), 3749u);
}

TEST_F(DriveTest, SecondSessionOfAnEnhancedDisc) {
  auto extra = std::make_shared<DiscImage>(GeneratedDisc({{.length = 600}, {.length = 300 + kSessionGap},
                                                          {.length = 900, .control = kControlData}}));
  extra->sessionCount = 2;
  extra->tracks[2].session = 2;
  extra->sessionLeadOuts = {900};
  drive.LoadAtPowerOn(extra);
  Result sessions = Run(Cdb({0x43, 0, 0, 0, 0, 0, 0, 0, 12, 0x40}, 10), 12);
  ASSERT_EQ(sessions.reply.status, 0);
  EXPECT_EQ(sessions.data[3], 2);     // last session
  EXPECT_EQ(sessions.data[5], 0x14);  // its first track is the data track
  EXPECT_EQ(sessions.data[6], 3);
  EXPECT_EQ(sessions.Be32(8), 900 + kSessionGap);

  // Playing "to the end of the disc" stops where the first session's lead-out begins.
  ASSERT_EQ(Run(PlayCdb(600, extra->leadOut - 600)).reply.status, 0);
  clock.Advance(5000);
  Result r = Position();
  EXPECT_EQ(r.data[1], 0x13);
  EXPECT_EQ(r.Be32(8), 899u);
}

TEST_F(DriveTest, PregapCountsDownToTheTrackStart) {
  ASSERT_EQ(Run(SeekCdb(900)).reply.status, 0);
  Result r = Position();
  EXPECT_EQ(r.data[6], 2);
  EXPECT_EQ(r.data[7], 0);
  EXPECT_EQ(static_cast<std::int32_t>(r.Be32(12)), -100);
  EXPECT_EQ(Position(true).data[14], 1);  // 100 frames before: 00:01:25
  EXPECT_EQ(Position(true).data[15], 25);
}

TEST_F(DriveTest, LaterIndexesShowInBothQForms) {
  // Index 10 is 0x10 in a Q frame (BCD) but 10 in READ SUB-CHANNEL's reply.
  disc->tracks[1].indexes = {{2, 1500}, {10, 2000}};
  const struct {
    std::uint32_t lba;
    std::uint8_t index, bcd;
  } cases[] = {{900, 0, 0x00}, {1499, 1, 0x01}, {1500, 2, 0x02}, {1999, 2, 0x02}, {2000, 10, 0x10}};
  for (const auto& c : cases) {
    ASSERT_EQ(Run(SeekCdb(c.lba)).reply.status, 0);
    EXPECT_EQ(Position().data[7], c.index) << c.lba;
    Result r = Run(ReadCdCdb(c.lba, 1, 0x02), 2368);
    ASSERT_EQ(r.reply.status, 0);
    EXPECT_EQ(r.data[2352 + 2], c.bcd) << c.lba;
  }
}

TEST_F(DriveTest, StopSeekAndNewPlayEndPlay) {
  struct Case {
    const char* label;
    Bytes cdb;
  } cases[] = {{"stop", kStop}, {"seek", SeekCdb(10)}, {"eject", kEject}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    drive.LoadAtPowerOn(disc);
    ASSERT_EQ(Run(PlayCdb(0, 750)).reply.status, 0);
    clock.Advance(1000);
    ASSERT_EQ(Run(c.cdb).reply.status, 0);
    EXPECT_EQ(drive.PeekAudioStatus(), AudioStatus::NoStatus);
    clock.Advance(1000);
    if (!drive.TrayOpen()) {
      EXPECT_EQ(Position().data[1], 0x15);
    }
  }
}

TEST_F(DriveTest, TrayAndMediumChange) {
  EXPECT_EQ(drive.MediaChangeCount(), 0u);
  drive.OpenTray();
  Result r = Run(kTur);
  EXPECT_EQ(r.key(), 0x02);
  EXPECT_EQ(r.asc(), 0x3A);
  EXPECT_EQ(r.ascq(), 0x02);
  EXPECT_EQ(Run(Cdb({0x12, 0, 0, 0, 44}, 6), 44).reply.status, 0);  // INQUIRY needs no disc

  drive.RemoveDisc();
  drive.CloseTray();
  r = Run(Cdb({0x43, 0, 0, 0, 0, 0, 1, 0, 4}, 10), 4);
  EXPECT_EQ(r.key(), 0x02);
  EXPECT_EQ(r.ascq(), 0x01);
  EXPECT_EQ(drive.MediaChangeCount(), 0u);

  drive.InsertDisc(std::make_shared<DiscImage>(GeneratedDisc({7500})));
  EXPECT_EQ(drive.MediaChangeCount(), 1u);
  EXPECT_EQ(Run(Cdb({0x12, 0, 0, 0, 44}, 6), 44).reply.status, 0);  // does not take the attention
  r = Run(kTur);
  EXPECT_EQ(r.key(), 0x06);
  EXPECT_EQ(r.asc(), 0x28);
  EXPECT_EQ(Run(kTur).reply.status, 0);  // once
  EXPECT_EQ(Run(Cdb({0x43, 0, 0, 0, 0, 0, 1, 0, 4}, 10), 4).data, (Bytes{0, 18, 1, 1}));

  // Eject and load by command.
  ASSERT_EQ(Run(kEject).reply.status, 0);
  EXPECT_TRUE(drive.TrayOpen());
  ASSERT_EQ(Run(kLoad).reply.status, 0);
  EXPECT_EQ(Run(kTur).key(), 0x06);
  EXPECT_EQ(drive.MediaChangeCount(), 2u);

  // A locked tray refuses the eject command.
  ASSERT_EQ(Run(Cdb({0x1E, 0, 0, 0, 1}, 6)).reply.status, 0);
  r = Run(kEject);
  EXPECT_EQ(r.key(), 0x05);
  EXPECT_EQ(r.asc(), 0x53);
  EXPECT_FALSE(drive.TrayOpen());
}

TEST_F(DriveTest, RequestSenseReportsTheLastErrorOnce) {
  const Bytes requestSense = Cdb({0x03, 0, 0, 0, 18}, 6);
  ASSERT_EQ(Run(kPause).key(), 0x05);
  Result r = Run(requestSense, 18);
  ASSERT_EQ(r.reply.status, 0);
  ASSERT_EQ(r.data.size(), 18u);
  EXPECT_EQ(r.data[0], 0x70);
  EXPECT_EQ(r.data[2], 0x05);
  EXPECT_EQ(r.data[12], 0x2C);
  r = Run(requestSense, 18);
  EXPECT_EQ(r.data[2], 0x00);  // taken

  // A pending medium change is reported (and taken) by REQUEST SENSE too.
  drive.InsertDisc(disc);
  r = Run(requestSense, 18);
  EXPECT_EQ(r.data[2], 0x06);
  EXPECT_EQ(r.data[12], 0x28);
  EXPECT_EQ(Run(kTur).reply.status, 0);
}

class SpinUpTest : public DriveTest {
 protected:
  SpinUpTest() : DriveTest("mmc", {.spinUpMs = 3000}) {}
};

TEST_F(SpinUpTest, BecomingReadyThenOneUnitAttention) {
  drive.InsertDisc(disc);
  Result r = Run(kTur);
  EXPECT_EQ(r.key(), 0x02);
  EXPECT_EQ(r.asc(), 0x04);
  EXPECT_EQ(r.ascq(), 0x01);
  clock.Advance(3000);
  EXPECT_EQ(Run(kTur).key(), 0x06);
  EXPECT_EQ(Run(kTur).reply.status, 0);
}

TEST_F(DriveTest, ReadCdReturnsTheImageSectorsAndTheirQ) {
  Result r = Run(ReadCdCdb(998, 4), 4 * 2352);
  ASSERT_EQ(r.reply.status, 0);
  ASSERT_EQ(r.data.size(), 4u * 2352);
  std::uint8_t expected[2352];
  for (std::uint32_t i = 0; i < 4; ++i) {
    FillPatternSector(998 + i, expected);
    EXPECT_EQ(std::memcmp(r.data.data() + i * 2352, expected, 2352), 0) << "sector " << i;
  }

  r = Run(ReadCdCdb(849, 2, 0x02), 2 * 2368);
  ASSERT_EQ(r.reply.status, 0);
  ASSERT_EQ(r.data.size(), 2u * 2368);
  FillPatternSector(850, expected);
  EXPECT_EQ(std::memcmp(r.data.data() + 2368, expected, 2352), 0);
  const std::uint8_t* q0 = r.data.data() + 2352;  // LBA 849: still track 1
  const std::uint8_t* q1 = r.data.data() + 2368 + 2352;  // LBA 850: track 2 pregap, 150 to go
  EXPECT_EQ(q0[0], 0x01);  // control 0 in the high nibble, ADR 1
  EXPECT_EQ(q0[1], 0x01);
  EXPECT_EQ(q0[2], 0x01);
  EXPECT_EQ(q1[1], 0x02);
  EXPECT_EQ(q1[2], 0x00);
  EXPECT_EQ(q1[3], 0x00);
  EXPECT_EQ(q1[4], 0x02);  // relative 00:02:00, BCD
  EXPECT_EQ(q1[5], 0x00);
  EXPECT_EQ(q1[7], 0x00);  // absolute 1000 frames = 00:13:25, BCD
  EXPECT_EQ(q1[8], 0x13);
  EXPECT_EQ(q1[9], 0x25);
  const std::uint16_t crc = CdTextCrc(q1, 10);
  EXPECT_EQ(q1[10], crc >> 8);
  EXPECT_EQ(q1[11], crc & 0xFF);

  // A buffer too small for the sectors is an adapter failure, not a short success.
  r = Run(ReadCdCdb(0, 13), 13 * 2352 - 1);
  EXPECT_TRUE(r.reply.transportFailure);
  EXPECT_EQ(r.reply.transferred, 0u);
}

TEST_F(DriveTest, SpeedCommandsAreRemembered) {
  Bytes speed = Cdb({0xBB, 0, 0x02, 0xC4}, 12);
  ASSERT_EQ(Run(speed).reply.status, 0);
  EXPECT_EQ(drive.ReadSpeed(), 0x02C4);
}

TEST_F(DriveTest, FaultsFailKTimesThenRead) {
  drive.AddReadFault({.firstLba = 100, .count = 10, .times = 2});
  drive.AddReadFault({.firstLba = 500, .count = 1, .times = 1, .kind = FaultKind::TransportFailure});
  EXPECT_EQ(Run(ReadCdCdb(80, 13), 13 * 2352).reply.status, 0);  // ends before the range

  for (int i = 0; i < 2; ++i) {
    Result r = Run(ReadCdCdb(95, 13), 13 * 2352);
    EXPECT_EQ(r.key(), 0x03);
    EXPECT_EQ(r.asc(), 0x11);
    EXPECT_EQ(r.reply.sense[0], 0xF0);  // information field valid: the first bad LBA
    EXPECT_EQ(r.reply.sense[6], 100);
  }
  EXPECT_EQ(Run(ReadCdCdb(95, 13), 13 * 2352).reply.status, 0);

  Result t = Run(ReadCdCdb(500, 1), 2352);
  EXPECT_TRUE(t.reply.transportFailure);
  EXPECT_EQ(t.reply.transferred, 0u);
  EXPECT_EQ(Run(ReadCdCdb(500, 1), 2352).reply.status, 0);

  drive.AddReadFault({.firstLba = 600, .count = 1, .times = 1, .kind = FaultKind::NoAnswer});
  EXPECT_FALSE(Run(ReadCdCdb(600, 1), 2352).reply.answered);
  EXPECT_TRUE(Run(kTur).reply.answered);  // only that read hung
  EXPECT_EQ(Run(ReadCdCdb(600, 1), 2352).reply.status, 0);

  drive.SetAnswering(false);
  EXPECT_FALSE(Run(kTur).reply.answered);
  EXPECT_FALSE(Run(Cdb({0x12, 0, 0, 0, 44}, 6), 44).reply.answered);
  drive.SetAnswering(true);
  EXPECT_TRUE(Run(kTur).reply.answered);
}

// --- Models --------------------------------------------------------------------------

struct ModelCase {
  const char* model;
  std::uint8_t type;
  std::uint8_t ansi;
  const char* vendor;
  const char* product;
  bool readCd, readCdda, setSpeed, page31;
};

TEST(DriveModels, EachModelAnswersOnlyItsCommands) {
  const ModelCase cases[] = {
      {"mmc", 5, 2, "CORVEMU ", "CD-ROM MMC      ", true, false, true, false},
      {"vendor-cdda", 5, 2, "CORVEMU ", "CD-ROM CDDA     ", false, true, false, true},
      {"no-audio", 5, 2, "CORVEMU ", "CD-ROM NODA     ", false, false, false, false},
      {"no-speed", 5, 2, "CORVEMU ", "CD-ROM NOSPEED  ", true, false, false, false},
      {"scsi1", 5, 1, "CORVEMU ", "CD-ROM SCSI-1   ", false, true, false, true},
      {"scsi1-ansi0", 5, 0, "CORVEMU ", "CD-ROM SCSI-1 V0", false, true, false, true},
      {"nec-odx658", 7, 2, "NEC     ", "ODX658          ", false, false, false, false},
      {"teac-cd-p520e", 5, 2, "TEAC    ", "CD-P520E        ", true, false, true, false},
      {"pd-1", 7, 2, "CORVEMU ", "PD-1 DRIVE      ", false, false, false, false},
      {"pd-2", 7, 2, "CORVEMU ", "PD-2 DRIVE      ", false, false, false, false},
      {"pd-2-lf-cd", 5, 2, "CORVEMU ", "PD-2 LF         ", false, true, false, true},
  };
  for (const ModelCase& c : cases) {
    SCOPED_TRACE(c.model);
    ManualClock clock;
    VirtualDrive drive(DriveModelOrDie(c.model), clock);
    drive.LoadAtPowerOn(TestDisc());
    auto run = [&](const Bytes& cdb, std::uint32_t length) {
      Bytes data(length);
      return drive.Execute(cdb.data(), cdb.size(), data.data(), length, DataDir::In);
    };
    Bytes inquiry(44);
    const Bytes inqCdb = Cdb({0x12, 0, 0, 0, 44}, 6);
    TargetReply r = drive.Execute(inqCdb.data(), 6, inquiry.data(), 44, DataDir::In);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.transferred, 44u);
    EXPECT_EQ(inquiry[0], c.type);
    EXPECT_EQ(inquiry[1], 0x80);
    EXPECT_EQ(inquiry[2] & 7, c.ansi);
    EXPECT_EQ(std::string(inquiry.begin() + 8, inquiry.begin() + 16), c.vendor);
    EXPECT_EQ(std::string(inquiry.begin() + 16, inquiry.begin() + 32), c.product);

    auto accepted = [](const TargetReply& t) { return t.status == 0; };
    auto rejected = [](const TargetReply& t) {
      return t.status == 2 && (t.sense[2] & 0x0F) == 5;
    };
    const TargetReply readCd = run(ReadCdCdb(0, 1), 2352);
    const TargetReply readCdda = run(ReadCddaCdb(0, 1), 2352);
    const TargetReply speed = run(Cdb({0xBB, 0, 0xFF, 0xFF}, 12), 0);
    const TargetReply page31 = run(Cdb({0x1A, 0, 0x31, 0, 16}, 6), 16);
    EXPECT_TRUE(c.readCd ? accepted(readCd) : rejected(readCd));
    EXPECT_TRUE(c.readCdda ? accepted(readCdda) : rejected(readCdda));
    EXPECT_TRUE(c.setSpeed ? accepted(speed) : rejected(speed));
    EXPECT_TRUE(c.page31 ? accepted(page31) : rejected(page31));
  }
}

TEST(DriveModels, PdCdTestReadsModePage0Byte14) {
  const struct {
    const char* model;
    std::uint8_t byte14;
  } cases[] = {{"pd-2-lf-cd", 0x00}, {"pd-2-lf-pd", 0x05}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    ManualClock clock;
    VirtualDrive drive(DriveModelOrDie(c.model), clock);
    std::uint8_t buf[64] = {};
    const Bytes one = Cdb({0x1A, 0, 0x00, 0, 1}, 6);
    TargetReply r = drive.Execute(one.data(), 6, buf, 1, DataDir::In);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.transferred, 1u);
    const std::uint8_t length = buf[0];
    ASSERT_GE(length, 15);
    const Bytes all = Cdb({0x1A, 0, 0x00, 0, length}, 6);
    r = drive.Execute(all.data(), 6, buf, length, DataDir::In);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.transferred, length);
    EXPECT_EQ(buf[14], c.byte14);
  }
  ManualClock clock;
  VirtualDrive mmc(DriveModelOrDie("mmc"), clock);
  std::uint8_t buf[16];
  const Bytes one = Cdb({0x1A, 0, 0x00, 0, 1}, 6);
  EXPECT_EQ(mmc.Execute(one.data(), 6, buf, 1, DataDir::In).status, 2);
}

class Page31Test : public DriveTest {
 protected:
  Page31Test() : DriveTest("vendor-cdda") {}
};

TEST_F(Page31Test, SpeedByModePageRoundTrip) {
  Result sense = Run(Cdb({0x1A, 0, 0x31, 0, 16}, 6), 16);
  ASSERT_EQ(sense.reply.status, 0);
  ASSERT_EQ(sense.data.size(), 16u);
  EXPECT_EQ(sense.data[0], 15);
  EXPECT_EQ(sense.data[3], 0);  // no block descriptor: the page starts at byte 4
  EXPECT_EQ(sense.data[4] & 0x3F, 0x31);

  for (std::uint8_t speed : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
    Bytes page = sense.data;
    page[0] = 0;
    page[14] = speed;
    const Bytes select = Cdb({0x15, 0x10, 0, 0, 16}, 6);
    TargetReply r = drive.Execute(select.data(), 6, page.data(), 16, DataDir::Out);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(drive.Page31Speed(), speed);
    EXPECT_EQ(Run(Cdb({0x1A, 0, 0x31, 0, 16}, 6), 16).data[14], speed);
  }

  Bytes page = sense.data;  // byte 0 left as MODE SENSE gave it
  const Bytes select = Cdb({0x15, 0x10, 0, 0, 16}, 6);
  TargetReply r = drive.Execute(select.data(), 6, page.data(), 16, DataDir::Out);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.sense[12], 0x26);
}

TEST_F(Page31Test, ReadCddaWithAndWithoutQ) {
  Result plain = Run(ReadCddaCdb(10, 2), 2 * 2352);
  ASSERT_EQ(plain.reply.status, 0);
  std::uint8_t expected[2352];
  FillPatternSector(11, expected);
  EXPECT_EQ(std::memcmp(plain.data.data() + 2352, expected, 2352), 0);

  Result withQ = Run(ReadCddaCdb(10, 2, 0x01), 2 * 2368);
  ASSERT_EQ(withQ.reply.status, 0);
  EXPECT_EQ(std::memcmp(withQ.data.data() + 2368, expected, 2352), 0);
  EXPECT_EQ(withQ.data[2368 + 2352 + 1], 0x01);  // track 1
  EXPECT_EQ(Run(ReadCddaCdb(10, 1, 0x02), 2448).key(), 0x05);
}

class Scsi1Test : public DriveTest {
 protected:
  Scsi1Test() : DriveTest("scsi1", {.lun = 1}) {}
};

TEST_F(Scsi1Test, TakesTheLunFromTheCommandBlock) {
  EXPECT_EQ(Run(Cdb({0x12, 0x00, 0, 0, 44}, 6), 44).asc(), 0x25);
  Result r = Run(Cdb({0x12, 0x20, 0, 0, 44}, 6), 44);
  ASSERT_EQ(r.reply.status, 0);
  EXPECT_EQ(r.data[2] & 7, 1);
  EXPECT_EQ(Run(Cdb({0x00, 0x20}, 6)).reply.status, 0);
}

// --- Sound -----------------------------------------------------------------------------

class RecordingSink : public AudioSink {
 public:
  void OnPlay(AudioSource& source, std::uint32_t start, std::uint32_t end) override {
    log += "play " + std::to_string(start) + "-" + std::to_string(end) + ";";
    // Pulling at once must not dead-lock against the drive's own lock.
    std::vector<std::uint8_t> buf(2352);
    pulled = source.ReadAudio(start, 1, buf.data());
    first = buf;
  }
  void OnPause() override { log += "pause;"; }
  void OnResume() override { log += "resume;"; }
  void OnStop() override { log += "stop;"; }
  std::string log;
  bool pulled = false;
  std::vector<std::uint8_t> first;
};

TEST_F(DriveTest, AudioSinkFollowsTheTransport) {
  RecordingSink sink;
  drive.SetAudioSink(&sink);
  Run(PlayCdb(1000, 2000));
  EXPECT_TRUE(sink.pulled);
  std::uint8_t expected[2352];
  FillPatternSector(1000, expected);
  EXPECT_EQ(std::memcmp(sink.first.data(), expected, 2352), 0);
  Run(kPause);
  Run(kResume);
  Run(PlayCdb(3000, 1250));  // a new play replaces the old one, and ends at the data track
  drive.OpenTray();
  EXPECT_EQ(sink.log, "play 1000-3000;pause;resume;stop;play 3000-3750;stop;");
  std::uint8_t buf[2352];
  EXPECT_FALSE(drive.ReadAudio(0, 1, buf));  // no medium with the tray open
  drive.SetAudioSink(nullptr);
}

}  // namespace
}  // namespace deck::emu
