// The dialog commands of the running player window over an emulated drive: the dialogs
// open from their templates and are driven with keys and clicks; what they return must
// show in the player at once, reach the title database file and come back when the disc
// is read again.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "discinfo/DiscDatabase.h"
#include "imagedrive/CdTextEncoder.h"
#include "imagedrive/DiscImage.h"
#include "imagedrive/VirtualDrive.h"
#include "player/CommandIds.h"
#include "platform/win32/SystemTextForm.h"
#include "player/win32/CCDPlayWnd.h"
#include "player/win32/PlayerFaceControls.h"
#include "resources/resource.h"
#include "testmachine/EmulatedSystem.h"
#include "wine/DialogHarness.h"

namespace deck {
namespace {

constexpr const char* kProgram = "C:\\DECKPLAY\\DECKPLAY.EXE";
constexpr const char* kDatabase = "C:\\DECKPLAY\\DECKPLAY.DCK";

// Three audio tracks with CD-TEXT: English (ISO 8859-1) in block 0, Japanese in block 1.
std::shared_ptr<emu::DiscImage> DiscWithCdText(const char* album = "Harbour Lights",
                                               const char* track1 = "Morning Tide") {
  auto disc = std::make_shared<emu::DiscImage>(emu::GeneratedDisc({75 * 20, 75 * 30, 75 * 25}));
  emu::CdTextBlock en, ja{.language = emu::kLanguageJapanese, .characterCode = emu::kCharMsJis};
  en.Set(0x80, 0, album);
  en.Set(0x81, 0, "The Corvane Ensemble");
  en.Set(0x80, 1, track1);
  en.Set(0x80, 2, "Paper Lanterns");
  en.Set(0x80, 3, "Slow Train North");
  ja.Set(0x80, 0, "\x8D\x60\x82\xCC\x93\x94\x82\xE8");  // 港の灯り
  ja.Set(0x80, 1, "\x92\xA9\x82\xCC\x92\xAA");          // 朝の潮
  disc->cdText = emu::EncodeCdText({en, ja}, 1, 3).packs;
  return disc;
}

struct PlayerDialogs : ::testing::Test {
  emu::ManualClock clock;
  emu::VirtualDrive drive{emu::DriveModelOrDie("mmc"), clock};
  std::unique_ptr<emu::EmulatedSystem> sys;
  test::DialogHarness harness;
  std::unique_ptr<CCDPlayWnd> player;

  void SetUp() override {
    drive.LoadAtPowerOn(DiscWithCdText());
    sys = std::make_unique<emu::EmulatedSystem>(
        clock, emu::MachineBuilder().Nt().ScsiPort(0).Target(1, drive).Letter('D').Build());
    sys->SetModulePath(kProgram);
    sys->PutFile(kProgram, std::string());
  }
  void Start() {
    player = std::make_unique<CCDPlayWnd>(*sys);
    ASSERT_TRUE(player->InitPlayer());
    ASSERT_EQ(model().disc.tracks.size(), 3u);
  }
  void TearDown() override {
    player.reset();
    EXPECT_TRUE(harness.boxes.empty());
  }
  PlayerModel& model() { return player->model(); }
  void Command(int id) { ::SendMessageW(player->hwnd(), WM_COMMAND, id, 0); }
  void Poll() { ::SendMessageW(player->hwnd(), WM_TIMER, cmd::PollTimerId, 0); }
  // The disc taken out and put back: the player forgets it and reads it anew.
  void ReadDiscAgain() {
    drive.OpenTray();
    for (int i = 0; i < 3 && !model().disc.tracks.empty(); ++i) Poll();  // the first poll after a start only looks
    ASSERT_TRUE(model().disc.tracks.empty());
    drive.CloseTray();
    for (int i = 0; i < 20 && model().disc.tracks.empty(); ++i) {
      clock.Advance(500);
      Poll();
    }
    ASSERT_EQ(model().disc.tracks.size(), 3u);
  }
  // The titles the database file holds for the disc, read by a fresh database object.
  DiscInfo Stored() {
    DiscInfo d = model().disc;
    for (TrackInfo& t : d.tracks) t.title = t.artist = "";
    d.albumTitle = d.albumArtist = "";
    d.programOrder.clear();
    DiscDatabase(*sys, kDatabase).Load(d);
    return d;
  }
  std::vector<std::uint8_t> DatabaseBytes() { return sys->FileBytes(kDatabase).value_or(std::vector<std::uint8_t>{}); }
};

// Menus run their own loop; a thread timer ends it once it is up.
void CALLBACK EndMenuSoon(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  ::EndMenu();
}

// Pixels of a device context's rectangle that differ from its top left one.
int Ink(HDC dc, const RECT& r) {
  const COLORREF back = ::GetPixel(dc, r.left, r.top);
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += ::GetPixel(dc, x, y) != back;
  return n;
}

// As Windows 98 runs it: the window's text lines and the track menu show a Latin-1 block's
// titles with their accents, where code page 932 has none. The menu line is drawn by the
// window in the menu's font; a title code page 932 holds stays a line of the menu's own.
TEST_F(PlayerDialogs, OnTheAnsiFormLatinTitlesKeepTheirAccentsInTheLinesAndTheTrackMenu) {
  // The program's own texts reach the 95/98 controls in the system's code page.
  if (::GetACP() != 932) GTEST_SKIP() << "95/98 show the program's texts on a Japanese system only";
  ScopedTextForm ansi(TextForm::Ansi);
  drive.LoadAtPowerOn(DiscWithCdText("Caf\xE9 del Mar", "Sue\xF1o"));
  Start();
  const player::PlayerFace::Controls& face = player->face().controls();
  EXPECT_EQ(face.lines[0].text, u"Caf\u00E9 del Mar");
  EXPECT_EQ(face.lines[1].text, u"Sue\u00F1o");
  const skin::DisplayItem* line1 = face.normal.panel.item(face.normal.of(player::layout::Item::Line1));
  ASSERT_NE(line1, nullptr);
  EXPECT_EQ(line1->text, "Caf\xC3\xA9 del Mar");  // what the panel draws, in UTF-8

  ::SetTimer(nullptr, 0, 100, &EndMenuSoon);
  ::SendMessageW(player->hwnd(), cmd::TrackSelect, 1, 0);  // the button pressed
  HMENU tracks = player->trackMenu();
  ASSERT_EQ(::GetMenuItemCount(tracks), 3);
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_TYPE | MIIM_DATA;
  ASSERT_TRUE(::GetMenuItemInfoA(tracks, 1, TRUE, &info));
  EXPECT_FALSE(info.fType & MFT_OWNERDRAW);
  char plain[64] = {};
  ::GetMenuStringA(tracks, 1, plain, sizeof plain, MF_BYPOSITION);
  EXPECT_EQ(std::string(plain), "\xC4\xD7\xAF\xB8  2 [ Paper Lanterns ]");
  ASSERT_TRUE(::GetMenuItemInfoA(tracks, 0, TRUE, &info));
  EXPECT_TRUE(info.fType & MFT_OWNERDRAW);
  const std::u16string* shown = player->trackLines().TextOf(info.dwItemData);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(*shown, u"\uFF84\uFF97\uFF6F\uFF78  1 [ Sue\u00F1o ]");

  // Measured and drawn by the window, as the menu asks it.
  MEASUREITEMSTRUCT measure{};
  measure.CtlType = ODT_MENU;
  measure.itemID = cmd::TrackMenuFirst;
  measure.itemData = info.dwItemData;
  ASSERT_TRUE(::SendMessageA(player->hwnd(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)));
  EXPECT_GT(measure.itemWidth, 60u);
  EXPECT_GE(measure.itemHeight, 12u);
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 300, 40);
  ::ReleaseDC(nullptr, screen);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  DRAWITEMSTRUCT draw{};
  draw.CtlType = ODT_MENU;
  draw.itemID = cmd::TrackMenuFirst;
  draw.itemAction = ODA_DRAWENTIRE;
  draw.itemState = ODS_SELECTED;
  draw.hwndItem = reinterpret_cast<HWND>(tracks);
  draw.hDC = dc;
  draw.rcItem = {0, 0, static_cast<LONG>(measure.itemWidth) + 20, static_cast<LONG>(measure.itemHeight)};
  draw.itemData = info.dwItemData;
  ASSERT_TRUE(::SendMessageA(player->hwnd(), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw)));
  EXPECT_EQ(::GetPixel(dc, 1, 1), ::GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_GT(Ink(dc, draw.rcItem), 40);
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  EXPECT_EQ(player->trackLines().TextOf(0), nullptr);
}

TEST_F(PlayerDialogs, TitlesTypedInTheTrackListShowAtOnceAndComeBackWithTheDisc) {
  Start();
  EXPECT_EQ(model().currentTrack.number, 1);
  harness.On(IDD_TRACK_LIST, [&](test::DialogDriver& d) {
    EXPECT_TRUE(player->pollTimerRunning());  // the player follows the drive meanwhile
    EXPECT_EQ(d.Cell(IDC_TL_LIST, 0, 1), L"");  // no titles of its own yet
    d.Mnemonic(L't');
    d.Type(L"My album");
    d.Mnemonic(L'a');
    d.Type(L"Me");
    harness.On(IDD_TRACK_INFO, [](test::DialogDriver& info) {
      info.Type(L"First light");
      info.Tab();
      info.Type(L"Trio");
      info.Enter();
    });
    d.DoubleClickRow(IDC_TL_LIST, 0);
    harness.On(IDD_TRACK_INFO, [](test::DialogDriver& info) {
      info.Type(L"Lanterns");
      info.Enter();
    });
    d.ClickRow(IDC_TL_LIST, 1);
    d.Mnemonic(L'e');
    d.Enter();
  });
  Command(cmd::TrackListEdit);

  // At once in the player: its disc and its current track.
  EXPECT_EQ(model().disc.albumTitle, "My album");
  EXPECT_EQ(model().disc.albumArtist, "Me");
  EXPECT_EQ(model().disc.tracks[0].title, "First light");
  EXPECT_EQ(model().disc.tracks[1].title, "Lanterns");
  EXPECT_EQ(model().disc.tracks[2].title, "");
  EXPECT_EQ(model().currentTrack.title, "First light");
  EXPECT_EQ(model().currentTrack.artist, "Trio");
  EXPECT_TRUE(player->pollTimerRunning());
  // In the database file.
  const DiscInfo stored = Stored();
  EXPECT_EQ(stored.albumTitle, "My album");
  EXPECT_EQ(stored.tracks[0].artist, "Trio");
  EXPECT_EQ(stored.tracks[1].title, "Lanterns");
  // And again after the disc has been out of the drive.
  ReadDiscAgain();
  EXPECT_EQ(model().disc.albumTitle, "My album");
  EXPECT_EQ(model().disc.tracks[1].title, "Lanterns");
  EXPECT_EQ(model().currentTrack.title, "First light");
}

// A database file the user may only read: its titles still show, and titles typed then
// stay in the player as typed while the box names the file and why it took nothing.
TEST_F(PlayerDialogs, ReadOnlyDatabaseShowsItsTitlesAndRefusedOnesStayAsTyped) {
  Start();
  harness.On(IDD_TRACK_LIST, [](test::DialogDriver& d) {
    d.SetText(IDC_TL_TITLE, L"Stored album");
    d.Enter();
  });
  Command(cmd::TrackListEdit);
  const std::vector<std::uint8_t> stored = DatabaseBytes();
  ASSERT_FALSE(stored.empty());
  sys->SetReadOnly(kDatabase, true);
  ReadDiscAgain();
  EXPECT_EQ(model().disc.albumTitle, "Stored album");

  harness.On(IDD_TRACK_LIST, [](test::DialogDriver& d) {
    EXPECT_EQ(d.Text(IDC_TL_TITLE), L"Stored album");
    d.SetText(IDC_TL_TITLE, L"港の灯り");
    d.Enter();
  });
  Command(cmd::TrackListEdit);
  ASSERT_EQ(harness.boxes.size(), 1u);
  const ui::MessageRecord box = harness.boxes[0];
  harness.boxes.clear();
  EXPECT_EQ(box.owner, player->hwnd());
  EXPECT_EQ(box.caption, L"Corvane CD PLAYER");
  EXPECT_EQ(box.type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
  EXPECT_EQ(box.text, L"「C:\\DECKPLAY\\DECKPLAY.DCK」\nタイトルデータベースに保存できませんでした。\n"
                      L"ファイルが読み取り専用か、書き込みが許可されていません。\n"
                      L"入力した内容は、このディスクが入っている間は表示されます。");
  EXPECT_EQ(model().disc.albumTitle, "\x8D\x60\x82\xCC\x93\x94\x82\xE8");  // 港の灯り, as typed
  EXPECT_EQ(player->face().controls().lines[0].text, u"港の灯り");
  EXPECT_EQ(DatabaseBytes(), stored);
  EXPECT_TRUE(player->pollTimerRunning());
}

TEST_F(PlayerDialogs, CdTextTakenOverThenCancelledLeavesTheStoredTitles) {
  Start();
  harness.On(IDD_TRACK_LIST, [](test::DialogDriver& d) {
    d.SetText(IDC_TL_TITLE, L"Kept album");
    d.Enter();
  });
  Command(cmd::TrackListEdit);
  const std::vector<std::uint8_t> before = DatabaseBytes();
  ASSERT_FALSE(before.empty());

  harness.On(IDD_TRACK_LIST, [](test::DialogDriver& d) {
    d.Mnemonic(L'c');
    EXPECT_EQ(d.Text(IDC_TL_TITLE), L"Harbour Lights");  // block 0, applied when the disc was read
    EXPECT_EQ(d.Cell(IDC_TL_LIST, 0, 1), L"Morning Tide");
    d.Escape();
  });
  Command(cmd::TrackListEdit);
  EXPECT_EQ(DatabaseBytes(), before);
  EXPECT_EQ(model().disc.albumTitle, "Kept album");
  EXPECT_EQ(model().disc.tracks[0].title, "");
}

TEST_F(PlayerDialogs, TheProgrammedOrderIsStoredAndPlayedInProgramMode) {
  Start();
  harness.On(IDD_PLAY_ORDER, [](test::DialogDriver& d) {
    d.DoubleClickLine(IDC_PO_DISC_TRACKS, 2);
    d.DoubleClickLine(IDC_PO_DISC_TRACKS, 0);
    d.Enter();
  });
  Command(cmd::PlayOrderEdit);
  EXPECT_EQ(model().disc.programOrder, (PlayList{2, 0}));
  EXPECT_EQ(model().playOrder, 3);
  EXPECT_EQ(player->settings().PlayOrder(), 3);
  EXPECT_EQ(model().playListPosition, 0);
  EXPECT_EQ(model().currentTrack.number, 3);  // the program's first entry, cued
  EXPECT_EQ(Stored().programOrder, (PlayList{2, 0}));
  EXPECT_TRUE(player->pollTimerRunning());

  // An empty program after OK: back to the normal order.
  harness.On(IDD_PLAY_ORDER, [](test::DialogDriver& d) {
    EXPECT_EQ(d.LineCount(IDC_PO_PROGRAM), 2);
    d.Mnemonic(L'c');
    d.Enter();
  });
  Command(cmd::PlayOrderEdit);
  EXPECT_TRUE(model().disc.programOrder.empty());
  EXPECT_EQ(model().playOrder, 1);
  EXPECT_EQ(model().currentTrack.number, 1);
  EXPECT_TRUE(Stored().programOrder.empty());
}

TEST_F(PlayerDialogs, TheBlockLookedAtLastInTheViewerShowsInThePlayer) {
  Start();
  EXPECT_EQ(DisplayAlbumTitle(model().disc), "Harbour Lights");
  harness.On(IDD_CDTEXT, [](test::DialogDriver& d) {
    ASSERT_EQ(d.ComboCount(IDC_CDT_BLOCK), 2);
    d.ComboPick(IDC_CDT_BLOCK, 1);
    EXPECT_EQ(d.Text(IDC_CDT_TEXT), L"[ﾀｲﾄﾙ] 港の灯り\r\n[ｱｰﾃｨｽﾄ] The Corvane Ensemble\r\n");
    d.Enter();
  });
  Command(cmd::CdTextView);
  EXPECT_EQ(DisplayAlbumTitle(model().disc), "\x8D\x60\x82\xCC\x93\x94\x82\xE8");
  EXPECT_EQ(DisplayTitle(model().currentTrack), "\x92\xA9\x82\xCC\x92\xAA");  // found again by its number
  // The next reading of the disc applies block 0 again.
  ReadDiscAgain();
  EXPECT_EQ(DisplayAlbumTitle(model().disc), "Harbour Lights");
}

TEST_F(PlayerDialogs, OptionsFromAStoredIntroTimeOf3AreWrittenAtOnce) {
  {
    Settings stored(*sys);
    stored.SetIntroTime(3);
    ASSERT_TRUE(stored.SaveSettings());
  }
  Start();
  EXPECT_EQ(player->settings().IntroTime(), 3);  // used as it is until the options say otherwise
  harness.On(IDD_OPTIONS, [](test::DialogDriver& d) {
    EXPECT_EQ(d.SliderPos(IDC_OPT_INTRO_SLIDER), 5);
    EXPECT_EQ(d.Text(IDC_OPT_INTRO_VALUE), L"5秒");
    d.Mnemonic(L't');
    d.Enter();
  });
  Command(cmd::Options);
  const Settings reread(*sys);
  EXPECT_EQ(reread.IntroTime(), 5);
  EXPECT_TRUE(reread.Test(FlagAlwaysOnTop));
  EXPECT_TRUE(reread.Test(FlagStopOnExit));
  EXPECT_EQ(player->settings().IntroTime(), 5);
  EXPECT_TRUE(::GetWindowLongW(player->hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);

  harness.On(IDD_OPTIONS, [](test::DialogDriver& d) {
    EXPECT_TRUE(d.Checked(IDC_OPT_TOPMOST));
    d.Mnemonic(L'd');
    d.Enter();
  });
  Command(cmd::Options);
  EXPECT_FALSE(Settings(*sys).Test(FlagAlwaysOnTop));
  EXPECT_EQ(Settings(*sys).IntroTime(), 10);
  EXPECT_FALSE(::GetWindowLongW(player->hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(PlayerDialogs, DigitalPlaybackBoxIsStoredAndReadBack) {
  Start();
  ASSERT_TRUE(player->settings().DigitalPlayback());  // Windows 2000
  harness.On(IDD_OPTIONS, [](test::DialogDriver& d) {
    EXPECT_TRUE(d.Checked(IDC_OPT_DIGITAL));
    d.Mnemonic(L'w');
    d.Enter();
  });
  Command(cmd::Options);
  EXPECT_FALSE(Settings(*sys).DigitalPlayback());
  EXPECT_EQ(Settings(*sys).values().digitalPlay, 0);
  EXPECT_FALSE(player->engine().DigitalPlayback());

  harness.On(IDD_OPTIONS, [](test::DialogDriver& d) {
    EXPECT_FALSE(d.Checked(IDC_OPT_DIGITAL));
    d.Mnemonic(L'w');
    d.Enter();
  });
  Command(cmd::Options);
  EXPECT_TRUE(Settings(*sys).DigitalPlayback());
  // The emulated machine has no sound device: the drive goes on playing by itself.
  EXPECT_FALSE(player->engine().DigitalPlayback());
}

}  // namespace
}  // namespace deck
