// Image drives that read as real drives do: the options of an image entry and a damage
// file, the read offset, the edges of the disc, C2 error pointers and the cache.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "imagedrive/ImageEntry.h"
#include "imagedrive/VirtualDrive.h"

namespace deck::emu {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each row is parsed into a fresh ImageEntry, so a default has to come from ParseImageEntry itself
// or the type: a bare path gives model "mmc", offset 0 and no damage file. The third row shows
// that spaces around the path and around each option are trimmed.
TEST(ImageEntry, OptionsAfterTheSheet) {
  struct Case {
    const char* text;
    const char* path;
    const char* model;
    std::int32_t offset;
    const char* damage;
  };
  const Case cases[] = {
      {"C:\\discs\\a.cue", "C:\\discs\\a.cue", "mmc", 0, ""},
      {"a.cue|offset=+667|damage=C:\\discs\\a.damage", "a.cue", "mmc", 667, "C:\\discs\\a.damage"},
      {" a.cue | offset=-1164 | model=mmc-no-c2 ", "a.cue", "mmc-no-c2", -1164, ""},
      {"a.cue|offset=58800", "a.cue", "mmc", 58800, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ImageEntry e;
    std::string error;
    ASSERT_TRUE(ParseImageEntry(c.text, e, error)) << error;
    EXPECT_EQ(e.path, c.path);
    EXPECT_EQ(e.model, c.model);
    EXPECT_EQ(e.offset, c.offset);
    EXPECT_EQ(e.damagePath, c.damage);
  }
  // Refusals: trailing junk, an empty value, a double sign, an unknown key, an unknown model, and
  // 58801, one past the 58800 accepted above. The error string starts empty each time, so a
  // message found in it was set by this call.
  for (const char* wrong : {"a.cue|offset=12x", "a.cue|offset=", "a.cue|offset=+-3", "a.cue|offset=58801",
                            "a.cue|speed=2", "a.cue|model=no-such-drive", "a.cue|damage="}) {
    SCOPED_TRACE(wrong);
    ImageEntry e;
    std::string error;
    EXPECT_FALSE(ParseImageEntry(wrong, e, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(ImageEntry, DamageLines) {
  std::vector<DamageRange> d;
  std::string error;
  // One text mixes a comment line, a CRLF ending, a blank line, leading spaces, a tab separator, a
  // trailing comment and a last line with no newline; only the three ranges may come out, in file
  // order.
  ASSERT_TRUE(ParseDamage("# scratches\n100 2 c2\r\n\n  300\t1 unstable # edge\n500 10 silent", d, error)) << error;
  const std::vector<DamageRange> want = {
      {100, 2, DamageKind::C2}, {300, 1, DamageKind::Unstable}, {500, 10, DamageKind::Silent}};
  EXPECT_EQ(d, want);
  for (const char* wrong : {"10 0 c2", "10 5 scratch", "10", "x 1 c2", "1 2 c2 extra", "-1 2 c2"}) {
    SCOPED_TRACE(wrong);
    EXPECT_FALSE(ParseDamage(std::string("1 1 c2\n") + wrong, d, error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  }
}

// Fixture for tests that send commands to a drive and compare the reply with the image read
// directly. Each test calls Make before anything else, since drive starts out null.
class DefectDrive : public ::testing::Test {
 protected:
  // Builds a new drive, so a read offset or damage set on the previous one has to be set again
  // afterwards.
  void Make(std::string_view model) {
    drive = std::make_unique<VirtualDrive>(DriveModelOrDie(model), clock);
    drive->LoadAtPowerOn(disc);
  }
  // READ CD of count audio sectors with error field `field` (0, 1 or 2).
  TargetReply Read(std::int32_t lba, std::uint32_t count, std::uint8_t field, Bytes& out) {
    // The address goes in big-endian, a negative one as its two's complement: -1 becomes FF FF FF
    // FF. Only the low length byte is filled, so count must stay below 256.
    std::uint8_t cdb[12] = {0xBE};
    const auto u = static_cast<std::uint32_t>(lba);
    cdb[2] = static_cast<std::uint8_t>(u >> 24), cdb[3] = static_cast<std::uint8_t>(u >> 16);
    cdb[4] = static_cast<std::uint8_t>(u >> 8), cdb[5] = static_cast<std::uint8_t>(u);
    cdb[8] = static_cast<std::uint8_t>(count);
    cdb[9] = static_cast<std::uint8_t>(0x10 | field << 1);
    // Sized to what the command returns: 2352 bytes of audio per sector, plus 294 of C2 pointers
    // for field 1 or 296 for field 2. The 0xEE fill keeps bytes the drive never wrote from passing
    // as silence or as unset pointers.
    out.assign(count * (2352 + (field == 0 ? 0 : field == 1 ? 294 : 296)), 0xEE);
    return drive->Execute(cdb, 12, out.data(), static_cast<std::uint32_t>(out.size()), DataDir::In);
  }
  // The reference data, taken from the image without the drive, so neither offset nor damage
  // touches it.
  Bytes Disc(std::uint32_t lba, std::uint32_t count) {
    Bytes b(count * 2352);
    disc->ReadSectors(lba, count, b.data());
    return b;
  }

  ManualClock clock;
  // Two tracks of 300 and 400 sectors, so the last sector is 699 and the lead-out starts at 700.
  std::shared_ptr<DiscImage> disc = std::make_shared<DiscImage>(GeneratedDisc({300, 400}));
  std::unique_ptr<VirtualDrive> drive;
};

TEST_F(DefectDrive, CapabilitiesPageSaysWhetherC2PointersCome) {
  for (auto [model, c2] : {std::pair{"mmc", true}, {"mmc-no-c2", false}}) {
    SCOPED_TRACE(model);
    Make(model);
    // MODE SENSE(10) for page 0x2A. The 0x08 bit asks for no block descriptors, so the page
    // follows the 8-byte header directly and starts at reply[8].
    std::uint8_t cdb[10] = {0x5A, 0x08, 0x2A, 0, 0, 0, 0, 0, 64};
    Bytes reply(64);
    TargetReply r = drive->Execute(cdb, 10, reply.data(), 64, DataDir::In);
    ASSERT_EQ(r.status, 0);
    ASSERT_GE(r.transferred, 8u + 20u);
    EXPECT_EQ(reply[8] & 0x3F, 0x2A);
    EXPECT_EQ((reply[8 + 5] & 0x10) != 0, c2);
    Bytes data;
    EXPECT_EQ(Read(10, 1, 1, data).status, c2 ? 0 : 2);  // no pointers, no error field
  }
}

TEST_F(DefectDrive, OffsetShiftsTheSamplesAcrossSectors) {
  Make("mmc");
  // At 588 samples a sector, these shift by a few samples, by just over one sector, by more than
  // three, and the other way.
  for (std::int32_t offset : {6, 667, 1858, -1164}) {
    SCOPED_TRACE(offset);
    drive->SetReadOffset(offset);
    Bytes got;
    ASSERT_EQ(Read(100, 5, 0, got).status, 0);
    // The window opens ten sectors early to leave room for either sign. For 667 the match starts
    // at 23520 - 2668 = 20852, for -1164 at 23520 + 4656 = 28176.
    const Bytes disc5 = Disc(90, 20);
    // Drive sector 100 starts at the disc's byte 100 * 2352 - 4 * offset.
    const std::size_t from = 10 * 2352 - 4 * static_cast<std::ptrdiff_t>(offset);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), disc5.begin() + static_cast<std::ptrdiff_t>(from)));
  }
}

TEST_F(DefectDrive, EdgesRefusedOrReadAsSilence) {
  Make("mmc");
  drive->SetReadOffset(667);
  Bytes got;
  EXPECT_EQ(Read(-1, 1, 0, got).status, 2);
  EXPECT_EQ(Read(699, 2, 0, got).status, 2);  // across the lead-out
  // The positive offset moves the read back by 2668 bytes, so the last sector still lies wholly on
  // the disc.
  ASSERT_EQ(Read(699, 1, 0, got).status, 0);
  Make("mmc-overread");
  drive->SetReadOffset(667);
  ASSERT_EQ(Read(699, 3, 0, got).status, 0);
  // From the disc's byte 699 * 2352 - 667 * 4 to its end, then silence.
  const Bytes tail = Disc(697, 3);
  // 2352 + 2668 = 5020 bytes come from the disc; the other 2036 of the 7056 returned must be zero.
  const std::ptrdiff_t data = 2352 + 667 * 4;
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + data, tail.end() - data));
  EXPECT_TRUE(std::all_of(got.begin() + data, got.end(), [](std::uint8_t b) { return b == 0; }));
  drive->SetReadOffset(0);
  // With no offset, this model reads exactly 100 sectors ahead of the disc; -101 is refused, and
  // so is 800, 100 past the lead-out.
  ASSERT_EQ(Read(-100, 100, 0, got).status, 0);
  EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(Read(-101, 1, 0, got).status, 2);
  EXPECT_EQ(Read(700 + 100, 1, 0, got).status, 2);
}

TEST_F(DefectDrive, DamageKindsAndTheirMarks) {
  Make("mmc");
  drive->SetDamage({{50, 1, DamageKind::C2}, {60, 1, DamageKind::Silent}, {70, 1, DamageKind::Unstable}});
  const std::uint32_t stride = 2352 + 296;
  // A C2 pointer bit stands for one audio byte, so 294 bytes of 0xFF flag all 2352. The byte after
  // them must be 1 as well.
  auto marked = [&](const Bytes& b, std::uint32_t i) {
    const std::uint8_t* c2 = b.data() + i * stride + 2352;
    return std::count(c2, c2 + 294, 0xFF) == 294 && c2[294] == 1;
  };
  auto clean = [&](const Bytes& b, std::uint32_t i) {
    const std::uint8_t* c2 = b.data() + i * stride + 2352;
    return std::all_of(c2, c2 + 296, [](std::uint8_t x) { return x == 0; });
  };
  auto same = [&](const Bytes& b, std::uint32_t i, std::uint32_t lba) {
    const Bytes d = Disc(lba, 1);
    return std::equal(d.begin(), d.end(), b.begin() + i * stride);
  };
  Bytes got;
  ASSERT_EQ(Read(49, 3, 2, got).status, 0);
  EXPECT_TRUE(same(got, 0, 49) && clean(got, 0));
  EXPECT_TRUE(!same(got, 1, 50) && marked(got, 1));
  EXPECT_TRUE(same(got, 2, 51) && clean(got, 2));
  ASSERT_EQ(Read(60, 1, 2, got).status, 0);
  EXPECT_TRUE(!same(got, 0, 60) && clean(got, 0));  // silent: wrong and unmarked
  // Unstable: wrong and marked on most reads, right on some; the same again while the
  // drive's cache holds it, differently once something else was read.
  int right = 0, wrong = 0;
  Bytes last;
  // Two reads in a row must agree, so the outcome changes per pass, not per command. The read of
  // sector 200 at the end displaces sector 70 from the cache; without it the next pass would get
  // the same bytes again.
  for (int pass = 0; pass < 6; ++pass) {
    ASSERT_EQ(Read(70, 1, 2, got).status, 0);
    Bytes again;
    ASSERT_EQ(Read(70, 1, 2, again).status, 0);
    EXPECT_EQ(got, again) << "cached";
    if (same(got, 0, 70)) {
      EXPECT_TRUE(clean(got, 0));
      ++right;
    } else {
      EXPECT_TRUE(marked(got, 0));
      // On the first pass last is empty, so this holds trivially; later it shows that a wrong read
      // differs from the pass before.
      EXPECT_NE(got, last);
      ++wrong;
    }
    last = got;
    Bytes away;
    Read(200, 1, 0, away);
  }
  EXPECT_EQ(right, 2);
  EXPECT_EQ(wrong, 4);
}

// The drive's own play: from the sector asked for whatever the read offset, a flagged
// sector muted as the drive conceals it, silent damage heard wrong, and a scratch heard
// on two plays in three.
TEST_F(DefectDrive, PlayedSoundHasTheDamageButNoOffset) {
  Make("mmc");
  drive->SetReadOffset(667);
  drive->SetDamage({{50, 1, DamageKind::C2}, {60, 1, DamageKind::Silent}, {70, 1, DamageKind::Unstable}});
  auto sector = [](const Bytes& b, std::uint32_t i) { return Bytes(b.begin() + i * 2352, b.begin() + (i + 1) * 2352); };
  auto silent = [](const Bytes& b) { return std::all_of(b.begin(), b.end(), [](std::uint8_t x) { return x == 0; }); };
  int muted = 0;
  for (int play = 0; play < 6; ++play) {
    // Starting at 49, index 1 is sector 50, index 11 is sector 60 and index 21 is sector 70, so
    // one call covers all three damaged sectors and intact neighbours.
    Bytes got(22 * 2352);
    ASSERT_TRUE(drive->ReadAudio(49, 22, got.data()));
    EXPECT_EQ(sector(got, 0), Disc(49, 1));
    EXPECT_TRUE(silent(sector(got, 1)));
    EXPECT_EQ(sector(got, 2), Disc(51, 1));
    EXPECT_NE(sector(got, 11), Disc(60, 1));
    EXPECT_FALSE(silent(sector(got, 11)));
    if (silent(sector(got, 21))) {
      ++muted;
    } else {
      EXPECT_EQ(sector(got, 21), Disc(70, 1));
    }
  }
  EXPECT_EQ(muted, 4);
}

TEST_F(DefectDrive, MarksFollowTheOffset) {
  Make("mmc");
  drive->SetReadOffset(294);  // half a sector: drive sector 51 holds the second half of 50
  drive->SetDamage({{50, 1, DamageKind::C2}});
  Bytes got;
  ASSERT_EQ(Read(51, 1, 1, got).status, 0);
  const std::uint8_t* c2 = got.data() + 2352;
  // Half a sector is 1176 bytes, or 147 pointer bytes at eight to a byte. The rest describes the
  // first half of disc sector 51, which has no damage.
  EXPECT_TRUE(std::all_of(c2, c2 + 147, [](std::uint8_t x) { return x == 0xFF; }));
  EXPECT_TRUE(std::all_of(c2 + 147, c2 + 294, [](std::uint8_t x) { return x == 0; }));
}

}  // namespace
}  // namespace deck::emu
