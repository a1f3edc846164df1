// ReadDiscInfo: where the tracks, the addresses and the CD-TEXT come from on each family.

#include <gtest/gtest.h>

#include <algorithm>

#include "Rig.h"
#include "cdrom/CdClassDevice.h"
#include "discinfo/DiscDatabase.h"
#include "platform/ForwardingSystem.h"

namespace deck::test {
namespace {

emu::DiscImage TitledDisc() {
  emu::DiscImage d = SmallDisc();
  d.cdText.push_back(TitlePack());
  return d;
}

TEST(ReadDiscInfo, MergesTextAndAddressesPerFamily) {
  struct Case {
    const char* label;
    Profile profile;
    int hasCdText;
    std::int32_t firstStart;
  };
  for (Case c : {Case{"class driver + pass-through", Profile::NtClassAndPassThrough, 1, 150},
                 Case{"ASPI + vendor library", Profile::Win98AspiAndVendor, 1, 0},
                 Case{"ASPI alone", Profile::Win98AspiOnly, 1, 0},
                 Case{"vendor library alone", Profile::Win98VendorOnly, 0, 0}}) {
    SCOPED_TRACE(c.label);
    Rig rig(c.profile, "mmc", TitledDisc());
    DiscInfo d;
    ASSERT_EQ(rig.engine->ReadDiscInfo(d, 0), CdSuccess);
    EXPECT_EQ(d.valid, 1);
    EXPECT_EQ(d.trackCount, 4);
    ASSERT_EQ(d.tracks.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(d.tracks[i].number, i + 1);
      EXPECT_EQ(d.tracks[i].kind, 1);
    }
    EXPECT_EQ(d.tracks[0].start, c.firstStart);
    // Always the SCSI layout: ADR high, control low, whatever the library delivers.
    EXPECT_EQ(d.tracks[0].controlAdr, 0x10);
    EXPECT_EQ(d.tracks[3].controlAdr, 0x14);
    EXPECT_EQ(d.hasCdText, c.hasCdText);
    if (c.hasCdText) {
      EXPECT_EQ(d.albumCdText.title, "ALBUM");
      EXPECT_EQ(d.tracks[0].cdText.title, "ONE");
      EXPECT_EQ(d.cdTextBlocks, 1);
    }
    // The data track is listed but never played.
    EXPECT_EQ(d.normalOrder, (PlayList{0, 1, 2}));
    PlayList shuffled = d.randomOrder;
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, d.normalOrder);
  }
}

// The class driver's TOC gives the addresses, but only where its track numbers agree with
// the drive's own TOC: a track it numbers differently keeps what the drive said.
TEST(ReadDiscInfo, ATransportTocTrackOfAnotherNumberLeavesThatTrackAlone) {
  struct Renumbering : ForwardingDevices {
    using ForwardingDevices::ForwardingDevices;
    SysResult IoControl(Handle h, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                        std::uint32_t outSize) override {
      SysResult r = InnerDevices().IoControl(h, code, in, inSize, out, outSize);
      if (r && code == ioctl::kCdromReadToc) static_cast<std::uint8_t*>(out)[4 + 8 + 2] = 7;  // track 2 says 7
      return r;
    }
  };
  Rig rig(Profile::NtClassAndPassThrough);
  Renumbering devices(*rig.sys);
  CdEngine engine({devices, *rig.sys}, *rig.titles);
  engine.SelectDrive(rig.device);
  engine.IsUnitReady();
  DiscInfo d;
  ASSERT_EQ(engine.ReadDiscInfo(d, 0), CdSuccess);
  ASSERT_EQ(d.tracks.size(), 4u);
  EXPECT_EQ(d.tracks[0].start, 150);  // the class driver's frame numbers
  EXPECT_EQ(d.tracks[1].number, 2);
  EXPECT_EQ(d.tracks[1].start, 3000);  // the drive's LBA
  EXPECT_EQ(d.tracks[2].start, 7500 + 150);
}

TEST(ReadDiscInfo, NoDiscGivesNotReadyAndAnEmptyDescription) {
  for (Profile p : {Profile::NtClassAndPassThrough, Profile::Win98AspiOnly}) {
    SCOPED_TRACE(static_cast<int>(p));
    Rig rig(p);
    rig.drive.RemoveDisc();
    rig.drive.CloseTray();
    DiscInfo d;
    d.tracks.push_back({});
    CdResult r = rig.engine->ReadDiscInfo(d, 0);
    EXPECT_EQ(r, CdNotReady);
    EXPECT_TRUE(d.tracks.empty());
    EXPECT_TRUE(d.normalOrder.empty());
    EXPECT_EQ(d.valid, 0);
  }
}

// A drive that refuses the CD-TEXT format still gives its table of contents.
TEST(ReadDiscInfo, DriveWithoutCdTextStillGivesTheTracks) {
  Rig rig(Profile::Win98AspiOnly, "vendor-cdda", TitledDisc());
  DiscInfo d;
  ASSERT_EQ(rig.engine->ReadDiscInfo(d, 0), CdSuccess);
  EXPECT_EQ(d.tracks.size(), 4u);
  EXPECT_EQ(d.hasCdText, 0);
}

TEST(ReadDiscInfo, TitlesRoundTripThroughTheDatabase) {
  Rig rig(Profile::NtClassAndPassThrough);
  DiscInfo d;
  ASSERT_EQ(rig.engine->ReadDiscInfo(d, 0), CdSuccess);
  d.albumTitle = "My album";
  d.tracks[1].title = "Second";
  d.programOrder = {2, 0};
  EXPECT_TRUE(rig.engine->SaveTitles(d).ok());

  DiscInfo again;
  ASSERT_EQ(rig.engine->ReadDiscInfo(again, 1), CdSuccess);
  EXPECT_EQ(again.albumTitle, "My album");
  EXPECT_EQ(again.tracks[1].title, "Second");
  EXPECT_EQ(again.programOrder, (PlayList{2, 0}));

  DiscInfo noLookup;
  ASSERT_EQ(rig.engine->ReadDiscInfo(noLookup, 0), CdSuccess);
  EXPECT_TRUE(noLookup.albumTitle.empty());
}

// A store handed to the engine takes every load and save; the database file is never made.
TEST(ReadDiscInfo, TitlesGoThroughTheStoreTheEngineIsGiven) {
  struct MemoryStore final : TitleStore {
    std::vector<std::int32_t> loadedTrackCounts;
    bool accept = false;
    void Load(DiscInfo& info) override {
      loadedTrackCounts.push_back(info.trackCount);
      info.albumTitle = "from the store";
    }
    TitleSaveOutcome Save(const DiscInfo&) override {
      return accept ? TitleSaveOutcome{} : TitleSaveOutcome{.fault = TitleSaveFault::Refused};
    }
  } store;
  Rig rig(Profile::NtClassAndPassThrough);
  CdEngine engine(rig.front(), store);
  engine.SelectDrive(rig.device);
  engine.IsUnitReady();

  DiscInfo d;
  ASSERT_EQ(engine.ReadDiscInfo(d, 1), CdSuccess);
  // Loaded once the tracks are known, so the store can find the disc by its key.
  EXPECT_EQ(store.loadedTrackCounts, (std::vector<std::int32_t>{4}));
  EXPECT_EQ(d.albumTitle, "from the store");
  EXPECT_EQ(engine.SaveTitles(d).fault, TitleSaveFault::Refused);
  store.accept = true;
  EXPECT_TRUE(engine.SaveTitles(d).ok());
  EXPECT_FALSE(rig.sys->Exists(DiscDatabasePathFor(rig.sys->Names(), rig.sys->ModulePath())));
}

// The C runtime's generator seeded with the tick count: seed 1 draws 41, 18467, 6334,
// 26500, 19169, 15724, 11478, 29358, 26962, 24464 (its published first values), and each
// draw modulo the tracks left picks the next one.
TEST(Shuffle, TheOrderIsTheRuntimeGeneratorsForTheTickCount) {
  Rig rig(Profile::NoTransport);
  DiscInfo d;
  for (int i = 0; i < 10; ++i) d.normalOrder.push_back(i);
  rig.clock.Set(1);
  rig.engine->Shuffle(d);
  EXPECT_EQ(d.randomOrder, (PlayList{1, 9, 7, 6, 8, 5, 3, 0, 2, 4}));
}

TEST(Shuffle, SameMillisecondSameOrderAndAlwaysAPermutation) {
  Rig rig(Profile::NoTransport);
  DiscInfo d;
  for (int i = 0; i < 20; ++i) d.normalOrder.push_back(i);
  rig.clock.Set(123456);
  rig.engine->Shuffle(d);
  PlayList first = d.randomOrder;
  rig.engine->Shuffle(d);
  EXPECT_EQ(d.randomOrder, first);
  PlayList sorted = first;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, d.normalOrder);
  rig.clock.Advance(1);
  rig.engine->Shuffle(d);
  EXPECT_NE(d.randomOrder, first);
}

}  // namespace
}  // namespace deck::test
