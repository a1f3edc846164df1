// The title dialogs through their templates: the list, editing a row, taking over the
// CD-TEXT, OK and Cancel.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "discinfo/win32/TrackListDialog.h"
#include "resources/resource.h"
#include "wine/DialogHarness.h"

namespace deck {
namespace {

// Three tracks, the third a data track; CD-TEXT for the album and tracks 1 and 3.
DiscInfo Disc() {
  DiscInfo d;
  for (int i = 0; i < 3; ++i) {
    TrackInfo t;
    t.kind = 1;
    t.number = i + 1;
    t.length = 4500;
    t.controlAdr = i == 2 ? 0x04 : 0;
    d.tracks.push_back(t);
  }
  d.tracks[0].title = "Own title";
  d.tracks[1].title = "Second";
  d.tracks[1].artist = "Someone";
  d.tracks[0].cdText = {.title = "CD one", .performer = "CD band"};
  d.tracks[2].cdText = {.title = "CD data"};
  d.albumCdText = {.title = "CD album", .performer = "CD artist"};
  d.hasCdText = 1;
  d.trackCount = 3;
  return d;
}

struct TrackList : ::testing::Test {
  DiscInfo disc = Disc();
  test::DialogHarness harness;

  // Runs the dialog as the player does (album texts from the working copy).
  bool Run(test::DialogHarness::Script script, TrackListDialog** seen = nullptr) {
    harness.On(IDD_TRACK_LIST, std::move(script));
    dialog = std::make_unique<TrackListDialog>(disc);
    dialog->albumTitle = "My album";
    dialog->albumArtist = "";
    return dialog->Run(nullptr);
  }
  std::unique_ptr<TrackListDialog> dialog;
};

TEST_F(TrackList, ShowsTheAlbumAndOneRowPerTrack) {
  EXPECT_TRUE(Run([](test::DialogDriver& d) {
    EXPECT_EQ(d.Caption(), L"ﾄﾗｯｸﾘｽﾄの作成");
    EXPECT_EQ(d.Text(IDC_TL_TITLE), L"My album");
    EXPECT_EQ(d.Text(IDC_TL_ARTIST), L"");
    EXPECT_EQ(d.ColumnTitle(IDC_TL_LIST, 0), L"トラック番号");
    EXPECT_EQ(d.ColumnTitle(IDC_TL_LIST, 1), L"タイトル　　　　　");
    EXPECT_EQ(d.ColumnTitle(IDC_TL_LIST, 2), L"ｱｰﾃｨｽﾄ　　　　　　　　　");
    ASSERT_EQ(d.RowCount(IDC_TL_LIST), 3);
    EXPECT_EQ(d.Cell(IDC_TL_LIST, 0, 0), L"トラック   1");
    EXPECT_EQ(d.Cell(IDC_TL_LIST, 0, 1), L"Own title");  // the user's titles, not the CD-TEXT
    EXPECT_EQ(d.Cell(IDC_TL_LIST, 1, 2), L"Someone");
    EXPECT_EQ(d.Cell(IDC_TL_LIST, 2, 1), L"");
    EXPECT_EQ(d.RowImage(IDC_TL_LIST, 0), 0);
    EXPECT_EQ(d.RowImage(IDC_TL_LIST, 2), 1);  // the data track's icon
    HWND list = d.Item(IDC_TL_LIST);
    EXPECT_NE(ListView_GetImageList(list, LVSIL_SMALL), nullptr);
    EXPECT_NE(ListView_GetImageList(list, LVSIL_NORMAL), nullptr);
    EXPECT_TRUE(ListView_GetExtendedListViewStyle(list) & LVS_EX_FULLROWSELECT);
    // The columns are at least as wide as their headers' texts; the last fills the list
    // exactly, so there is no horizontal scroll bar.
    RECT client{};
    ::GetClientRect(list, &client);
    int sum = 0;
    for (int c = 0; c < 3; ++c) {
      EXPECT_GE(ListView_GetColumnWidth(list, c), ListView_GetStringWidth(list, d.ColumnTitle(IDC_TL_LIST, c).c_str()));
      sum += ListView_GetColumnWidth(list, c);
    }
    EXPECT_EQ(sum, client.right);
    EXPECT_FALSE(::GetWindowLongW(list, GWL_STYLE) & WS_HSCROLL);
    EXPECT_TRUE(d.Enabled(IDC_TL_CDTEXT));
    EXPECT_FALSE(d.Enabled(IDC_TL_EDIT));
    d.Enter();
  }));
  EXPECT_EQ(dialog->albumTitle, "My album");
  EXPECT_EQ(dialog->tracks, disc.tracks);
}

TEST_F(TrackList, EditingARowThroughTheTrackDialog) {
  EXPECT_TRUE(Run([&](test::DialogDriver& d) {
    d.Click(IDC_TL_EDIT);  // disabled with no row: nothing opens
    d.ClickRow(IDC_TL_LIST, 2);
    EXPECT_EQ(d.SelectedRow(IDC_TL_LIST), 2);
    EXPECT_TRUE(d.Enabled(IDC_TL_EDIT));
    harness.On(IDD_TRACK_INFO, [](test::DialogDriver& info) {
      EXPECT_EQ(info.Caption(), L"ﾄﾗｯｸ情報の編集");
      EXPECT_EQ(info.Text(IDC_TI_GROUP), L"トラック   3");
      EXPECT_EQ(info.Text(IDC_TI_TITLE), L"");
      EXPECT_EQ(info.FocusId(), IDC_TI_TITLE);
      info.Type(L"Data");
      info.Mnemonic(L'a');
      EXPECT_EQ(info.FocusId(), IDC_TI_ARTIST);
      info.SetText(IDC_TI_ARTIST, L"港の灯り");
      info.Enter();
    });
    d.Mnemonic(L'e');
    EXPECT_EQ(d.Cell(IDC_TL_LIST, 2, 1), L"Data");
    EXPECT_EQ(d.Cell(IDC_TL_LIST, 2, 2), L"港の灯り");
    // A double-click opens it too; Cancel leaves the row as it was.
    harness.On(IDD_TRACK_INFO, [](test::DialogDriver& info) {
      EXPECT_EQ(info.Text(IDC_TI_TITLE), L"Second");
      info.SetText(IDC_TI_TITLE, L"changed");
      info.Escape();
    });
    d.DoubleClickRow(IDC_TL_LIST, 1);
    EXPECT_EQ(d.Cell(IDC_TL_LIST, 1, 1), L"Second");
    d.Focus(IDC_TL_TITLE);
    d.SetText(IDC_TL_TITLE, L"");
    d.Type(L"New album");
    d.Click(IDOK);
  }));
  EXPECT_EQ(dialog->albumTitle, "New album");
  EXPECT_EQ(dialog->tracks[2].title, "Data");
  EXPECT_EQ(dialog->tracks[2].artist, "\x8D\x60\x82\xCC\x93\x94\x82\xE8");  // 港の灯り
  EXPECT_EQ(dialog->tracks[1].title, "Second");
}

TEST_F(TrackList, TakingOverTheCdTextReplacesEveryTitle) {
  EXPECT_TRUE(Run([](test::DialogDriver& d) {
    d.Mnemonic(L'c');
    EXPECT_EQ(d.Text(IDC_TL_TITLE), L"CD album");
    EXPECT_EQ(d.Text(IDC_TL_ARTIST), L"CD artist");
    EXPECT_EQ(d.Cell(IDC_TL_LIST, 0, 1), L"CD one");
    EXPECT_EQ(d.Cell(IDC_TL_LIST, 0, 2), L"CD band");
    EXPECT_EQ(d.Cell(IDC_TL_LIST, 1, 1), L"");  // no CD-TEXT for track 2: its titles are gone
    EXPECT_EQ(d.Cell(IDC_TL_LIST, 1, 2), L"");
    EXPECT_EQ(d.Cell(IDC_TL_LIST, 2, 1), L"CD data");
    d.Enter();
  }));
  EXPECT_EQ(dialog->albumTitle, "CD album");
  EXPECT_EQ(dialog->albumArtist, "CD artist");
  EXPECT_EQ(dialog->tracks[1].title, "");
  EXPECT_EQ(dialog->tracks[0].artist, "CD band");
}

TEST_F(TrackList, AWesternBlockIsTakenOverInCodePage932sPlainForms) {
  // The titles go to the database, which keeps code page 932.
  disc.albumCdText = {.title = "Caf\xE9 del Mar", .performer = "Jos\xE9 Padilla", .characterCode = kCdTextIso8859_1};
  disc.tracks[0].cdText = {.title = "Stra\xDF" "e", .characterCode = kCdTextIso8859_1};
  EXPECT_TRUE(Run([](test::DialogDriver& d) {
    d.Mnemonic(L'c');
    EXPECT_EQ(d.Text(IDC_TL_TITLE), L"Cafe del Mar");
    EXPECT_EQ(d.Cell(IDC_TL_LIST, 0, 1), L"Strasse");
    d.Enter();
  }));
  EXPECT_EQ(dialog->albumTitle, "Cafe del Mar");
  EXPECT_EQ(dialog->albumArtist, "Jose Padilla");
  EXPECT_EQ(dialog->tracks[0].title, "Strasse");
}

// A Western letter typed on the NT family goes to the database as the CD-TEXT take-over
// puts it there, not as '?'.
TEST_F(TrackList, TypedTitlesKeepCodePage932sPlainForms) {
  EXPECT_TRUE(Run([&](test::DialogDriver& d) {
    harness.On(IDD_TRACK_INFO, [](test::DialogDriver& info) {
      info.SetText(IDC_TI_TITLE, L"");
      info.Type(L"Petit Caf\u00E9");
      info.SetText(IDC_TI_ARTIST, L"Zo\u00EB \u2013 \u6E2F");
      info.Enter();
    });
    d.DoubleClickRow(IDC_TL_LIST, 1);
    EXPECT_EQ(d.Cell(IDC_TL_LIST, 1, 1), L"Petit Cafe");
    d.Focus(IDC_TL_TITLE);
    d.SetText(IDC_TL_TITLE, L"");
    d.Type(L"\u00C9t\u00E9 \u2013 Stra\u00DFe");
    d.Click(IDOK);
  }));
  EXPECT_EQ(dialog->albumTitle, "Ete - Strasse");
  EXPECT_EQ(dialog->tracks[1].title, "Petit Cafe");
  EXPECT_EQ(dialog->tracks[1].artist, "Zoe - \x8D\x60");  // 港 kept
}

TEST_F(TrackList, CancelDropsEveryEditIncludingThoseOfTheTrackDialog) {
  EXPECT_FALSE(Run([&](test::DialogDriver& d) {
    harness.On(IDD_TRACK_INFO, [](test::DialogDriver& info) {
      info.SetText(IDC_TI_TITLE, L"confirmed");
      info.Enter();
    });
    d.DoubleClickRow(IDC_TL_LIST, 0);
    EXPECT_EQ(d.Cell(IDC_TL_LIST, 0, 1), L"confirmed");
    d.Click(IDC_TL_CDTEXT);
    d.Escape();
  }));
  // The caller reads nothing after Cancel; the disc it was opened on is untouched.
  EXPECT_EQ(disc, Disc());
}

TEST_F(TrackList, WithoutCdTextTheButtonIsGrey) {
  disc.hasCdText = 0;
  Run([](test::DialogDriver& d) {
    EXPECT_FALSE(d.Enabled(IDC_TL_CDTEXT));
    d.Mnemonic(L'c');
    EXPECT_EQ(d.Cell(IDC_TL_LIST, 0, 1), L"Own title");
    d.Escape();
  });
}

TEST_F(TrackList, TabOrderAndMnemonics) {
  Run([](test::DialogDriver& d) {
    EXPECT_EQ(d.FocusId(), IDC_TL_TITLE);
    d.ClickRow(IDC_TL_LIST, 0);
    d.Focus(IDC_TL_TITLE);
    EXPECT_EQ(d.TabOrder(),
              (std::vector<int>{IDC_TL_ARTIST, IDC_TL_LIST, IDC_TL_CDTEXT, IDC_TL_EDIT, IDOK, IDCANCEL, IDC_TL_TITLE}));
    d.Mnemonic(L'r');
    EXPECT_EQ(d.FocusId(), IDC_TL_LIST);
    d.Mnemonic(L'a');
    EXPECT_EQ(d.FocusId(), IDC_TL_ARTIST);
    d.Mnemonic(L't');
    EXPECT_EQ(d.FocusId(), IDC_TL_TITLE);
    d.Escape();
  });
}

}  // namespace
}  // namespace deck
