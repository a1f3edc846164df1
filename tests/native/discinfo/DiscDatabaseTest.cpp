#include "discinfo/DiscDatabase.h"

#include <gtest/gtest.h>

#include <functional>

#include "testmachine/EmulatedSystem.h"
#include "native/discinfo/DatabaseScenarios.h"

namespace deck {
namespace {

using test::Bytes;
using test::Concat;
using test::Header;
using test::MakeDisc;
using test::Titled;
using test::TitlesOf;

class DiscDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override { sys.MakeDirectory(dir); }
  void TearDown() override { EXPECT_EQ(sys.OpenHandleCount(), 0u) << "a handle leaked"; }

  emu::ManualClock clock;
  emu::EmulatedSystem sys{clock};
  const std::string dir = "C:\\data";
  const std::string path = dir + "\\titles.DCK";
};

TEST_F(DiscDatabaseTest, FirstLoadCreatesTheHeader) { test::FirstLoadCreatesTheHeader(sys, dir); }
TEST_F(DiscDatabaseTest, TitlesRoundTrip) { test::TitlesRoundTrip(sys, dir); }
TEST_F(DiscDatabaseTest, UpdatedDiscMovesToTheEnd) { test::UpdatedDiscMovesToTheEnd(sys, dir); }
TEST_F(DiscDatabaseTest, InterruptedSaveKeepsTheOldFile) { test::InterruptedSaveKeepsTheOldFile(sys, dir); }
TEST_F(DiscDatabaseTest, SecondOpenerIsRefused) { test::SecondOpenerIsRefused(sys, dir); }
TEST_F(DiscDatabaseTest, ReadOnlyFileShowsItsTitles) {
  test::ReadOnlyFileShowsItsTitles(sys, dir, [&](const std::string& p, bool on) { sys.SetReadOnly(p, on); });
}

TEST_F(DiscDatabaseTest, DefaultFileIsNamedAfterTheProgram) {
  sys.MakeDirectory("C:\\\x83\x76\x83\x8C\x81\x5B\x83\x84.v2");  // "プレーヤ.v2"
  sys.SetModulePath("C:\\\x83\x76\x83\x8C\x81\x5B\x83\x84.v2\\deckplay.exe");
  {
    DiscDatabase db(sys, DiscDatabasePathFor(sys.Names(), sys.ModulePath()));
    DiscInfo d = MakeDisc(900, {0});
    db.Load(d);
  }
  EXPECT_EQ(sys.FileBytes("C:\\\x83\x76\x83\x8C\x81\x5B\x83\x84.v2\\deckplay.DCK"), Header());
}

TEST_F(DiscDatabaseTest, KeyTellsApartDiscsThatDifferOnlyInEndOrTrackCount) {
  const DiscInfo a = Titled(MakeDisc(9000, {0, 3000}), "a");
  const DiscInfo laterEnd = Titled(MakeDisc(9001, {0, 3000}), "later end");
  const DiscInfo moreTracks = Titled(MakeDisc(9000, {0, 3000, 6000}), "more tracks");
  DiscInfo count = Titled(MakeDisc(9000, {0, 3000}), "count only");
  count.trackCount = 3;  // the count member is part of the key as held
  const DiscInfo& countOnly = count;
  for (const DiscInfo* d : {&a, &laterEnd, &moreTracks, &countOnly}) {
    DiscDatabase db(sys, path);
    EXPECT_EQ(db.Save(*d), 1);
  }
  for (const DiscInfo* d : {&a, &laterEnd, &moreTracks, &countOnly})
    EXPECT_EQ(test::LoadTitles(sys, path, *d), TitlesOf(*d)) << d->albumTitle;
  bool damaged = true;
  EXPECT_EQ(ListDiscRecords(*sys.FileBytes(path), damaged).size(), 4u);
  EXPECT_FALSE(damaged);
}

// Only a foreign writer leaves two records of one disc; a save then replaces both, or
// Load would go on finding the older one.
TEST_F(DiscDatabaseTest, SaveReplacesEveryRecordOfTheDisc) {
  const DiscInfo a = MakeDisc(9000, {0, 3000});
  const DiscInfo b = Titled(MakeDisc(12000, {0}), "b");
  const DiscInfo c = Titled(MakeDisc(15000, {0}), "c");
  sys.PutFile(path, Concat({Header(), BuildDiscRecord(Titled(a, "old 1")), BuildDiscRecord(b),
                            BuildDiscRecord(Titled(a, "old 2")), BuildDiscRecord(c)}));
  const DiscInfo aNew = Titled(a, "new");
  EXPECT_EQ(DiscDatabase(sys, path).Save(aNew), 1);
  EXPECT_EQ(sys.FileBytes(path), Concat({Header(), BuildDiscRecord(b), BuildDiscRecord(c), BuildDiscRecord(aNew)}));
  EXPECT_EQ(test::LoadTitles(sys, path, a), TitlesOf(aNew));
}

Bytes Le32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

// Files the database must neither write to nor read outside of. `findsA` says whether
// Load still finds disc A's record, which lies before the damage where there is one.
TEST_F(DiscDatabaseTest, ForeignAndDamagedFilesAreLeftAlone) {
  const DiscInfo a = Titled(MakeDisc(9000, {0, 3000}), "a");
  const Bytes recA = BuildDiscRecord(a);
  Bytes foreign = Header();
  foreign[43] = 'x';
  Bytes lowerCase = Header();
  lowerCase[0] = 'c';
  Bytes shortHeader = Header();
  shortHeader.pop_back();
  Bytes nulInside = Header();
  nulInside[20] = 0;
  Bytes sizeZero = recA;
  sizeZero[0] = 0;
  Bytes kTooBig = recA;
  kTooBig[4] = 0xFF;  // k = 255 cannot fit a record of this size
  Bytes keyPastRecord = Concat({Le32(16), Le32(4), Le32(9000)});  // a's key length, values cut off

  // Where the damage begins when it lies behind a's record.
  const std::uint32_t afterA = kDiscDatabaseHeaderSize + static_cast<std::uint32_t>(recA.size());
  constexpr auto kForeign = TitleSaveFault::NotADatabase;
  constexpr auto kDamaged = TitleSaveFault::Damaged;
  struct Case {
    const char* name;
    Bytes file;
    bool findsA;
    TitleSaveFault fault;
    std::uint32_t damagedAt = 0;
  } cases[] = {
      {"last trailing space differs", Concat({foreign, recA}), false, kForeign},
      {"first letter differs", Concat({lowerCase, recA}), false, kForeign},
      {"zero byte inside the header", Concat({nulInside, recA}), false, kForeign},
      {"shorter than the header", shortHeader, false, kForeign},
      {"size below 12", Concat({Header(), Le32(11), Le32(0), Le32(0)}), false, kDamaged, kDiscDatabaseHeaderSize},
      {"size zero after a good record", Concat({Header(), recA, sizeZero}), true, kDamaged, afterA},
      {"size past the end", Concat({Header(), recA, Bytes(recA.begin(), recA.end() - 1)}), true, kDamaged, afterA},
      {"key count past the record", Concat({Header(), recA, kTooBig}), true, kDamaged, afterA},
      {"key values past the record", Concat({Header(), keyPastRecord, recA}), false, kDamaged, kDiscDatabaseHeaderSize},
      {"trailing bytes too short for a record", Concat({Header(), recA, Bytes(11, 0x20)}), true, kDamaged, afterA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sys.PutFile(path, c.file);
    EXPECT_EQ(test::LoadTitles(sys, path, a), TitlesOf(c.findsA ? a : MakeDisc(9000, {0, 3000})));
    {
      DiscDatabase db(sys, path);
      EXPECT_EQ(db.Save(Titled(a, "new")), 0);
      EXPECT_EQ(db.SaveOutcome().fault, c.fault);
      EXPECT_EQ(db.SaveOutcome().offset, c.damagedAt);
      EXPECT_EQ(db.SaveOutcome().path, path);
    }
    EXPECT_EQ(sys.FileBytes(path), c.file);
    EXPECT_EQ(DamagedRecordAt(c.file), c.fault == kDamaged ? std::optional<std::uint32_t>(c.damagedAt) : std::nullopt);
  }
}

// A matching record whose texts or program run past it is not read; saving replaces it.
TEST_F(DiscDatabaseTest, MatchingRecordWithBadLengthsReadsAsNoRecord) {
  const DiscInfo a = Titled(MakeDisc(9000, {0, 3000}), "a");
  const Bytes good = BuildDiscRecord(a);
  const std::size_t pAt = 8 + 4 * 4, dAt = pAt + 4 + 4 * a.programOrder.size(), text1At = dAt + 4;
  auto with = [&](std::size_t at, std::uint32_t v) {
    Bytes r = good;
    const Bytes le = Le32(v);
    std::copy(le.begin(), le.end(), r.begin() + at);
    return r;
  };
  struct Case {
    const char* name;
    Bytes record;
  } cases[] = {
      {"program count past the record", with(pAt, 0x40000000)},
      {"text area past the record", with(dAt, static_cast<std::uint32_t>(good.size()))},
      {"text area below its own length field", with(dAt, 3)},
      {"text past the text area", with(text1At, 0xFFFFFFF0u)},
      {"text area too small for the texts", with(dAt, 4 + 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sys.PutFile(path, Concat({Header(), c.record}));
    EXPECT_EQ(test::LoadTitles(sys, path, a), TitlesOf(MakeDisc(9000, {0, 3000})));
    const DiscInfo fixed = Titled(a, "fixed");
    {
      DiscDatabase db(sys, path);
      EXPECT_EQ(db.Save(fixed), 1);
    }
    EXPECT_EQ(sys.FileBytes(path), Concat({Header(), BuildDiscRecord(fixed)}));
  }
}

// Why a save was refused, for each obstacle the file system puts in its way; the file
// is never changed and no journal is left.
TEST_F(DiscDatabaseTest, RefusedSavesSayWhy) {
  const DiscInfo a = Titled(MakeDisc(9000, {0, 3000}), "a");
  const Bytes stored = Concat({Header(), BuildDiscRecord(a)});
  struct Case {
    const char* name;
    std::function<void()> arrange;
    TitleSaveFault fault;
    std::uint32_t error;
    bool findsA;  // Load still shows the stored titles
  } cases[] = {
      {"read-only file", [&] { sys.SetReadOnly(path, true); }, TitleSaveFault::Refused, win::kErrorAccessDenied, true},
      {"full disk", [&] { sys.SetFreeSpace('C', 0); }, TitleSaveFault::DiskFull, win::kErrorDiskFull, true},
      {"write protected medium",
       [&] { sys.ArmFileFaults({.failWriteNumber = 1, .writeError = win::kErrorWriteProtect}); },
       TitleSaveFault::Refused, win::kErrorWriteProtect, true},
      {"failing device", [&] { sys.ArmFileFaults({.failFlush = true}); }, TitleSaveFault::System, win::kErrorIoDevice,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sys.SetReadOnly(path, false);
    sys.PutFile(path, stored);
    c.arrange();
    EXPECT_EQ(test::LoadTitles(sys, path, a), TitlesOf(c.findsA ? a : MakeDisc(9000, {0, 3000})));
    {
      DiscDatabase db(sys, path);
      EXPECT_EQ(db.Save(Titled(a, "new")), 0);
      EXPECT_EQ(db.SaveOutcome().fault, c.fault);
      EXPECT_EQ(db.SaveOutcome().error, c.error);
      EXPECT_EQ(db.SaveOutcome().path, path);
    }
    sys.ClearFileFaults();
    sys.SetFreeSpace('C', 1ull << 30);
    EXPECT_EQ(sys.FileBytes(path), stored);
    EXPECT_FALSE(sys.Exists(DiscDatabase(sys, path).JournalPath()));
  }
}

// Opened for reading only, a database is never written: not even the header of an empty one.
TEST_F(DiscDatabaseTest, ReadOnlyFileIsReadButNeverWritten) {
  const DiscInfo a = Titled(MakeDisc(9000, {0, 3000}), "a");
  sys.PutFile(path, Concat({Header(), BuildDiscRecord(a)}));
  sys.SetReadOnly(path, true);
  {
    DiscDatabase db(sys, path);
    EXPECT_TRUE(db.IsOpen());
    EXPECT_TRUE(db.IsReadOnly());
  }
  sys.SetReadOnly(path, false);
  sys.PutFile(path, Bytes{});
  sys.SetReadOnly(path, true);
  EXPECT_EQ(test::LoadTitles(sys, path, a), TitlesOf(MakeDisc(9000, {0, 3000})));
  DiscDatabase db(sys, path);
  EXPECT_EQ(db.Save(a), 0);
  EXPECT_EQ(db.SaveOutcome().fault, TitleSaveFault::Refused);
  EXPECT_EQ(sys.FileBytes(path), Bytes{});
}

// Held by another program: neither read nor written, and the save says so.
TEST_F(DiscDatabaseTest, FileHeldElsewhereIsInUse) {
  const DiscInfo a = Titled(MakeDisc(9000, {0, 3000}), "a");
  sys.PutFile(path, Concat({Header(), BuildDiscRecord(a)}));
  const OpenResult other = sys.OpenFile(path, win::kGenericRead, 0, win::kOpenExisting, 0);
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(test::LoadTitles(sys, path, a), TitlesOf(MakeDisc(9000, {0, 3000})));
  {
    DiscDatabase db(sys, path);
    EXPECT_EQ(db.Save(a), 0);
    EXPECT_EQ(db.SaveOutcome().fault, TitleSaveFault::InUse);
    EXPECT_EQ(db.SaveOutcome().error, win::kErrorSharingViolation);
  }
  sys.Close(other.handle);
  const std::string nowhere = "C:\\gone\\titles.DCK";
  DiscDatabase missing(sys, nowhere);
  EXPECT_EQ(missing.Save(a), 0);
  EXPECT_EQ(missing.SaveOutcome().fault, TitleSaveFault::System);
  EXPECT_EQ(missing.SaveOutcome().error, win::kErrorPathNotFound);
}

TEST_F(DiscDatabaseTest, DiskFullWhileGrowingKeepsTheOldFile) {
  const DiscInfo a = Titled(MakeDisc(9000, {0, 3000}), "a");
  const DiscInfo b = Titled(MakeDisc(12000, {0}), "b");
  const Bytes before = Concat({Header(), BuildDiscRecord(a), BuildDiscRecord(b)});
  sys.PutFile(path, before);
  const DiscInfo aLonger = Titled(a, std::string(20000, 'x'));
  // Room for the journal (the old bytes from a's record on) but not for the longer file.
  sys.SetFreeSpace('C', 4 * 4096);
  {
    DiscDatabase db(sys, path);
    EXPECT_EQ(db.Save(aLonger), 0);
    EXPECT_EQ(db.SaveOutcome().fault, TitleSaveFault::DiskFull);
  }
  EXPECT_EQ(sys.FileBytes(path), before);
  EXPECT_FALSE(sys.Exists(DiscDatabase(sys, path).JournalPath()));
  EXPECT_EQ(test::LoadTitles(sys, path, a), TitlesOf(a));
}

TEST_F(DiscDatabaseTest, LeftoverJournalIsHonouredOnlyWhenComplete) {
  const DiscInfo a = Titled(MakeDisc(9000, {0, 3000}), "a");
  const DiscInfo b = Titled(MakeDisc(12000, {0}), "b");
  const Bytes before = Concat({Header(), BuildDiscRecord(a), BuildDiscRecord(b)});
  const std::string journal = DiscDatabase(sys, path).JournalPath();

  // Capture the journal of a save by crashing it at the first call after which the
  // file differs: the journal is whole and the file half rewritten.
  Bytes written;
  for (int n = 1; written.empty(); ++n) {
    ASSERT_LT(n, 100);
    sys.PutFile(path, before);
    sys.RemoveFile(journal);
    test::FaultySystem probe(sys);
    probe.failAt = n;
    probe.crash = true;
    DiscDatabase(probe, path).Save(Titled(a, "new"));
    if (sys.FileBytes(path) != before) written = sys.FileBytes(journal).value_or(Bytes{});
  }
  ASSERT_FALSE(written.empty());
  const Bytes halfWritten = *sys.FileBytes(path);

  // Read-only, the file shows as the journal would roll it back, and both stay as they are.
  sys.SetReadOnly(path, true);
  EXPECT_EQ(test::LoadTitles(sys, path, a), TitlesOf(a));
  EXPECT_EQ(sys.FileBytes(path), halfWritten);
  EXPECT_EQ(sys.FileBytes(journal), written);
  sys.SetReadOnly(path, false);

  // Complete: the old bytes come back, the journal goes.
  EXPECT_EQ(test::LoadTitles(sys, path, a), TitlesOf(a));
  EXPECT_EQ(sys.FileBytes(path), before);
  EXPECT_FALSE(sys.Exists(journal));

  // Cut short or corrupted: a save never touches the file before its journal is whole,
  // so such a journal is dropped and the file is taken as it is.
  Bytes flipped = written;
  flipped[20] ^= 1;
  for (const Bytes& bad : {Bytes(written.begin(), written.end() - 1), flipped, Bytes{}}) {
    sys.PutFile(path, halfWritten);
    sys.PutFile(journal, bad);
    DiscInfo probe = a;
    DiscDatabase(sys, path).Load(probe);
    EXPECT_EQ(sys.FileBytes(path), halfWritten);
    EXPECT_FALSE(sys.Exists(journal));
  }
}

}  // namespace
}  // namespace deck
