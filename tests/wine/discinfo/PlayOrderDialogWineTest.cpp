// The play-order dialog through its template: list clicks, buttons, keys, the limit.
#include <gtest/gtest.h>
#include <windows.h>

#include "discinfo/win32/PlayOrderDialog.h"
#include "platform/win32/SystemTextForm.h"
#include "resources/resource.h"
#include "ui/win32/MessageBox.h"
#include "wine/DialogHarness.h"

namespace deck {
namespace {

// Five audio tracks (1:00, 2:00, ... 5:00 long) and a data track 6; the disc ends at 25:30.
DiscInfo FiveAudioTracks() {
  DiscInfo d;
  for (int i = 0; i < 6; ++i) {
    TrackInfo t;
    t.kind = 1;
    t.number = i + 1;
    t.length = 4500 * (i + 1);
    t.controlAdr = i == 5 ? 0x04 : 0;
    t.cdText.title = "Song " + std::to_string(i + 1);
    d.tracks.push_back(t);
    if (i < 5) d.normalOrder.push_back(i);
  }
  d.tracks[1].title = "\x8F\xAC\x82\xB3\x82\xC8\x92\xB9";  // 小さな鳥 (user's own title)
  d.trackCount = 6;
  d.endOfDisc = 4500 * 25 + 75 * 30;
  return d;
}

struct PlayOrder : ::testing::Test {
  DiscInfo disc = FiveAudioTracks();
  test::DialogHarness harness;

  // Runs the dialog with the script; the program it ends with, or nothing on Cancel.
  bool Run(test::DialogHarness::Script script, PlayList* out = nullptr) {
    harness.On(IDD_PLAY_ORDER, std::move(script));
    PlayOrderDialog dialog(nullptr, disc);
    const bool ok = dialog.Run(nullptr);
    if (out) *out = dialog.program;
    return ok;
  }
};

TEST_F(PlayOrder, OpensWithTheDiscOnTheLeftAndTheProgramOnTheRight) {
  disc.programOrder = {4, 0, 9};  // position 9 names no track: no line, but it stays
  PlayList out;
  EXPECT_TRUE(Run(
      [](test::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), L"再生曲順編集");
        EXPECT_EQ(d.Lines(IDC_PO_DISC_TRACKS),
                  (std::vector<std::wstring>{L"ﾄﾗｯｸ  1\t(  1 : 00) Song 1", L"ﾄﾗｯｸ  2\t(  2 : 00) 小さな鳥",
                                             L"ﾄﾗｯｸ  3\t(  3 : 00) Song 3", L"ﾄﾗｯｸ  4\t(  4 : 00) Song 4",
                                             L"ﾄﾗｯｸ  5\t(  5 : 00) Song 5"}));
        // The whole disc: six tracks and its end, not the sum of the audio lines.
        EXPECT_EQ(d.Text(IDC_PO_DISC_COUNT), L"ﾄﾗｯｸ数 ： 6");
        EXPECT_EQ(d.Text(IDC_PO_DISC_TIME), L"ﾄｰﾀﾙ時間 ：  25 ：30");
        EXPECT_EQ(d.Lines(IDC_PO_PROGRAM),
                  (std::vector<std::wstring>{L"ﾄﾗｯｸ  5\t(  5 : 00) Song 5", L"ﾄﾗｯｸ  1\t(  1 : 00) Song 1"}));
        EXPECT_EQ(d.Text(IDC_PO_PROGRAM_COUNT), L"ﾄﾗｯｸ数 ： 2");
        EXPECT_EQ(d.Text(IDC_PO_PROGRAM_TIME), L"ﾄｰﾀﾙ時間 ：   6 ：00");
        for (int id : {IDC_PO_ADD, IDC_PO_DELETE, IDC_PO_UP, IDC_PO_DOWN}) EXPECT_FALSE(d.Enabled(id)) << id;
        EXPECT_TRUE(d.Enabled(IDC_PO_CLEAR));
        EXPECT_EQ(d.FocusId(), IDC_PO_DISC_TRACKS);
        d.Enter();
      },
      &out));
  EXPECT_EQ(out, (PlayList{4, 0, 9}));
}

// A list's picture as WM_PRINTCLIENT paints it through the given procedure.
std::vector<COLORREF> Printed(HWND list, WNDPROC proc, RECT& client) {
  ::GetClientRect(list, &client);
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, client.right, client.bottom);
  ::ReleaseDC(nullptr, screen);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  ::CallWindowProcA(proc, list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < client.bottom; ++y)
    for (int x = 0; x < client.right; ++x) pixels.push_back(::GetPixel(dc, x, y));
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  return pixels;
}

// On 95/98 the list takes code page 932 bytes, which have no "é": the line keeps its plain
// form for the list's own uses and is painted over from its characters. Lines code page
// 932 holds stay the list's own painting, pixel for pixel.
TEST_F(PlayOrder, OnTheAnsiFormALatinTitleIsPaintedWithItsAccent) {
  // The program's own texts reach the 95/98 controls in the system's code page.
  if (::GetACP() != 932) GTEST_SKIP() << "95/98 show the program's texts on a Japanese system only";
  ScopedTextForm ansi(TextForm::Ansi);
  disc.tracks[2].cdText = {.title = "Caf\xE9", .characterCode = kCdTextIso8859_1};
  EXPECT_TRUE(Run([](test::DialogDriver& d) {
    EXPECT_EQ(d.Lines(IDC_PO_DISC_TRACKS)[2], L"ﾄﾗｯｸ  3\t(  3 : 00) Cafe");
    HWND list = d.Item(IDC_PO_DISC_TRACKS);
    ::SendMessageA(list, LB_SETSEL, FALSE, -1);
    WNDCLASSA own{};
    ASSERT_TRUE(::GetClassInfoA(nullptr, "LISTBOX", &own));
    RECT client{};
    const std::vector<COLORREF> shown = Printed(list, reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(list, GWLP_WNDPROC)), client);
    const std::vector<COLORREF> plain = Printed(list, own.lpfnWndProc, client);
    RECT line[5];
    for (int i = 0; i < 5; ++i) ::SendMessageA(list, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&line[i]));
    auto differ = [&](const RECT& r) {
      int n = 0;
      for (int y = r.top; y < r.bottom && y < client.bottom; ++y)
        for (int x = r.left; x < r.right && x < client.right; ++x)
          n += shown[static_cast<std::size_t>(y * client.right + x)] != plain[static_cast<std::size_t>(y * client.right + x)];
      return n;
    };
    EXPECT_GT(differ(line[2]), 5) << "painted from its characters";
    for (int i : {0, 1, 3, 4}) EXPECT_EQ(differ(line[i]), 0) << i;
    d.Enter();
  }));
}

TEST_F(PlayOrder, AnEmptyProgramShowsNoTotals) {
  disc.normalOrder.clear();
  Run([](test::DialogDriver& d) {
    for (int id : {IDC_PO_DISC_COUNT, IDC_PO_DISC_TIME, IDC_PO_PROGRAM_COUNT, IDC_PO_PROGRAM_TIME})
      EXPECT_EQ(d.Text(id), L"") << id;
    EXPECT_FALSE(d.Enabled(IDC_PO_CLEAR));
    d.Escape();
  });
}

TEST_F(PlayOrder, At198FiveMoreAddTwoAndTellTheLimit) {
  disc.programOrder.assign(198, 2);
  PlayList out;
  EXPECT_TRUE(Run(
      [&](test::DialogDriver& d) {
        d.SelectLines(IDC_PO_DISC_TRACKS, {4, 0, 1, 2, 3});
        EXPECT_EQ(d.SelectedLines(IDC_PO_DISC_TRACKS), (std::vector<int>{0, 1, 2, 3, 4}));
        ASSERT_TRUE(d.Enabled(IDC_PO_ADD));
        d.Click(IDC_PO_ADD);
        ASSERT_EQ(harness.boxes.size(), 1u);
        EXPECT_EQ(harness.boxes[0].text, L"これ以上トラックは追加できません。");
        EXPECT_EQ(harness.boxes[0].caption, L"再生曲順編集");
        EXPECT_EQ(harness.boxes[0].type, UINT(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_EQ(d.LineCount(IDC_PO_PROGRAM), 200);
        EXPECT_EQ(d.Text(IDC_PO_PROGRAM_COUNT), L"ﾄﾗｯｸ数 ： 200");
        EXPECT_EQ(d.Text(IDC_PO_PROGRAM_TIME), L"ﾄｰﾀﾙ時間 ：  597 ：00");  // 198 × 3:00 + 1:00 + 2:00
        d.Mnemonic(L'a');  // full: nothing more, the message again
        EXPECT_EQ(harness.boxes.size(), 2u);
        d.Enter();
      },
      &out));
  ASSERT_EQ(out.size(), 200u);
  EXPECT_EQ(out[198], 0);  // the first two selected lines, in list order
  EXPECT_EQ(out[199], 1);
}

// What the program list is told while lines are added to a long program.
WNDPROC programListProc = nullptr;
int programResets = 0, programLineChanges = 0;
LRESULT CALLBACK CountingListProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == LB_RESETCONTENT) ++programResets;
  if (m == LB_ADDSTRING || m == LB_INSERTSTRING || m == LB_DELETESTRING) ++programLineChanges;
  return ::CallWindowProcW(programListProc, h, m, w, l);
}

TEST_F(PlayOrder, AddingToALongProgramAddsOnlyTheNewLines) {
  disc.programOrder.assign(150, 2);
  programResets = programLineChanges = 0;
  EXPECT_TRUE(Run([&](test::DialogDriver& d) {
    HWND list = d.Item(IDC_PO_PROGRAM);
    d.ClickLine(IDC_PO_PROGRAM, 3);  // a selection in the program goes with the add
    programListProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingListProc)));
    d.SelectLines(IDC_PO_DISC_TRACKS, {4, 0});
    d.Click(IDC_PO_ADD);
    ::SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(programListProc));
    EXPECT_EQ(programResets, 0);
    EXPECT_EQ(programLineChanges, 2);
    ASSERT_EQ(d.LineCount(IDC_PO_PROGRAM), 152);
    EXPECT_EQ(d.Line(IDC_PO_PROGRAM, 149), L"ﾄﾗｯｸ  3\t(  3 : 00) Song 3");
    EXPECT_EQ(d.Line(IDC_PO_PROGRAM, 150), L"ﾄﾗｯｸ  1\t(  1 : 00) Song 1");
    EXPECT_EQ(d.Line(IDC_PO_PROGRAM, 151), L"ﾄﾗｯｸ  5\t(  5 : 00) Song 5");
    EXPECT_EQ(d.Text(IDC_PO_PROGRAM_COUNT), L"ﾄﾗｯｸ数 ： 152");
    EXPECT_EQ(d.Text(IDC_PO_PROGRAM_TIME), L"ﾄｰﾀﾙ時間 ：  456 ：00");  // 150 × 3:00 + 1:00 + 5:00
    EXPECT_TRUE(d.SelectedLines(IDC_PO_PROGRAM).empty());
    EXPECT_FALSE(d.Enabled(IDC_PO_DELETE));
    // The new lines' data are their places in the program: deleting the last removes it.
    d.ClickLine(IDC_PO_PROGRAM, 151);
    d.Mnemonic(L'd');
    EXPECT_EQ(d.LineCount(IDC_PO_PROGRAM), 151);
    EXPECT_EQ(d.Line(IDC_PO_PROGRAM, 150), L"ﾄﾗｯｸ  1\t(  1 : 00) Song 1");
    d.Enter();
  }));
}

TEST_F(PlayOrder, TheSameTrackTwiceAndDeletingOneOfThem) {
  PlayList out;
  Run(
      [&](test::DialogDriver& d) {
        d.DoubleClickLine(IDC_PO_DISC_TRACKS, 2);  // a double-click adds
        d.ClickLine(IDC_PO_DISC_TRACKS, 2);
        d.Mnemonic(L'a');
        d.ClickLine(IDC_PO_DISC_TRACKS, 0);
        d.Click(IDC_PO_ADD);
        EXPECT_EQ(d.LineCount(IDC_PO_PROGRAM), 3);
        EXPECT_TRUE(harness.boxes.empty());
        EXPECT_EQ(d.Line(IDC_PO_PROGRAM, 0), d.Line(IDC_PO_PROGRAM, 1));
        d.ClickLine(IDC_PO_PROGRAM, 1);
        EXPECT_TRUE(d.Enabled(IDC_PO_DELETE));
        d.Mnemonic(L'd');
        EXPECT_EQ(d.Lines(IDC_PO_PROGRAM),
                  (std::vector<std::wstring>{L"ﾄﾗｯｸ  3\t(  3 : 00) Song 3", L"ﾄﾗｯｸ  1\t(  1 : 00) Song 1"}));
        EXPECT_FALSE(d.Enabled(IDC_PO_DELETE));  // nothing selected after the refresh
        d.DoubleClickLine(IDC_PO_PROGRAM, 1);       // a double-click deletes
        EXPECT_EQ(d.LineCount(IDC_PO_PROGRAM), 1);
        d.Enter();
      },
      &out);
  EXPECT_EQ(out, PlayList{2});
}

TEST_F(PlayOrder, MovingWrapsAtBothEndsAndKeepsTheLineSelected) {
  disc.programOrder = {0, 1, 2, 3};
  PlayList out;
  Run(
      [&](test::DialogDriver& d) {
        d.ClickLine(IDC_PO_PROGRAM, 0);
        EXPECT_TRUE(d.Enabled(IDC_PO_UP));
        EXPECT_TRUE(d.Enabled(IDC_PO_DOWN));
        d.Click(IDC_PO_UP);  // the top line up: it becomes the bottom line
        EXPECT_EQ(d.Line(IDC_PO_PROGRAM, 3), L"ﾄﾗｯｸ  1\t(  1 : 00) Song 1");
        EXPECT_EQ(d.SelectedLines(IDC_PO_PROGRAM), std::vector<int>{3});
        d.Mnemonic(L'o');  // the bottom line down: back to the top
        EXPECT_EQ(d.Line(IDC_PO_PROGRAM, 0), L"ﾄﾗｯｸ  1\t(  1 : 00) Song 1");
        EXPECT_EQ(d.SelectedLines(IDC_PO_PROGRAM), std::vector<int>{0});
        d.Mnemonic(L'o');
        EXPECT_EQ(d.SelectedLines(IDC_PO_PROGRAM), std::vector<int>{1});
        d.Mnemonic(L'u');
        d.Mnemonic(L'u');
        EXPECT_EQ(d.SelectedLines(IDC_PO_PROGRAM), std::vector<int>{3});
        // Two lines: no moving, deleting still.
        d.SelectLines(IDC_PO_PROGRAM, {0, 2});
        EXPECT_FALSE(d.Enabled(IDC_PO_UP));
        EXPECT_FALSE(d.Enabled(IDC_PO_DOWN));
        EXPECT_TRUE(d.Enabled(IDC_PO_DELETE));
        d.Enter();
      },
      &out);
  EXPECT_EQ(out, (PlayList{1, 2, 3, 0}));
}

TEST_F(PlayOrder, ClearEmptiesTheProgramAndCancelKeepsNothing) {
  disc.programOrder = {0, 1};
  PlayList out;
  EXPECT_TRUE(Run(
      [](test::DialogDriver& d) {
        d.Mnemonic(L'c');
        EXPECT_EQ(d.LineCount(IDC_PO_PROGRAM), 0);
        EXPECT_FALSE(d.Enabled(IDC_PO_CLEAR));
        EXPECT_EQ(d.Text(IDC_PO_PROGRAM_COUNT), L"");
        d.Click(IDOK);
      },
      &out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(Run([](test::DialogDriver& d) {
    d.DoubleClickLine(IDC_PO_DISC_TRACKS, 0);
    d.Click(IDCANCEL);
  }));
}

TEST_F(PlayOrder, TabOrderAndGroupMnemonics) {
  disc.programOrder = {0};
  Run([](test::DialogDriver& d) {
    d.ClickLine(IDC_PO_DISC_TRACKS, 0);
    d.ClickLine(IDC_PO_PROGRAM, 0);
    d.Focus(IDC_PO_DISC_TRACKS);
    EXPECT_EQ(d.TabOrder(), (std::vector<int>{IDC_PO_ADD, IDC_PO_PROGRAM, IDC_PO_DELETE, IDC_PO_CLEAR, IDC_PO_UP,
                                              IDC_PO_DOWN, IDOK, IDCANCEL, IDC_PO_DISC_TRACKS}));
    d.Mnemonic(L'p');
    EXPECT_EQ(d.FocusId(), IDC_PO_PROGRAM);
    d.Mnemonic(L's');
    EXPECT_EQ(d.FocusId(), IDC_PO_DISC_TRACKS);
    d.Escape();
  });
}

}  // namespace
}  // namespace deck
