// The read-method probe per drive model, and a rip compared byte for byte.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Rig.h"
#include "cdrom/RawRead.h"

namespace deck::test {
namespace {

CdResult ReadOne(CdEngine& e, std::uint32_t lba = 0, std::uint8_t sub = 0) {
  std::vector<std::uint8_t> buf(2368);
  return e.ReadAudio({.startLba = lba, .sectorCount = 1, .buffer = buf.data(), .bufferSize = 2368, .subChannel = sub});
}

TEST(ReadMethod, ProbeByDriveModel) {
  struct Case {
    const char* model;
    bool speedFirst;
    int method;
    CdResult read;
  };
  const Case cases[] = {
      {"mmc", true, ReadMethodMmc, CdSuccess},
      {"mmc", false, ReadMethodMmc, CdSuccess},
      {"vendor-cdda", true, ReadMethodVendor, CdSuccess},
      {"vendor-cdda", false, ReadMethodVendor, CdSuccess},
      {"no-audio", true, ReadMethodNone, CdInvalidRequest},
      {"no-audio", false, ReadMethodNone, CdInvalidRequest},
      // Rejects both speed commands but would read: once the speed probe ran, it is taken
      // as a drive that cannot read audio.
      {"no-speed", true, ReadMethodNone, CdInvalidRequest},
      {"no-speed", false, ReadMethodMmc, CdSuccess},
  };
  for (Profile p : {Profile::NtClassAndPassThrough, Profile::Win98AspiOnly}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.model) + (c.speedFirst ? " speed first" : " read first") + " profile " +
                   std::to_string(static_cast<int>(p)));
      Rig rig(p, c.model);
      EXPECT_EQ(rig.engine->ReadMethod(), ReadMethodUnprobed);
      if (c.speedFirst) rig.engine->SetReadSpeed(0xFFFF);
      EXPECT_EQ(ReadOne(*rig.engine), c.read);
      EXPECT_EQ(rig.engine->ReadMethod(), c.method);
      EXPECT_EQ(ReadOne(*rig.engine), c.read);  // the method stays
      rig.engine->SelectDrive(rig.device);
      EXPECT_EQ(rig.engine->ReadMethod(), ReadMethodUnprobed);
    }
  }
}

TEST(ReadMethod, FailureOtherThanRejectionStillFixesReadCd) {
  Rig rig(Profile::Win98AspiOnly, "mmc");
  rig.drive.RemoveDisc();
  EXPECT_EQ(ReadOne(*rig.engine), CdNotReady);
  EXPECT_EQ(rig.engine->ReadMethod(), ReadMethodMmc);
}

TEST(ReadMethod, SpeedReachesTheDriveByItsMethod) {
  {
    Rig rig(Profile::Win98AspiOnly, "mmc");
    rig.engine->SetReadSpeed(0xFFFF);
    EXPECT_EQ(rig.drive.ReadSpeed(), 0xFFFF);
    rig.engine->SetReadSpeed(0);
    EXPECT_EQ(rig.drive.ReadSpeed(), 0);
  }
  {
    Rig rig(Profile::Win98AspiOnly, "vendor-cdda");
    rig.engine->SetReadSpeed(0xFFFF);
    EXPECT_EQ(rig.drive.Page31Speed(), 0xFF);
    rig.engine->SetReadSpeed(0);
    EXPECT_EQ(rig.drive.Page31Speed(), 0);
  }
  {
    Rig rig(Profile::Win98VendorOnly, "mmc");  // no SCSI: nothing is sent, nothing decided
    rig.engine->SetReadSpeed(0xFFFF);
    EXPECT_EQ(rig.engine->ReadMethod(), ReadMethodUnprobed);
    EXPECT_EQ(ReadOne(*rig.engine), CdInvalidRequest);
    EXPECT_EQ(rig.engine->ReadMethod(), ReadMethodNone);
  }
}

TEST(ReadMethod, SubChannelFlagReachesEachCommand) {
  struct Case {
    const char* model;
    std::uint8_t opcode, byte10;
  };
  for (Case c : {Case{"mmc", 0xBE, 0x02}, Case{"vendor-cdda", 0xD8, 0x01}}) {
    Rig rig(Profile::Win98AspiOnly, c.model);
    ReadOne(*rig.engine, 0, 0);
    rig.rec->cdbs.clear();
    ReadOne(*rig.engine, 5, 1);
    ASSERT_EQ(rig.rec->cdbs.size(), 1u);
    const auto& cdb = rig.rec->cdbs[0];
    EXPECT_EQ(cdb[0], c.opcode);
    EXPECT_EQ(cdb[5], 5);
    EXPECT_EQ(cdb[10], c.byte10);
  }
}

// The worker's pattern: 13 sectors a request into a 32767-byte buffer aligned to 16, the
// start from the TOC (less 150 on the NT family), then the remainder.
TEST(ReadAudio, RipsAGeneratedTrackExactly) {
  for (Profile p : {Profile::NtClassAndPassThrough, Profile::Win98AspiAndVendor}) {
    SCOPED_TRACE(static_cast<int>(p));
    Rig rig(p, "mmc");
    DiscInfo d;
    ASSERT_EQ(rig.engine->ReadDiscInfo(d, 0), CdSuccess);
    const TrackInfo& t = d.tracks[1];
    std::uint32_t start = static_cast<std::uint32_t>(t.start) - (rig.engine->Family() == SystemFamily::Nt ? 150 : 0);
    std::uint32_t count = static_cast<std::uint32_t>(t.length);
    ASSERT_EQ(count % 13 != 0, true);  // so the remainder request is exercised

    std::vector<std::uint8_t> raw(32767 + 16);
    std::uint8_t* buf = raw.data() + (16 - reinterpret_cast<std::uintptr_t>(raw.data()) % 16) % 16;
    rig.engine->SetReadSpeed(0xFFFF);
    std::vector<std::uint8_t> expected(2352), got;
    for (std::uint32_t done = 0; done < count;) {
      std::uint32_t n = std::min<std::uint32_t>(13, count - done);
      ASSERT_EQ(rig.engine->ReadAudio({.startLba = start + done, .sectorCount = n, .buffer = buf, .bufferSize = 32767}),
                CdSuccess);
      got.insert(got.end(), buf, buf + n * 2352);
      done += n;
    }
    ASSERT_EQ(got.size(), std::size_t{count} * 2352);
    for (std::uint32_t i = 0; i < count; ++i) {
      emu::FillPatternSector(3000 + i, expected.data());
      ASSERT_EQ(std::memcmp(got.data() + std::size_t{i} * 2352, expected.data(), 2352), 0) << "sector " << i;
    }
  }
}

TEST(ReadAudio, RequestLargerThanItsBufferIsNotSent) {
  Rig rig(Profile::Win98AspiOnly, "mmc");
  std::vector<std::uint8_t> buf(2352);
  EXPECT_EQ(rig.engine->ReadAudio({.startLba = 0, .sectorCount = 2, .buffer = buf.data(), .bufferSize = 2352}),
            CdInvalidRequest);
  EXPECT_TRUE(rig.rec->cdbs.empty());
  EXPECT_EQ(rig.engine->ReadMethod(), ReadMethodUnprobed);
}

}  // namespace
}  // namespace deck::test
