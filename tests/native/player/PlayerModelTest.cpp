/*
 * Checks what the player model decides without a drive that answers: building its device list,
 * naming drives, filling the display lines, switching modes, picking tracks and building menus.
 * Both fixtures inherit a complete driveless player, and the tests write the drive list, the disc
 * and the current track straight into the model instead of loading them. Results are read from the
 * model's fields, from the settings and from the recording view. That view keeps its call log for
 * the whole test, so a test that compares the log clears it first to see only the calls of the
 * step at hand.
 */
#include "player/PlayerModel.h"

#include <gtest/gtest.h>

#include "native/player/DrivelessPlayer.h"
#include "native/player/RegistrySystem.h"
#include "native/player/RecordingView.h"
#include "player/CommandIds.h"

namespace deck {
namespace {

using test::RecordingView;
using test::RegistrySystem;

// Builds a scan result by hand. Letters are zero-based, so 3 is D: and 7 is H:. An entry without
// letters starts out as scan-only, and a test that wants neither a letter nor a scan-only device
// must clear that flag itself.
DeviceEntry Entry(std::uint8_t adapter, std::uint8_t target, std::uint8_t lun, std::vector<std::uint8_t> letters) {
  DeviceEntry e;
  e.scanOnly = letters.empty() ? 1 : 0;
  e.address[0] = adapter;
  e.address[1] = target;
  e.address[2] = lun;
  e.address[3] = 0x05;  // INQUIRY: CD-ROM
  e.address[11] = 'T';  // first vendor byte
  for (std::uint8_t l : letters) e.letters.push_back(LetterEntry{.letter = l});
  return e;
}

// Four entries give four devices, but not one each: twoLetters gives two, scanOnly one, noLetter
// none and letterOnly one. The second letter of an entry takes the next LUN, so D: gets LUN 0 and
// E: LUN 1.
TEST(DriveList, OneDevicePerLetterAndOneForEachScanOnlyEntry) {
  DeviceEntry twoLetters = Entry(1, 3, 0, {3, 4});  // D: and E: on LUNs 0 and 1
  twoLetters.scsiReachable = 1;
  twoLetters.deviceKind = KindCdRom;
  twoLetters.deviceNumber = 2;
  DeviceEntry scanOnly = Entry(2, 5, 1, {});
  scanOnly.scsiReachable = 1;
  scanOnly.versionFlags = 2;  // SCSI-1
  DeviceEntry noLetter = Entry(0, 0, 0, {});
  // Entry() set this flag because the letter list is empty. With the flag cleared, neither rule
  // for making a device applies, and the entry must drop out without leaving a gap in the list.
  noLetter.scanOnly = 0;  // a system device that got no letter: no drive
  DeviceEntry letterOnly = Entry(0, 0, 0, {7});  // H: reached only through its letter

  const std::vector<DeviceEntry> entries{twoLetters, scanOnly, noLetter, letterOnly};
  struct Row {
    std::uint8_t letter;
    std::uint32_t transports;
    std::uint8_t a0, a1, a2;
    std::uint32_t scsi1;
  };
  struct Case {
    const char* label;
    SystemFamily family;
    std::vector<Row> rows;
  };
  // The family decides what the first two address bytes mean. For D: they are device kind and
  // number 2 on NT, but adapter 1 and target 3 on 95/98. Transports is 7 for the entries with
  // scsiReachable set and 2 for H:, which lacks it. A device without a letter carries 255.
  const Case cases[] = {
      {"NT: device kind and number",
       SystemFamily::Nt,
       {{3, 7, KindCdRom, 2, 0, 0}, {4, 7, KindCdRom, 2, 1, 0}, {255, 7, 0, 0, 1, 1}, {7, 2, 0, 0, 0, 0}}},
      {"95/98: host adapter and target",
       SystemFamily::Win9x,
       {{3, 7, 1, 3, 0, 0}, {4, 7, 1, 3, 1, 0}, {255, 7, 2, 5, 1, 1}, {7, 2, 0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    std::vector<CdDevice> list = MakeCdDevices(entries, c.family);
    // Has to be an ASSERT, since the loop below uses the list's index on the rows as well.
    ASSERT_EQ(list.size(), c.rows.size()) << c.label;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const Row& r = c.rows[i];
      SCOPED_TRACE(std::string(c.label) + ", drive " + std::to_string(i));
      EXPECT_EQ(list[i].driveLetter, r.letter);
      EXPECT_EQ(list[i].transports, r.transports);
      EXPECT_EQ(list[i].address[0], r.a0);
      EXPECT_EQ(list[i].address[1], r.a1);
      EXPECT_EQ(list[i].address[2], r.a2);
      EXPECT_EQ(list[i].scsi1, r.scsi1);
      EXPECT_EQ(list[i].address[3], 0x05);  // INQUIRY carried along
      EXPECT_EQ(list[i].name, "");
    }
  }
}

// The player is a base class, so each test reads its members directly and starts from a newly
// built model, registry and view.
class Model : public ::testing::Test, protected test::DrivelessPlayer {
 protected:

  // Only fills the list. No drive is chosen, so currentDrive stays at -1 until the test sets it or
  // calls ChooseDrive.
  void Drives(std::vector<std::uint8_t> letters) {
    for (std::uint8_t l : letters) {
      CdDevice d;
      d.driveLetter = l;
      m.driveList.push_back(d);
    }
  }
  // Start and length are in sectors. The tests lay tracks end to end, as with 150 + 1000 = 1150
  // for the second one. Control 0 makes an audio track.
  static TrackInfo Track(int number, std::int32_t start, std::int32_t length, std::uint8_t control = 0) {
    TrackInfo t;
    t.kind = 1;
    t.number = number;
    t.start = start;
    t.length = length;
    t.controlAdr = control;
    return t;
  }
};

TEST_F(Model, StartValues) {
  EXPECT_EQ(m.currentDrive, -1);
  EXPECT_EQ(m.playListPosition, -1);
  EXPECT_EQ(m.pendingOffset, -1);
  EXPECT_EQ(m.refreshPending, 1);
  // Neither a two-digit minute nor a second can be 100, so the first real time differs from both
  // values.
  EXPECT_EQ(m.lastShownMinutes, 100);
  EXPECT_EQ(m.lastShownSeconds, 100);
  // Packs three modes into one number, one decimal digit each: 111 means that all three start at
  // 1. The intro mode counts from 0 and is checked apart.
  EXPECT_EQ(m.playOrder * 100 + m.displayMode * 10 + m.repeatMode, 111);
  EXPECT_EQ(m.introMode, 0);
}

// Indices 0 to 25 become the letters A to Z, so 3 gives D and 25 gives Z. Anything above, be it 26
// or 255, gives the position in the list counted from 1: the drive at index 1 is "2".
TEST_F(Model, DriveIsNamedByLetterOrByPosition) {
  struct Case {
    const char* label;
    std::vector<std::uint8_t> letters;
    int choose;
    std::string label1, line1;
  };
  const Case cases[] = {
      {"letter D", {3}, 0, "D", "DRIVE D\x81\x46"},
      {"letter Z", {2, 25}, 1, "Z", "DRIVE Z\x81\x46"},
      {"second drive without letter", {3, 255}, 1, "2", "DRIVE No.2"},
      {"letter index 26 is no letter", {26}, 0, "1", "DRIVE No.1"},
  };
  for (const Case& c : cases) {
    // A new view and model for each case, as ChooseDrive ignores the drive that is already current
    // and the list must hold this case's letters only. System, settings and engine are shared with
    // the fixture.
    RecordingView v;
    PlayerModel pm{sys, settings, engine, v};
    for (std::uint8_t l : c.letters) {
      CdDevice d;
      d.driveLetter = l;
      pm.driveList.push_back(d);
    }
    pm.ChooseDrive(c.choose);
    EXPECT_EQ(pm.currentDrive, c.choose) << c.label;
    EXPECT_EQ(v.driveLabel, c.label1) << c.label;
    EXPECT_EQ(v.lines[1], c.line1) << c.label;  // no disc, so no album title
    EXPECT_EQ(pm.lastState, 0) << c.label;
    EXPECT_EQ(pm.refreshPending, 1) << c.label;
  }
}

// With two drives in the list, 1 is the current one, -1 lies below the range and 2 is the first
// index past it.
TEST_F(Model, ChoosingTheSameOrAMissingDriveDoesNothing) {
  Drives({3, 4});
  m.ChooseDrive(1);
  // Choosing a drive sets this to 1. Clearing it here lets the last check show that the ignored
  // calls did not ask for a refresh.
  m.refreshPending = 0;
  view.calls.clear();
  for (int index : {1, -1, 2}) m.ChooseDrive(index);
  EXPECT_TRUE(view.calls.empty());
  EXPECT_EQ(m.currentDrive, 1);
  EXPECT_EQ(m.refreshPending, 0);
}

TEST_F(Model, AlbumLinesFallBackFromTitleToCdTextToDriveName) {
  Drives({3});
  // Set directly rather than through ChooseDrive, which would also load the disc and draw the
  // lines. Here only the drive's name is needed for the last fallback.
  m.currentDrive = 0;
  struct Case {
    const char* label;
    std::string title, cdTitle, artist, cdPerformer;
    std::string line1, line3;
  };
  const Case cases[] = {
      {"database title wins", "Album", "CD album", "Artist", "CD artist", "Album", "Artist"},
      {"CD-TEXT shows through", "", "CD album", "", "CD artist", "CD album", "CD artist"},
      {"no titles at all", "", "", "", "", "DRIVE D\x81\x46", ""},
  };
  for (const Case& c : cases) {
    m.disc.albumTitle = c.title;
    m.disc.albumCdText.title = c.cdTitle;
    m.disc.albumArtist = c.artist;
    m.disc.albumCdText.performer = c.cdPerformer;
    view.lines[2] = "stale";
    m.RefreshAlbumLines();
    EXPECT_EQ(view.lines[1], c.line1) << c.label;
    EXPECT_EQ(view.lines[2], "") << c.label;
    EXPECT_EQ(view.lines[3], c.line3) << c.label;
    for (int line : {1, 2, 3}) EXPECT_EQ(view.lineColours[line], kWhite) << c.label;
  }
}

TEST_F(Model, LinesShowAWesternBlockInItsOwnCharacters) {
  m.disc.albumCdText = {.title = "Caf\xE9 del Mar", .performer = "Jos\xE9 Padilla", .characterCode = kCdTextIso8859_1};
  m.currentTrack.cdText = {.title = "Sue\xF1o", .characterCode = kCdTextIso8859_1};
  m.currentTrack.artist = "\x8E\x52\x93\x63";  // the user's own, in code page 932
  m.RefreshAlbumLines();
  EXPECT_EQ(view.shownLines[1], u"Caf\u00E9 del Mar");
  EXPECT_EQ(view.shownLines[3], u"Jos\u00E9 Padilla");
  m.RefreshTrackLines();
  EXPECT_EQ(view.shownLines[2], u"Sue\u00F1o");
  EXPECT_EQ(view.shownLines[3], u"\u5C71\u7530");
}

TEST_F(Model, TrackLinesKeepTheArtistLineColour) {
  m.currentTrack.cdText.title = "CD title";
  m.currentTrack.artist = "Artist";
  view.lineColours[3] = kYellow;
  m.RefreshTrackLines();
  EXPECT_EQ(view.lines[2], "CD title");
  EXPECT_EQ(view.lineColours[2], kWhite);
  EXPECT_EQ(view.lines[3], "Artist");
  EXPECT_EQ(view.lineColours[3], kYellow);
}

// Each setter works in a fixed order: uncheck the old command, change the indicator, check the new
// one. The old command comes from the mode still stored in the model, so the new value may be
// stored only after the uncheck. Commands run in step with the values: display mode 1 is 32776, so
// mode 3 would be 32778.
TEST_F(Model, ModeSettersMoveTheCheckMarkAndStoreTheMode) {
  m.CheckModeCommands();
  EXPECT_EQ(view.calls, (std::vector<std::string>{"check 32785", "check 32776", "check 32780", "check 32783"}));
  view.calls.clear();
  m.SetDisplayMode(3);
  m.SetRepeatMode(2);
  m.SetIntroMode(1);
  m.SetPlayOrder(2);
  EXPECT_EQ(view.calls, (std::vector<std::string>{
                            "uncheck 32776", "indicator BmpDmRTrack", "check 32777",
                            "uncheck 32780", "indicator BmpRpmTrack", "check 32781",
                            "uncheck 32783", "indicator BmpIntroOn", "check 32784",
                            "uncheck 32785", "indicator BmpPmRandom", "check 32786",
                        }));
  // One hex digit for each mode: the 1 is the intro mode, the 3 the display mode, and the two 2s
  // are play order and repeat.
  EXPECT_EQ(settings.values().modeData, 0x1232u);
  EXPECT_EQ(m.displayMode * 1000 + m.repeatMode * 100 + m.introMode * 10 + m.playOrder, 3212);
}

// The command numbers give the valid ranges: play order and repeat 1 to 3, display mode 1 to 4,
// intro 0 to 1. Each case uses a value just outside or well beyond its range.
TEST_F(Model, ModeValueOutsideItsRangeShowsTheFirstBitmapAndNoCheck) {
  struct Case {
    void (PlayerModel::*setter)(int);
    int value;
    ModeIndicator which;
    const char* bitmap;
  };
  const Case cases[] = {
      {&PlayerModel::SetPlayOrder, 7, ModeIndicator::PlayOrder, "BmpPmNormal"},
      {&PlayerModel::SetDisplayMode, 0, ModeIndicator::DisplayMode, "BmpDmTrack"},
      {&PlayerModel::SetRepeatMode, 9, ModeIndicator::Repeat, "BmpRpmNon"},
      {&PlayerModel::SetIntroMode, 2, ModeIndicator::Intro, "BmpIntroOff"},
  };
  for (const Case& c : cases) {
    view.calls.clear();
    (m.*c.setter)(c.value);
    EXPECT_EQ(view.indicators[c.which], c.bitmap) << c.value;
    ASSERT_EQ(view.calls.size(), 2u) << c.value;  // the old check goes, no new one comes
    // rfind with position 0 matches only at the start of the string, so this tests for the prefix.
    EXPECT_EQ(view.calls[0].rfind("uncheck", 0), 0u) << c.value;
  }
  view.calls.clear();
  m.SetPlayOrder(1);  // from an unknown value: nothing to uncheck
  EXPECT_EQ(view.calls, (std::vector<std::string>{"indicator BmpPmNormal", "check 32785"}));
}

// The values go into the settings, not through the model's setters, so the view changes only when
// ApplyStoredModes reads them back. Each one differs from the start value.
TEST_F(Model, ApplyStoredModesTakesTheSettings) {
  settings.SetPlayOrder(3);
  settings.SetDisplayMode(4);
  settings.SetRepeatMode(3);
  settings.SetIntroMode(1);
  m.ApplyStoredModes();
  EXPECT_EQ(view.indicators[ModeIndicator::PlayOrder], "BmpPmProgram");
  EXPECT_EQ(view.indicators[ModeIndicator::DisplayMode], "BmpDmRTotal");
  EXPECT_EQ(view.indicators[ModeIndicator::Repeat], "BmpRpmAll");
  EXPECT_EQ(view.indicators[ModeIndicator::Intro], "BmpIntroOn");
  EXPECT_TRUE(view.checked[32787] && view.checked[32779] && view.checked[32782] && view.checked[32784]);
}

// SelectCurrentTrack takes a zero-based index and returns 0 for a bad one, leaving the current
// track alone. FindTrackByNumber takes the number on the disc and returns the index, or -1. It
// selects each track as it searches, so even a failed search changes the current track.
TEST_F(Model, SelectAndFindTrack) {
  m.disc.tracks = {Track(1, 150, 1000), Track(2, 1150, 2000), Track(3, 3150, 500)};
  EXPECT_EQ(m.SelectCurrentTrack(1), 2);
  EXPECT_EQ(m.currentTrack.start, 1150);
  EXPECT_EQ(view.barRange, 2000);
  for (int bad : {-1, 3}) {
    EXPECT_EQ(m.SelectCurrentTrack(bad), 0);
    EXPECT_EQ(m.currentTrack.number, 2);
  }
  EXPECT_EQ(m.FindTrackByNumber(1), 0);
  EXPECT_EQ(m.currentTrack.number, 1);
  EXPECT_EQ(m.FindTrackByNumber(9), -1);
  EXPECT_EQ(m.currentTrack.number, 3);  // the walk leaves the last track behind
}

TEST_F(Model, ActivePlayListFollowsThePlayOrder) {
  m.disc.normalOrder = {0, 1, 2};
  m.disc.randomOrder = {2, 0, 1};
  m.disc.programOrder = {1};
  // Addresses are compared, not contents: the caller gets the list inside the disc, not a copy. An
  // order outside 1 to 3, here 0, falls back to the normal list.
  const std::pair<int, const PlayList*> cases[] = {
      {1, &m.disc.normalOrder}, {2, &m.disc.randomOrder}, {3, &m.disc.programOrder}, {0, &m.disc.normalOrder}};
  for (auto [order, list] : cases) {
    m.playOrder = order;
    EXPECT_EQ(&m.ActivePlayList(), list) << order;
  }
}

// The lists hold track indices, not numbers: entry 1 means track number 2. Track 1 has the data
// bit 0x04 in its control field and appears in neither list.
TEST_F(Model, GoToTakesTheTrackFromTheListOrFindsItsPosition) {
  m.disc.tracks = {Track(1, 150, 1000, 0x04), Track(2, 1150, 2000), Track(3, 3150, 500), Track(4, 3650, 500)};
  m.disc.normalOrder = {1, 2, 3};
  m.disc.randomOrder = {3, 1, 2};
  m.endOfDisc = 4150;

  m.playListPosition = -1;
  m.GoTo(GoToAction::Cue, true, -1);  // position -1 starts at the first entry
  EXPECT_EQ(m.playListPosition, 0);
  EXPECT_EQ(m.currentTrack.number, 2);

  m.playListPosition = 3;  // past the end: nothing happens and the position is gone
  m.GoTo(GoToAction::Play, true, -1);
  EXPECT_EQ(m.playListPosition, -1);
  EXPECT_EQ(m.currentTrack.number, 2);

  // Index 3 is track number 4. It is the third entry of the normal list {1, 2, 3}, so the position
  // becomes 2.
  m.GoTo(GoToAction::Cue, false, 3);  // normal order: the position follows the track
  EXPECT_EQ(m.playListPosition, 2);
  EXPECT_EQ(m.currentTrack.number, 4);

  m.playOrder = 2;
  m.playListPosition = 1;
  m.GoTo(GoToAction::Cue, false, 2);  // random order: the position stays
  EXPECT_EQ(m.playListPosition, 1);
  EXPECT_EQ(m.currentTrack.number, 3);
  EXPECT_EQ(view.lines[2], "");
  EXPECT_EQ(view.waitDepth, 0);
}

// A stored program order cannot be used when the disc has no program. Loading then goes back to
// order 1 and writes that to the settings too, not just to the model.
TEST_F(Model, LoadingWithoutADiscFallsBackFromAnEmptyProgram) {
  Drives({3});
  m.SetPlayOrder(3);
  m.ChooseDrive(0);  // no drive answers: the disc stays empty
  EXPECT_EQ(m.playOrder, 1);
  EXPECT_EQ(settings.PlayOrder(), 1);
  EXPECT_FALSE(view.enabled[cmd::CdTextView]);
  EXPECT_EQ(m.playListPosition, -1);  // StopAndCue found nothing to cue
}

TEST_F(Model, InitialDriveIsTheFirstNotReadyWhenNoneHasAudio) {
  Drives({3, 4});
  m.ChooseInitialDrive();
  EXPECT_EQ(m.currentDrive, 0);
}

}  // namespace
}  // namespace deck

namespace deck {
namespace {

class Menus : public ::testing::Test, protected test::DrivelessPlayer {
 protected:

  // Replaces the track list and keeps trackCount equal to its size, so one test can go through
  // several sizes.
  void Tracks(int n) {
    m.disc.tracks.clear();
    for (int i = 0; i < n; ++i) {
      TrackInfo t;
      t.number = i + 1;
      t.length = 75 * (60 * 3 + 5);  // 3:05
      m.disc.tracks.push_back(t);
    }
    m.disc.trackCount = n;
  }
};

// The limit lies between 20 and 21: 20 tracks make one group without a title, 21 make three, the
// last with a single track. No tracks give no group at all, not an empty one.
TEST_F(Menus, TwentyTracksAreFlatAndMoreGoInGroupsOfTen) {
  struct Case {
    int tracks;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {20, {""}},
      {21, {"1 - 10", "11 - 20", "21 - 21"}},
      {35, {"1 - 10", "11 - 20", "21 - 30", "31 - 35"}},
      {0, {}},
  };
  for (const Case& c : cases) {
    Tracks(c.tracks);
    std::vector<MenuGroup> groups = m.TrackMenu();
    ASSERT_EQ(groups.size(), c.titles.size()) << c.tracks;
    // Counts on across the groups, because the commands do not restart in each: the first item of
    // "11 - 20" has TrackMenuFirst + 10.
    std::size_t items = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      EXPECT_EQ(groups[g].title, c.titles[g]) << c.tracks;
      for (const MenuItem& it : groups[g].items) EXPECT_EQ(it.command, cmd::TrackMenuFirst + static_cast<int>(items++));
    }
    EXPECT_EQ(items, static_cast<std::size_t>(c.tracks));
  }
}

TEST_F(Menus, TrackItemShowsItsTitleOrElseItsLength) {
  Tracks(3);
  m.disc.tracks[0].cdText.title = "Intro";
  // A Western block's title by its own character code, not as code page 932.
  m.disc.tracks[2].cdText = {.title = "Caf\xE9", .characterCode = kCdTextIso8859_1};
  std::vector<MenuGroup> groups = m.TrackMenu();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].items[0].text, u"T 1 [ Intro ]");
  // Minutes are padded to two places, which gives the second space before the 3.
  EXPECT_EQ(groups[0].items[1].text, u"T 2 [  3:05 ]");
  EXPECT_EQ(groups[0].items[2].text, u"T 3 [ Caf\u00E9 ]");
}

// The middle drive has no letter and is named by its position, index 1 plus 1. Only the item at
// currentDrive carries the check.
TEST_F(Menus, DrivesAreNamedByLetterOrNumberAndTheCurrentOneIsChecked) {
  for (std::uint8_t l : {std::uint8_t{3}, std::uint8_t{255}, std::uint8_t{25}}) {
    CdDevice d;
    d.driveLetter = l;
    m.driveList.push_back(d);
  }
  m.currentDrive = 1;
  std::vector<MenuItem> items = m.DriveMenu();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].text, u"drive D");
  EXPECT_EQ(items[1].text, u"drive 2");
  EXPECT_EQ(items[2].text, u"drive Z");
  EXPECT_EQ(items[2].command, 1426);
  EXPECT_FALSE(items[0].checked);
  EXPECT_TRUE(items[1].checked);
}

}  // namespace
}  // namespace deck
