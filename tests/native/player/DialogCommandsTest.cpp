// The commands that open dialogs, with dialogs answered by the test: what each dialog is
// given, when the poll runs, and what comes back into the player and the database.
#include <gtest/gtest.h>

#include <functional>

#include "discinfo/DiscDatabase.h"
#include "platform/ErrorText.h"
#include "platform/TextCodec.h"
#include "native/player/RecordingView.h"
#include "player/CommandIds.h"
#include "player/PlayerModel.h"
#include "testmachine/EmulatedSystem.h"

namespace deck {
namespace {

constexpr const char* kDatabase = "C:\\DECKPLAY\\DECKPLAY.DCK";

struct AnsweringShell : PlayerShell {
  std::function<bool(const DiscInfo&, TitleEdit&)> titles;
  std::function<bool(PlayList&)> playOrder;
  std::function<bool(OptionValues&)> options;
  std::function<void(DiscInfo&)> cdText;
  std::vector<bool> topmost;
  std::vector<std::u16string> warnings;
  bool EditTitles(const DiscInfo& working, TitleEdit& edit) override { return titles(working, edit); }
  bool EditPlayOrder(CdEngine&, const DiscInfo&, PlayList& program) override { return playOrder(program); }
  void ShowWarning(const std::u16string& text) override { warnings.push_back(text); }
  bool EditOptions(OptionValues& values) override { return options(values); }
  void ShowCdText(DiscInfo& disc) override { cdText(disc); }
  void SetTopmost(bool on) override { topmost.push_back(on); }
};

struct DialogCommands : ::testing::Test {
  emu::ManualClock clock;
  emu::EmulatedSystem sys{clock};
  std::unique_ptr<Settings> settings;
  std::unique_ptr<DatabaseTitleStore> titles;
  std::unique_ptr<CdEngine> engine;
  test::RecordingView view;
  AnsweringShell shell;
  std::unique_ptr<PlayerModel> m;

  DialogCommands() {
    sys.SetModulePath("C:\\DECKPLAY\\DECKPLAY.EXE");
    sys.PutFile("C:\\DECKPLAY\\DECKPLAY.EXE", std::string());
    settings = std::make_unique<Settings>(sys, WindowsPlaysDigitally(sys.Version()));
    titles = std::make_unique<DatabaseTitleStore>(sys);
    engine = std::make_unique<CdEngine>(sys, *titles);
    m = std::make_unique<PlayerModel>(sys, *settings, *engine, view);
    m->SetShell(&shell);
    for (int i = 0; i < 2; ++i) {
      TrackInfo t;
      t.kind = 1;
      t.number = i + 1;
      t.start = 150 + 4500 * i;
      t.length = 4500;
      m->disc.tracks.push_back(t);
      m->disc.normalOrder.push_back(i);
    }
    m->disc.trackCount = 2;
    m->disc.endOfDisc = 150 + 9000;
    m->disc.valid = 1;
    m->playListPosition = 1;
    m->currentTrack = m->disc.tracks[1];
    view.timerRunning = true;
  }
};

TEST_F(DialogCommands, TrackListWorksOnACopyAndPairsTheTracksAsFarAsBothGo) {
  bool pollRan = false;
  shell.titles = [&](const DiscInfo& working, TitleEdit& edit) {
    pollRan = view.timerRunning;
    EXPECT_EQ(&working == &m->disc, false);
    edit.albumTitle = "Album";
    edit.tracks[1].title = "Two";
    edit.tracks[1].artist = "Band";
    edit.tracks[1].cdText.title = "not taken";  // only the title and the artist come back
    edit.tracks.push_back(edit.tracks[0]);       // a track more than the disc has: ignored
    m->disc.tracks[0].title = "changed meanwhile";  // the poll may change the player's disc
    return true;
  };
  m->RunCommand(cmd::TrackListEdit);
  EXPECT_TRUE(pollRan);
  EXPECT_TRUE(view.timerRunning);
  // Reloaded from the database: the working copy's titles, not the meanwhile change.
  EXPECT_EQ(m->disc.albumTitle, "Album");
  EXPECT_EQ(m->disc.tracks[0].title, "");
  EXPECT_EQ(m->disc.tracks[1].cdText.title, "");
  EXPECT_EQ(m->currentTrack.title, "Two");
  EXPECT_EQ(view.lines[1], "Album");
  EXPECT_EQ(view.lines[2], "Two");
  EXPECT_EQ(view.lines[3], "Band");
  EXPECT_EQ(m->disc.tracks.size(), 2u);
}

TEST_F(DialogCommands, CancelledDialogsStoreNothing) {
  shell.titles = [](const DiscInfo&, TitleEdit& edit) {
    edit.albumTitle = "dropped";
    return false;
  };
  shell.options = [](OptionValues& v) {
    v.introTime = 30;
    return false;
  };
  m->RunCommand(cmd::TrackListEdit);
  m->RunCommand(cmd::Options);
  EXPECT_FALSE(sys.Exists(kDatabase));
  EXPECT_EQ(m->disc.albumTitle, "");
  EXPECT_EQ(settings->IntroTime(), 10);
  EXPECT_FALSE(sys.registry().KeyExists(RegRoot::LocalMachine, kSettingsKey));
  EXPECT_TRUE(shell.topmost.empty());
}

TEST_F(DialogCommands, TitlesAreStoredButNotReloadedWithoutAPlayListPosition) {
  m->playListPosition = -1;
  shell.titles = [](const DiscInfo&, TitleEdit& edit) {
    edit.albumTitle = "Stored";
    return true;
  };
  m->RunCommand(cmd::TrackListEdit);
  EXPECT_EQ(m->disc.albumTitle, "");
  DiscInfo again = m->disc;
  DiscDatabase(sys, kDatabase).Load(again);
  EXPECT_EQ(again.albumTitle, "Stored");
}

// A database that takes no titles: the titles it holds show, the typed ones stay in the
// player as typed, the file is left as it was, and the user is told which file and why.
TEST_F(DialogCommands, TitlesTheDatabaseRefusesStayAsTypedAndTheUserIsTold) {
  DiscInfo stored = m->disc;
  stored.albumTitle = "Stored album";
  stored.tracks[1].title = "Stored two";
  stored.programOrder = {0};
  {
    DiscDatabase db(sys, kDatabase);
    ASSERT_EQ(db.Save(stored), 1);
  }
  const std::vector<std::uint8_t> storedFile = *sys.FileBytes(kDatabase);
  std::vector<std::uint8_t> damaged = storedFile;
  damaged.insert(damaged.end(), 11, 0x20);

  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::u16string reason;
  } cases[] = {
      {"read-only", [&] { sys.SetReadOnly(kDatabase, true); }, u"read-only"},
      {"damaged tail", [&] { sys.PutFile(kDatabase, damaged); }, u"damaged at " + Utf16FromCodePoints(DecodeCp932(std::to_string(storedFile.size())))},
      {"device error", [&] { sys.ArmFileFaults({.failFlush = true}); },
       Utf16FromCodePoints(DecodeCp932(SystemErrorText(win::kErrorIoDevice)))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sys.SetReadOnly(kDatabase, false);
    sys.ClearFileFaults();
    sys.PutFile(kDatabase, storedFile);
    c.arrange();
    const std::vector<std::uint8_t> before = *sys.FileBytes(kDatabase);
    shell.warnings.clear();
    engine->LoadTitles(m->disc);
    EXPECT_EQ(m->disc.albumTitle, "Stored album");
    m->SetPlayOrder(1);
    m->playListPosition = 1;

    shell.titles = [](const DiscInfo&, TitleEdit& edit) {
      edit.albumTitle = "Typed album";
      edit.tracks[1].title = "Typed two";
      return true;
    };
    m->RunCommand(cmd::TrackListEdit);
    EXPECT_EQ(m->disc.albumTitle, "Typed album");
    EXPECT_EQ(m->currentTrack.title, "Typed two");
    EXPECT_EQ(view.lines[1], "Typed album");
    EXPECT_EQ(view.lines[2], "Typed two");
    const std::u16string told = u"[C:\\DECKPLAY\\DECKPLAY.DCK] not saved: " + c.reason;
    EXPECT_EQ(shell.warnings, std::vector<std::u16string>{told});

    // The order made next is played, and kept with the typed titles.
    shell.playOrder = [](PlayList& program) {
      program = {1, 0};
      return true;
    };
    m->RunCommand(cmd::PlayOrderEdit);
    EXPECT_EQ(m->disc.programOrder, (PlayList{1, 0}));
    EXPECT_EQ(m->playOrder, 3);
    EXPECT_EQ(m->disc.albumTitle, "Typed album");
    EXPECT_EQ(shell.warnings.size(), 2u);
    EXPECT_TRUE(view.timerRunning);
    sys.ClearFileFaults();
    EXPECT_EQ(sys.FileBytes(kDatabase), before);
  }
}

// Another disc found while the dialog was open keeps its own titles.
TEST_F(DialogCommands, RefusedTitlesAreNotPutOnADiscFoundMeanwhile) {
  sys.PutFile(kDatabase, std::string("not a database"));
  shell.titles = [&](const DiscInfo&, TitleEdit& edit) {
    edit.albumTitle = "Typed album";
    m->disc.tracks[1].start += 75;
    return true;
  };
  m->RunCommand(cmd::TrackListEdit);
  EXPECT_EQ(m->disc.albumTitle, "");
  ASSERT_EQ(shell.warnings.size(), 1u);
  EXPECT_NE(shell.warnings[0].find(u"foreign"), std::u16string::npos);
}

TEST_F(DialogCommands, OptionsGoToTheStoreAtOnceWithTheTopmostState) {
  shell.options = [](OptionValues& v) {
    // A first run's options; the machine is a Windows 2000 one, so digital playback is on.
    EXPECT_EQ(v, OptionValues{.digitalPlayback = true});
    v = OptionValues{.alwaysOnTop = true, .restorePosition = true, .autoPlay = true, .stopOnExit = false, .introTime = 25};
    return true;
  };
  m->RunCommand(cmd::Options);
  const Settings reread(sys);
  EXPECT_EQ(reread.IntroTime(), 25);
  EXPECT_EQ(reread.values().flagData, FlagAlwaysOnTop | FlagRestorePosition | FlagAutoPlay);
  EXPECT_FALSE(reread.DigitalPlayback());
  EXPECT_EQ(reread.values().digitalPlay, 0);
  EXPECT_EQ(shell.topmost, std::vector<bool>{true});
  // The loaded copy stays what was found at start, so the end of the program still
  // compares against it.
  EXPECT_EQ(settings->loaded().introTime, 10);
}

// The saving dialog's reading goes into the store and comes back into the next dialog.
TEST_F(DialogCommands, TheReadingOptionsGoToTheStoreAndBack) {
  shell.options = [](OptionValues& v) {
    v.haveReadOffset = true;
    v.readOffset = -1164;
    v.secureRip = true;
    return true;
  };
  m->RunCommand(cmd::Options);
  const Settings reread(sys);
  EXPECT_TRUE(reread.values().haveReadOffset);
  EXPECT_EQ(reread.values().readOffset, -1164);
  EXPECT_EQ(reread.values().secureRip, 1u);
  OptionValues shown;
  shell.options = [&](OptionValues& v) {
    shown = v;
    return false;
  };
  m->RunCommand(cmd::Options);
  EXPECT_TRUE(shown.haveReadOffset);
  EXPECT_EQ(shown.readOffset, -1164);
  EXPECT_TRUE(shown.secureRip);
}

TEST_F(DialogCommands, TheViewerWorksOnThePlayersDiscAndTheTrackIsFoundAgain) {
  m->disc.hasCdText = 1;
  shell.cdText = [&](DiscInfo& disc) {
    EXPECT_EQ(&disc, &m->disc);
    disc.tracks[1].cdText.title = "Block 1 title";
    disc.albumCdText.title = "Block 1 album";
  };
  m->RunCommand(cmd::CdTextView);
  EXPECT_EQ(m->currentTrack.cdText.title, "Block 1 title");
  EXPECT_EQ(view.lines[1], "Block 1 album");
  EXPECT_EQ(view.lines[2], "Block 1 title");
}

}  // namespace
}  // namespace deck
