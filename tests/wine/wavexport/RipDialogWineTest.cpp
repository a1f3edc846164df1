// The track saving dialog through its real template on an emulated machine whose drive
// holds a generated disc: rows and totals, check marks by click and Space, a whole run,
// a stop during a run and keys typed during one (also over a drive as fast as an image
// drive), a disk that fills and other failures named by track, file and reason, the
// refusal to close while running, and the refusal of an
// image drive's own files (also over a real image drive).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>

#include "ExportTestParts.h"
#include "native/wavexport/RipRig.h"
#include "cdrom/DriveDiscovery.h"
#include "imagedrive/ImageEntry.h"
#include "imagedrive/win32/ProductSystem.h"
#include "platform/ErrorText.h"
#include "platform/ForwardingSystem.h"
#include "platform/win32/Win32System.h"
#include "platform/win32/SystemTextForm.h"
#include "resources/resource.h"
#include "wavexport/DestinationRules.h"
#include "wavexport/win32/COrgFileDlg.h"
#include "wavexport/win32/RipDialog.h"
#include "wine/DialogHarness.h"
#include "wine/TempFolder.h"

namespace {

using deck::test::DialogDriver;
using deck::wav::RipDialog;
using ripwine::FakeShell;
using ripwine::PumpUntil;
using ripwine::S;

// The bytes a WAV file of these sectors must hold: the header written out by hand, then
// the sectors as the image gives them.
std::vector<std::uint8_t> ExpectedWav(const deck::emu::DiscImage& disc, std::uint32_t lba, std::uint32_t count) {
  const std::uint32_t data = count * 2352;
  std::vector<std::uint8_t> out;
  auto put = [&](const char* s) { out.insert(out.end(), s, s + 4); };
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  put("RIFF"), u32(36 + data), put("WAVE"), put("fmt "), u32(16), u16(1), u16(2), u32(44100), u32(176400), u16(4),
      u16(16), put("data"), u32(data);
  std::vector<std::uint8_t> samples(data);
  disc.ReadSectors(lba, count, samples.data());
  out.insert(out.end(), samples.begin(), samples.end());
  return out;
}

std::string Text(DialogDriver& d, int id) { return deck::To932(d.Text(id)); }
std::string Cell(DialogDriver& d, int row, int column) { return deck::To932(d.Cell(IDC_RIP_LIST, row, column)); }
int Image(DialogDriver& d, int row) { return d.RowImage(IDC_RIP_LIST, row); }
// The control's own visibility (the harness keeps the dialog itself hidden).
bool Shown(DialogDriver& d, int id) { return (::GetWindowLongW(d.Item(id), GWL_STYLE) & WS_VISIBLE) != 0; }
int Pos(DialogDriver& d, int id) { return static_cast<int>(::SendMessageW(d.Item(id), PBM_GETPOS, 0, 0)); }
bool CloseGreyed(DialogDriver& d) {
  return (::GetMenuState(::GetSystemMenu(d.hwnd(), FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) != 0;
}
// A left click on a row at x in the list's own coordinates, with the cursor there: the
// dialog asks where the mouse was when the list reported the click.
void ClickAt(DialogDriver& d, int row, int x) {
  HWND list = d.Item(IDC_RIP_LIST);
  RECT r{};
  ListView_GetItemRect(list, row, &r, LVIR_BOUNDS);
  POINT p{x, (r.top + r.bottom) / 2}, screen = p;
  ::ClientToScreen(list, &screen);
  ::SetCursorPos(screen.x, screen.y);
  ::PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  ::SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  PumpUntil(d.hwnd(), [] {
    MSG m;
    return !::PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
  });
}

class RipDialogTest : public ::testing::Test {
 protected:
  RipDialogTest() : image(deck::emu::GeneratedDisc({26, 30, 40})), rig(deck::test::Family::Nt, image) {
    rig.engine->ReadDiscInfo(disc, 0);
  }
  // "全て選択(&A)..." with the destination dialog confirming the folder and base TRACK.
  void SelectAll(DialogDriver& d, const std::string& folder) {
    harness.On(IDD_DESTINATION, [folder](DialogDriver& dest) {
      dest.SetText(IDC_DEST_FOLDER, deck::WideFrom932(folder));
      dest.Focus(IDC_DEST_FOLDER);
      dest.Enter();
    });
    Keys(d).Mnemonic(L'a');
  }
  // Keys go to the control with the focus. Another program's window on the same display
  // can take the activation (and the focus with it) at any time, so every key sequence
  // starts from a control of this dialog.
  static DialogDriver& Keys(DialogDriver& d) {
    if (::GetFocus() == nullptr || (::GetFocus() != d.hwnd() && !::IsChild(d.hwnd(), ::GetFocus())))
      d.Focus(IDOK);
    return d;
  }
  // Every track saved to C:\WAV by keys, closed with Enter; the run's one message box.
  void SaveEveryTrack(RipDialog& dialog) {
    harness.On(IDD_RIP, [&](DialogDriver& d) {
      SelectAll(d, "C:\\WAV");
      Keys(d).Mnemonic(L's');
      PumpUntil(d.hwnd(), [&] { return !dialog.running(); });
      Keys(d).Enter();
    });
    EXPECT_EQ(dialog.Run(nullptr), IDOK);
    ASSERT_EQ(harness.boxes.size(), 1u);
  }
  std::string Path(int track) const { return "C:\\WAV\\TRACK0" + std::to_string(track) + ".WAV"; }
  std::vector<std::uint8_t> Expected(int track) const {
    const auto& t = image.tracks.at(static_cast<std::size_t>(track - 1));
    return ExpectedWav(image, t.start, t.length);
  }
  std::string Box(std::size_t i) const { return i < harness.boxes.size() ? deck::To932(harness.boxes[i].text) : ""; }

  deck::emu::DiscImage image;
  deck::test::RipRig rig;
  deck::DiscInfo disc;
  FakeShell shell;
  deck::test::DialogHarness harness;
};

// The list's picture, as WM_PRINTCLIENT paints it (the harness keeps the dialog hidden).
struct Printed {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  explicit Printed(HWND w) {
    RECT r{};
    ::GetClientRect(w, &r);
    HDC screen = ::GetDC(nullptr);
    dc = ::CreateCompatibleDC(screen);
    bitmap = ::CreateCompatibleBitmap(screen, r.right, r.bottom);
    ::ReleaseDC(nullptr, screen);
    old = ::SelectObject(dc, bitmap);
    ::SendMessageW(w, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  }
  ~Printed() {
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
  }
};

// On 95/98 the list takes code page 932 bytes, which have no "é": the row keeps the plain
// form for the list's own uses and is painted from its characters, so a Latin-1 block's
// "Ça été" does not look like a title typed as "Ca ete".
TEST_F(RipDialogTest, OnTheAnsiFormALatinTitleIsPaintedWithItsAccent) {
  deck::ScopedTextForm ansi(deck::TextForm::Ansi);
  disc.tracks[0].cdText = {.title = "\xC7\x61 \xE9t\xE9", .characterCode = deck::kCdTextIso8859_1};
  disc.tracks[1].title = "Ca ete";
  RipDialog dialog(*rig.sys, *rig.engine, disc, shell);
  harness.On(IDD_RIP, [&](DialogDriver& d) {
    EXPECT_EQ(d.Cell(IDC_RIP_LIST, 0, 0), L"Ca ete");
    EXPECT_EQ(d.Cell(IDC_RIP_LIST, 1, 0), L"Ca ete");
    HWND list = d.Item(IDC_RIP_LIST);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    RECT first{}, second{};
    ListView_GetItemRect(list, 0, &first, LVIR_LABEL);
    ListView_GetItemRect(list, 1, &second, LVIR_LABEL);
    ASSERT_EQ(first.right - first.left, second.right - second.left);
    const Printed p(list);
    const COLORREF window = ::GetSysColor(COLOR_WINDOW);
    int differ = 0, ink = 0;
    for (int y = 0; y < first.bottom - first.top; ++y)
      for (int x = 0; x < first.right - first.left; ++x) {
        const COLORREF a = ::GetPixel(p.dc, first.left + x, first.top + y);
        ink += a != window;
        differ += a != ::GetPixel(p.dc, second.left + x, second.top + y);
      }
    EXPECT_GT(ink, 20);
    EXPECT_GT(differ, 5) << "drawn as its plain form";  // three accents
    Keys(d).Escape();
  });
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
}

TEST_F(RipDialogTest, RowsTotalsAndCheckMarks) {
  RipDialog dialog(*rig.sys, *rig.engine, disc, shell);
  harness.On(IDD_RIP, [&](DialogDriver& d) {
    EXPECT_EQ(d.RowCount(IDC_RIP_LIST), 3);
    EXPECT_EQ(d.ColumnTitle(IDC_RIP_LIST, 1), L"時　間");
    EXPECT_EQ(Cell(d, 0, 0), S(L"トラック   1"));
    EXPECT_EQ(Cell(d, 1, 1), "0:00");
    EXPECT_EQ(Cell(d, 2, 2), "92");  // 40 sectors, 94,080 bytes
    EXPECT_EQ(Text(d, IDC_RIP_TOTAL), S(L"0：00  (0 KB)"));
    EXPECT_FALSE(d.Enabled(IDC_RIP_START));
    EXPECT_EQ(d.Text(IDC_RIP_START), L"開始(&S)");
    for (int id : {IDC_RIP_STATUS, IDC_RIP_TRACK_PROGRESS, IDC_RIP_RUN_LABEL, IDC_RIP_RUN_PROGRESS})
      EXPECT_FALSE(Shown(d, id)) << id;
    for (int id : {IDC_RIP_LIST, IDC_RIP_SELECT_ALL, IDC_RIP_CLEAR_ALL, IDC_RIP_EDIT_NAME, IDC_RIP_MAX_SPEED})
      EXPECT_TRUE(d.Enabled(id)) << id;
    EXPECT_FALSE(CloseGreyed(d));
    EXPECT_TRUE(d.Checked(IDC_RIP_MAX_SPEED));
    // Tab passes the start button while it is disabled.
    d.Focus(IDC_RIP_LIST);
    EXPECT_EQ(d.TabOrder(), (std::vector<int>{IDC_RIP_SELECT_ALL, IDC_RIP_CLEAR_ALL, IDC_RIP_EDIT_NAME,
                                              IDC_RIP_MAX_SPEED, IDOK, IDC_RIP_LIST}));
    d.Mnemonic(L'm');
    EXPECT_FALSE(d.Checked(IDC_RIP_MAX_SPEED));
    d.Mnemonic(L'm');
    EXPECT_TRUE(d.Checked(IDC_RIP_MAX_SPEED));
    // x = 16 is still the check box: row 2 is checked and the run can start.
    ClickAt(d, 1, 16);
    EXPECT_EQ(Image(d, 1), 1);
    EXPECT_EQ(Text(d, IDC_RIP_TOTAL), S(L"0：00  (69 KB)"));
    EXPECT_TRUE(d.Enabled(IDC_RIP_START));
    // x = 17 only selects the row; Space then toggles it.
    ClickAt(d, 2, 17);
    EXPECT_EQ(Image(d, 2), 0);
    d.Focus(IDC_RIP_LIST);
    d.Key(VK_SPACE);
    EXPECT_EQ(Image(d, 2), 1);
    EXPECT_EQ(Text(d, IDC_RIP_TOTAL), S(L"0：00  (161 KB)"));
    Keys(d).Mnemonic(L'c');
    EXPECT_EQ(Image(d, 1), 0);
    EXPECT_EQ(Image(d, 2), 0);
    EXPECT_EQ(Text(d, IDC_RIP_TOTAL), S(L"0：00  (0 KB)"));
    EXPECT_FALSE(d.Enabled(IDC_RIP_START));
    Keys(d).Escape();
  });
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
}

// In both forms of the system's window functions (ANSI on the 95/98 family).
class RipDialogForms : public RipDialogTest, public ::testing::WithParamInterface<deck::TextForm> {};
INSTANTIATE_TEST_SUITE_P(Forms, RipDialogForms, ::testing::Values(deck::TextForm::Wide, deck::TextForm::Ansi));

TEST_P(RipDialogForms, AWholeRunSavesTheImagesBytes) {
  deck::ScopedTextForm form(GetParam());
  disc.tracks[0].title = "\x8f\x74\x82\xcc\x8a\x43";  // 春の海
  RipDialog dialog(*rig.sys, *rig.engine, disc, shell);
  dialog.folder() = "C:\\WAV";
  harness.On(IDD_RIP, [&](DialogDriver& d) {
    // (The harness makes the dialog itself a Unicode window; its controls keep the form.)
    EXPECT_EQ(::IsWindowUnicode(d.Item(IDOK)) != FALSE, GetParam() == deck::TextForm::Wide);
    EXPECT_EQ(d.Cell(IDC_RIP_LIST, 0, 0), L"春の海");
    EXPECT_EQ(d.ColumnTitle(IDC_RIP_LIST, 2), L"サイズ(KB)");
    SelectAll(d, "C:\\WAV");
    for (int row = 0; row < 3; ++row) {
      EXPECT_EQ(Image(d, row), 1);
      EXPECT_EQ(Cell(d, row, 3), Path(row + 1));
    }
    EXPECT_EQ(Text(d, IDC_RIP_TOTAL), S(L"0：01  (221 KB)"));
    Keys(d).Mnemonic(L's');
    PumpUntil(d.hwnd(), [&] { return !dialog.running(); });
    EXPECT_EQ(d.Text(IDC_RIP_START), L"開始(&S)");
    // Finished: the dialog is idle again.
    for (int id : {IDC_RIP_LIST, IDC_RIP_SELECT_ALL, IDC_RIP_CLEAR_ALL, IDC_RIP_EDIT_NAME, IDC_RIP_MAX_SPEED})
      EXPECT_TRUE(d.Enabled(id)) << id;
    for (int id : {IDC_RIP_STATUS, IDC_RIP_TRACK_PROGRESS, IDC_RIP_RUN_LABEL, IDC_RIP_RUN_PROGRESS})
      EXPECT_FALSE(Shown(d, id)) << id;
    EXPECT_FALSE(CloseGreyed(d));
    Keys(d).Enter();
  });
  EXPECT_EQ(dialog.Run(nullptr), IDOK);
  ASSERT_EQ(harness.boxes.size(), 1u);
  EXPECT_EQ(harness.boxes[0].text, L"正常に終了しました。");
  EXPECT_EQ(harness.boxes[0].caption, L"ｵｰﾃﾞｨｵﾄﾗｯｸをWAVﾌｧｲﾙに保存");
  EXPECT_EQ(harness.boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
  for (int track = 1; track <= 3; ++track) {
    auto bytes = rig.sys->FileBytes(Path(track));
    ASSERT_TRUE(bytes.has_value()) << track;
    EXPECT_TRUE(*bytes == Expected(track)) << track;
  }
  EXPECT_EQ(dialog.folder(), "C:\\WAV");
}

// With offset correction and secure reading asked for (the settings key's values), a run
// over a drive that reads 667 samples early and has a scratch still saves the disc's own
// samples; only the last 667 samples of the disc, which the drive cannot reach, are silence.
TEST_F(RipDialogTest, ARunWithOffsetAndSecureReadingSavesTheDiscsSamples) {
  rig.drive.SetReadOffset(667);
  rig.drive.SetDamage({{40, 3, deck::emu::DamageKind::Unstable}});
  RipDialog dialog(*rig.sys, *rig.engine, disc, shell);
  dialog.folder() = "C:\\WAV";
  dialog.SetReadPlan(667, true);
  ASSERT_NO_FATAL_FAILURE(SaveEveryTrack(dialog));
  EXPECT_EQ(harness.boxes[0].text, L"正常に終了しました。\n\n"
                                   L"トラック  1：正常に読み込みました。\n"
                                   L"トラック  2：読み直して修復しました。\n"
                                   L"トラック  3：正常に読み込みました。");
  EXPECT_EQ(harness.boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
  for (int track = 1; track <= 3; ++track) {
    auto bytes = rig.sys->FileBytes(Path(track));
    ASSERT_TRUE(bytes.has_value()) << track;
    std::vector<std::uint8_t> want = Expected(track);
    if (track == 3) std::fill(want.end() - 667 * 4, want.end(), 0);
    EXPECT_TRUE(*bytes == want) << track;
  }
}

// Damage secure reading cannot put right is not a success: the result names each track's
// outcome, and the file that holds the damage is kept beside the good ones (it is the best
// the drive gives) with only the damaged sectors differing from the disc.
TEST_F(RipDialogTest, DamageThatRemainsIsReportedPerTrackAndFailsTheRun) {
  std::vector<deck::emu::DamageRange> damage;
  std::string error;
  ASSERT_TRUE(deck::emu::ParseDamage("# a hole in track 2; a scratch in track 3 that reads wrong first\n"
                                     "30 2 c2\n"
                                     "71 3 unstable\n",
                                     damage, error))
      << error;
  rig.drive.SetDamage(damage);
  RipDialog dialog(*rig.sys, *rig.engine, disc, shell);
  dialog.SetReadPlan(0, true);
  ASSERT_NO_FATAL_FAILURE(SaveEveryTrack(dialog));
  EXPECT_EQ(harness.boxes[0].text, L"読み込みは終了しましたが、読み直しても正しく読めなかった部分があります。\n\n"
                                   L"トラック  1：正常に読み込みました。\n"
                                   L"トラック  2：2 セクタを正しく読めませんでした。\n"
                                   L"トラック  3：読み直して修復しました。");
  EXPECT_EQ(harness.boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
  for (int track : {1, 3}) EXPECT_TRUE(rig.sys->FileBytes(Path(track)) == Expected(track)) << track;
  auto second = rig.sys->FileBytes(Path(2));
  ASSERT_TRUE(second.has_value());
  const std::vector<std::uint8_t> want = Expected(2);
  ASSERT_EQ(second->size(), want.size());
  constexpr std::size_t kHeader = 44, kWrongFrom = kHeader + 4 * 2352, kWrongTo = kWrongFrom + 2 * 2352;
  EXPECT_TRUE(std::equal(want.begin(), want.begin() + kWrongFrom, second->begin()));
  EXPECT_FALSE(std::equal(want.begin() + kWrongFrom, want.begin() + kWrongTo, second->begin() + kWrongFrom));
  EXPECT_TRUE(std::equal(want.begin() + kWrongTo, want.end(), second->begin() + kWrongTo));
}

TEST_F(RipDialogTest, StopDuringARunKeepsTheFilesBefore) {
  // The worker waits at the first read of track 2 until the test has pressed stop, so the
  // stop lands in that track whatever the speed of either thread.
  HANDLE stopped = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const std::uint32_t track2 = image.tracks[1].start;
  rig.log.duringRead = [&](const deck::test::ReadCall& c) {
    if (c.lba == track2) ::WaitForSingleObject(stopped, 20000);
  };
  RipDialog dialog(*rig.sys, *rig.engine, disc, shell);
  harness.On(IDD_RIP, [&](DialogDriver& d) {
    SelectAll(d, "C:\\WAV");
    Keys(d).Mnemonic(L's');
    PumpUntil(d.hwnd(), [&] { return Text(d, IDC_RIP_STATUS) == S(L"トラック  2 変換中"); });
    EXPECT_TRUE(dialog.running());
    EXPECT_EQ(d.Text(IDC_RIP_START), L"中止(&S)");
    for (int id : {IDC_RIP_LIST, IDC_RIP_SELECT_ALL, IDC_RIP_CLEAR_ALL, IDC_RIP_EDIT_NAME, IDC_RIP_MAX_SPEED})
      EXPECT_FALSE(d.Enabled(id)) << id;
    for (int id : {IDC_RIP_STATUS, IDC_RIP_TRACK_PROGRESS, IDC_RIP_RUN_LABEL, IDC_RIP_RUN_PROGRESS})
      EXPECT_TRUE(Shown(d, id)) << id;
    EXPECT_EQ(d.SelectedRow(IDC_RIP_LIST), 1);
    // 26 + 13 of 96 sectors handed to the reader; 13 of track 2's 30.
    EXPECT_EQ(Pos(d, IDC_RIP_RUN_PROGRESS), 40);
    EXPECT_EQ(Pos(d, IDC_RIP_TRACK_PROGRESS), 43);
    EXPECT_TRUE(CloseGreyed(d));
    // Closing is refused while the run goes on.
    Keys(d).Escape();
    d.Click(IDOK);
    ASSERT_EQ(harness.boxes.size(), 2u);
    EXPECT_EQ(harness.boxes[0].text, L"ダイアログを閉じる前に、作業を中止してください。");
    EXPECT_EQ(harness.boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_TRUE(dialog.running());
    Keys(d).Mnemonic(L's');
    ::SetEvent(stopped);
    PumpUntil(d.hwnd(), [&] { return !dialog.running(); });
    EXPECT_FALSE(CloseGreyed(d));
    EXPECT_EQ(Cell(d, 2, 3), Path(3));  // rows and paths stay
    Keys(d).Escape();
  });
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
  ::CloseHandle(stopped);
  ASSERT_EQ(harness.boxes.size(), 3u);
  EXPECT_EQ(harness.boxes[2].text, L"中断しました。");
  auto first = rig.sys->FileBytes(Path(1));
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(*first == Expected(1));
  EXPECT_FALSE(rig.sys->Exists(Path(2)));
  EXPECT_FALSE(rig.sys->Exists(Path(3)));
}

// The reads the worker has begun, and how many had begun when the dialog took the stop
// click: read on the dialog's thread as its command handler returns.
std::atomic<int> readsBegun{0};
std::atomic<int> readsAtStop{-1};
std::atomic<bool> stopPosted{false};
LRESULT CALLBACK NoteStop(int code, WPARAM wp, LPARAM lp) {
  const auto* c = reinterpret_cast<const CWPRETSTRUCT*>(lp);
  if (code == HC_ACTION && c->message == WM_COMMAND && LOWORD(c->wParam) == IDC_RIP_START && stopPosted &&
      readsAtStop < 0)
    readsAtStop = readsBegun.load();
  return ::CallNextHookEx(nullptr, code, wp, lp);
}

// A drive that reads as fast as an image drive: the worker runs free.
class RipDialogFastDrive : public ::testing::Test {
 protected:
  RipDialogFastDrive() : image(deck::emu::GeneratedDisc({520, 3900, 3380})), rig(deck::test::Family::Nt, image) {
    rig.engine->ReadDiscInfo(disc, 0);
  }
  // Every track named in C:\WAV by "全て選択(&A)...", then Start.
  void NameAllAndStart(DialogDriver& d) {
    harness.On(IDD_DESTINATION, [](DialogDriver& dest) {
      dest.SetText(IDC_DEST_FOLDER, L"C:\\WAV");
      dest.Focus(IDC_DEST_FOLDER);
      dest.Enter();
    });
    d.Focus(IDOK);
    d.Mnemonic(L'a');
    d.Focus(IDOK);
    d.Mnemonic(L's');
  }

  deck::emu::DiscImage image;
  deck::test::RipRig rig;
  deck::DiscInfo disc;
  FakeShell shell;
  deck::test::DialogHarness harness;
};

TEST_F(RipDialogFastDrive, StopAtTenPercentEndsTheRunWithinOneBlock) {
  // At 10 % of the run the user clicks Stop (as posted input, behind whatever the worker
  // has posted before).
  readsBegun = 0;
  readsAtStop = -1;
  stopPosted = false;
  constexpr int kStopBlock = 60;  // 780 of 7,800 sectors, in track 2
  HWND button = nullptr;
  POINT centre{};
  rig.log.duringRead = [&](const deck::test::ReadCall&) {
    if (++readsBegun != kStopBlock) return;
    stopPosted = true;
    ::PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
    ::PostMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(centre.x, centre.y));
  };
  HHOOK hook = ::SetWindowsHookExW(WH_CALLWNDPROCRET, &NoteStop, nullptr, ::GetCurrentThreadId());
  RipDialog dialog(*rig.sys, *rig.engine, disc, shell);
  harness.On(IDD_RIP, [&](DialogDriver& d) {
    button = d.Item(IDC_RIP_START);
    RECT r{};
    ::GetClientRect(button, &r);
    centre = POINT{r.right / 2, r.bottom / 2};
    NameAllAndStart(d);
    PumpUntil(d.hwnd(), [&] { return !dialog.running(); });
    d.Focus(IDOK);
    d.Escape();
  });
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
  ::UnhookWindowsHookEx(hook);
  ASSERT_EQ(harness.boxes.size(), 1u);
  EXPECT_EQ(harness.boxes[0].text, L"中断しました。");
  ASSERT_GE(readsAtStop.load(), kStopBlock);
  // The block under way when the flag was set, and no more.
  EXPECT_LE(readsBegun.load(), readsAtStop.load() + 1);
  // The tracks read whole before the stop stay whole (how far the worker got before the
  // dialog took the click depends on the machine's load); the one under way is removed.
  std::vector<std::string> kept;
  int blocks = 0;
  for (std::size_t i = 0; i < image.tracks.size(); ++i) {
    const auto& t = image.tracks[i];
    blocks += static_cast<int>((t.length + 12) / 13);
    if (blocks > readsBegun.load()) break;
    const std::string name = "TRACK0" + std::to_string(i + 1) + ".WAV";
    kept.push_back(name);
    auto bytes = rig.sys->FileBytes("C:\\WAV\\" + name);
    ASSERT_TRUE(bytes.has_value()) << name;
    EXPECT_TRUE(*bytes == ExpectedWav(image, t.start, t.length)) << name;
  }
  ASSERT_LT(kept.size(), image.tracks.size());
  std::vector<deck::System::FindEntry> left;
  rig.sys->FindFiles("C:\\WAV\\*", left);
  std::vector<std::string> names;
  for (const auto& e : left)
    if (e.name != "." && e.name != "..") names.push_back(e.name);
  EXPECT_EQ(names, kept);
}

// Keys typed while a free-running worker saves. The system hands input out only when no
// posted message waits; the loop here does the same with the keys the user presses, and
// like input a key wakes it. A dialog buried under its worker's notices would take the
// keys only after the run, and the end message box would get them: Enter or Escape
// closes it before it can be read.
TEST_F(RipDialogFastDrive, KeysTypedDuringARunAreTakenThenAndNotByTheEndMessage) {
  struct Press {
    int atBlock;
    UINT key;
  };
  const std::vector<Press> presses{{60, VK_RETURN}, {300, VK_ESCAPE}};
  // The worker presses each key at its block and goes on once the dialog's thread has
  // woken to it, as it would for input.
  HANDLE typedEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE seenEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::atomic<std::size_t> typed{0};
  int blocks = 0;
  rig.log.duringRead = [&](const deck::test::ReadCall&) {
    if (typed < presses.size() && ++blocks == presses[typed].atBlock) {
      ++typed;
      ::SetEvent(typedEvent);
      ::WaitForSingleObject(seenEvent, 10000);
    }
  };
  std::size_t delivered = 0;
  std::size_t heldAtTheEnd = 99;
  const std::wstring refusal = L"ダイアログを閉じる前に、作業を中止してください。";
  deck::ui::SetMessageHook([&](const deck::ui::MessageRecord& r) {
    harness.boxes.push_back(r);
    if (r.text != refusal) heldAtTheEnd = typed - delivered;
    return IDOK;
  });
  RipDialog dialog(*rig.sys, *rig.engine, disc, shell);
  harness.On(IDD_RIP, [&](DialogDriver& d) {
    NameAllAndStart(d);
    std::vector<bool> whileRunning;
    std::size_t seen = 0;
    for (int quiet = 0; quiet < 600;) {
      if (typed > seen) {
        seen = typed;
        ::SetEvent(seenEvent);
      }
      if (delivered < seen && !(HIWORD(::GetQueueStatus(QS_POSTMESSAGE)) & QS_POSTMESSAGE)) {
        whileRunning.push_back(dialog.running());
        d.Key(presses[delivered++].key);
      }
      if (!dialog.running() && delivered == presses.size()) break;
      MSG m;
      if (!::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (::MsgWaitForMultipleObjects(1, &typedEvent, FALSE, 50, QS_ALLINPUT) == WAIT_TIMEOUT) ++quiet;
        continue;
      }
      if (!::IsDialogMessageW(d.hwnd(), &m)) {
        ::TranslateMessage(&m);
        ::DispatchMessageW(&m);
      }
    }
    EXPECT_EQ(whileRunning, std::vector<bool>(presses.size(), true));
    d.Focus(IDOK);
    d.Escape();
  });
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
  ::CloseHandle(typedEvent);
  ::CloseHandle(seenEvent);
  // Each key was refused as closing during a run is; the run went on to its end.
  ASSERT_EQ(harness.boxes.size(), 3u);
  EXPECT_EQ(harness.boxes[0].text, refusal);
  EXPECT_EQ(harness.boxes[1].text, refusal);
  EXPECT_EQ(harness.boxes[2].text, L"正常に終了しました。");
  EXPECT_EQ(heldAtTheEnd, 0u) << "keys left for the end message";
}

TEST_F(RipDialogTest, ADiskThatFillsEndsTheRunWithItsMessage) {
  deck::emu::FileFaults faults;
  faults.failWritesAfterBytes = 44 + 26 * 2352 + 44 + 20 * 2352;  // in track 2's second block
  rig.sys->PutFile(Path(2), "an earlier save of track 2");
  RipDialog dialog(*rig.sys, *rig.engine, disc, shell);
  harness.On(IDD_RIP, [&](DialogDriver& d) {
    SelectAll(d, "C:\\WAV");
    rig.sys->ArmFileFaults(faults);
    Keys(d).Mnemonic(L's');
    PumpUntil(d.hwnd(), [&] { return !dialog.running(); });
    Keys(d).Escape();
  });
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
  // The block's write fails: the unfinished file is dropped without being finished, and
  // the earlier file of that name stays as it was.
  ASSERT_EQ(harness.boxes.size(), 1u);
  EXPECT_EQ(harness.boxes[0].text, L"ファイルへの書き出しに失敗しました。\n"
                                   L"トラック 2\n"
                                   L"ファイル：C:\\WAV\\TRACK02.WAV\n"
                                   L"理由：保存先のディスクの空き容量がなくなりました。");
  EXPECT_EQ(harness.boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
  auto first = rig.sys->FileBytes(Path(1));
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(*first == Expected(1));
  auto second = rig.sys->FileBytes(Path(2));
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(std::string(second->begin(), second->end()), "an earlier save of track 2");
  EXPECT_FALSE(rig.sys->Exists(Path(2) + ".part"));
}

// A failed run's message names the track as the list shows it, the file and why; the
// first line stays the one every failure of its kind shows.
class RipDialogFailures : public RipDialogTest {
 protected:
  // Saves every track to C:\WAV; prepare runs once the paths are given, before the start.
  std::wstring FailedRun(const std::function<void()>& prepare) {
    RipDialog dialog(*rig.sys, *rig.engine, disc, shell);
    harness.On(IDD_RIP, [&](DialogDriver& d) {
      SelectAll(d, "C:\\WAV");
      prepare();
      Keys(d).Mnemonic(L's');
      PumpUntil(d.hwnd(), [&] { return !dialog.running(); });
      Keys(d).Escape();
    });
    EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
    EXPECT_EQ(harness.boxes.size(), 1u);
    if (harness.boxes.empty()) return {};
    EXPECT_EQ(harness.boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    return harness.boxes[0].text;
  }
};

// An older file of track 1 marked read-only: the new one is written beside it and cannot
// take its place. The older file stays, nothing else is left, and the run stops there.
TEST_F(RipDialogFailures, AReadOnlyFileInTheWayIsNamedWithTheRefusal) {
  disc.tracks[0].title = deck::To932(L"朝の歌");
  rig.sys->PutFile(Path(1), "an earlier save of track 1");
  rig.sys->SetReadOnly(Path(1), true);
  EXPECT_EQ(FailedRun([] {}), L"ファイルの作成に失敗しました。\n"
                              L"トラック 1：朝の歌\n"
                              L"ファイル：C:\\WAV\\TRACK01.WAV\n"
                              L"理由：書き込みが拒否されました（読み取り専用のファイルか、書き込みの許可がない場所です）。");
  EXPECT_EQ(rig.sys->FileBytes(Path(1)).value_or(std::vector<std::uint8_t>{}).size(), 26u);
  EXPECT_FALSE(rig.sys->Exists(Path(1) + ".part"));
  EXPECT_FALSE(rig.sys->Exists(Path(2)));
}

// The folder removed by another program after it was chosen: the first file cannot be
// created, and the run says so once.
TEST_F(RipDialogFailures, AFolderGoneSinceItWasChosenIsNamed) {
  EXPECT_EQ(FailedRun([&] { rig.sys->RemoveFolder("C:\\WAV"); }),
            L"ファイルの作成に失敗しました。\n"
            L"トラック 1\n"
            L"ファイル：C:\\WAV\\TRACK01.WAV\n"
            L"理由：保存先のフォルダが見つかりません（削除されたか、名前が変わった可能性があります）。");
  EXPECT_FALSE(rig.sys->Exists("C:\\WAV"));
}

// An error the player has no words of its own for is said in the system's.
TEST_F(RipDialogFailures, OtherErrorsAreSaidInTheSystemsWords) {
  deck::emu::FileFaults faults;
  faults.failRename = true;
  faults.renameError = deck::win::kErrorIoDevice;
  EXPECT_EQ(FailedRun([&] { rig.sys->ArmFileFaults(faults); }),
            L"ファイルの作成に失敗しました。\n"
            L"トラック 1\n"
            L"ファイル：C:\\WAV\\TRACK01.WAV\n"
            L"理由：" + deck::WideFrom932(deck::SystemErrorText(deck::win::kErrorIoDevice)));
  EXPECT_FALSE(rig.sys->Exists(Path(1)));
  EXPECT_FALSE(rig.sys->Exists(Path(1) + ".part"));
}

// Sectors of track 2 that no try reads: the message names the block where reading
// stopped, by its address, and the files before it stay.
TEST_F(RipDialogFailures, ABlockThatCannotBeReadIsNamedByItsAddress) {
  const std::uint32_t second = image.tracks.at(1).start;
  rig.drive.AddReadFault({.firstLba = second + 15, .count = 1, .times = 1000});
  EXPECT_EQ(FailedRun([] {}), L"データの読み込みに失敗しました。\n"
                              L"トラック 2\n"
                              L"読み込めなかった位置：LBA " + std::to_wstring(second + 13) + L" から 13 セクタ");
  EXPECT_TRUE(rig.sys->FileBytes(Path(1)) == Expected(1));
  EXPECT_FALSE(rig.sys->Exists(Path(2)));
}

// A name of the run is one of the image drive's own files (spelt otherwise): the run does
// not start, and No leaves every row as it was.
TEST_F(RipDialogTest, TheImagesOwnFilesAreNeverWrittenOver) {
  struct Images : deck::ForwardingFiles {
    using ForwardingFiles::ForwardingFiles;
    std::vector<std::string> ImageFiles() override { return {"c:\\wav\\track02.wav"}; }
  } files(*rig.sys);
  rig.sys->PutFile(Path(2), "the image's own track");
  RipDialog dialog({files, *rig.sys}, *rig.engine, disc, shell);
  harness.On(IDD_RIP, [&](DialogDriver& d) {
    SelectAll(d, "C:\\WAV");
    ripwine::AnswerInTurn(harness, {IDNO});
    Keys(d).Mnemonic(L's');
    EXPECT_FALSE(dialog.running());
    Keys(d).Escape();
  });
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
  ASSERT_EQ(harness.boxes.size(), 1u);
  EXPECT_EQ(Box(0), "\x81\x75" + Path(2) + "\x81\x76\n" +
                        deck::To932(L"このディスクの読み込み元のファイルか、ファイルではないため保存できません。\nファイル名を変更しますか？"));
  EXPECT_EQ(harness.boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION));
  EXPECT_TRUE(rig.log.reads.empty());
  EXPECT_FALSE(rig.sys->Exists(Path(1)));
  EXPECT_EQ(rig.sys->FileBytes(Path(2))->size(), 21u);
}

// A row renamed to another row's file: the later track would replace the earlier one's
// file, so the run does not start, and No leaves the rows as they were.
TEST_F(RipDialogTest, TwoTracksGivenOneFileAreRefused) {
  // The file dialog looks at the real folder; the emulated machine has the same one.
  wchar_t tmp[MAX_PATH];
  ::GetTempPathW(MAX_PATH, tmp);
  const std::string folder = deck::To932(tmp) + "riptwice-" + std::to_string(::GetCurrentProcessId());
  ::CreateDirectoryW(deck::WideFrom932(folder).c_str(), nullptr);
  ASSERT_TRUE(deck::wav::CreateFolderPath(*rig.sys, folder));
  RipDialog dialog(*rig.sys, *rig.engine, disc, shell);
  harness.On(deck::wav::kSaveFileDialogHookId, [](DialogDriver& f) {
    for (int id : {0x47c, 0x480})
      if (f.Item(id)) ::SetWindowTextW(f.Item(id), L"TRACK01.WAV");
    ::SendMessageW(f.hwnd(), WM_COMMAND, IDOK, 0);
  });
  std::string first, second;
  harness.On(IDD_RIP, [&](DialogDriver& d) {
    SelectAll(d, folder);
    ClickAt(d, 1, 60);
    Keys(d).Mnemonic(L'f');
    first = Cell(d, 0, 3);
    second = Cell(d, 1, 3);
    ripwine::AnswerInTurn(harness, {IDNO});
    Keys(d).Mnemonic(L's');
    EXPECT_FALSE(dialog.running());
    Keys(d).Escape();
  });
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
  ::RemoveDirectoryW(deck::WideFrom932(folder).c_str());
  EXPECT_EQ(::lstrcmpiA(first.c_str(), second.c_str()), 0) << first << " / " << second;
  ASSERT_EQ(harness.boxes.size(), 1u);
  EXPECT_EQ(Box(0), "\x81\x75" + second + "\x81\x76\n" +
                        deck::To932(L"他のトラックと同じファイル名のため保存できません。\nファイル名を変更しますか？"));
  EXPECT_EQ(harness.boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION));
  EXPECT_TRUE(rig.log.reads.empty());
}

// The same over a real image drive, made from DECKPLAY_IMAGES as the program makes it: a
// sheet of WAVE files named as "全て選択" names them in the sheet's own folder (given in
// another spelling). Nothing is read and the sheet's files stay as they are.
TEST(RipDialogImageDrive, TheSheetsOwnFilesAreRefusedBeforeAnythingIsRead) {
  deck::Win32System real;
  deck::test::TempFolder folder(real, "deckplay-own-files-");
  ASSERT_TRUE(folder.ok());
  const std::string sheet = folder.path() + "\\disc.cue";
  auto put = [](const std::string& path, const std::string& bytes) {
    HANDLE h = ::CreateFileW(deck::WideFrom932(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(h);
  };
  std::vector<std::string> tracks;
  for (int n = 1; n <= 2; ++n) {
    const deck::emu::DiscImage pcm = deck::emu::GeneratedDisc({150});
    const std::vector<std::uint8_t> wav = ExpectedWav(pcm, pcm.tracks[0].start, 150);
    tracks.emplace_back(wav.begin(), wav.end());
    put(folder.path() + "\\TRACK0" + std::to_string(n) + ".WAV", tracks.back());
  }
  put(sheet, "FILE \"TRACK01.WAV\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
             "FILE \"TRACK02.WAV\" WAVE\r\n  TRACK 02 AUDIO\r\n    INDEX 01 00:00:00\r\n");
  ::SetEnvironmentVariableW(L"DECKPLAY_IMAGES", deck::WideFrom932(sheet).c_str());
  std::unique_ptr<deck::System> sys = deck::emu::MakeProductSystem(
      {.images = deck::emu::SplitImageList(deck::emu::ImageListFromEnvironment()), .sound = false});
  ::SetEnvironmentVariableW(L"DECKPLAY_IMAGES", nullptr);
  struct NoTitles : deck::TitleStore {
    void Load(deck::DiscInfo&) override {}
    deck::TitleSaveOutcome Save(const deck::DiscInfo&) override { return {}; }
  } titles;
  deck::CdEngine engine(*sys, titles);
  deck::DriveDiscovery discovery(*sys, nullptr);
  discovery.SelectByClass(deck::FilterCdRom);
  const auto devices = deck::MakeCdDevices(discovery.entries(), discovery.family());
  ASSERT_FALSE(devices.empty());
  engine.SelectDrive(devices.back());  // image drives come after the real ones
  deck::DiscInfo disc;
  ASSERT_EQ(engine.ReadDiscInfo(disc, 0), deck::CdSuccess);
  ASSERT_EQ(disc.tracks.size(), 2u);

  std::string spelt = folder.path();
  for (char& c : spelt) c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
  FakeShell shell;
  deck::test::DialogHarness harness;
  RipDialog dialog(*sys, engine, disc, shell);
  harness.On(IDD_DESTINATION, [&](DialogDriver& dest) {
    dest.SetText(IDC_DEST_FOLDER, deck::WideFrom932(spelt));
    dest.Focus(IDC_DEST_FOLDER);
    dest.Enter();
  });
  harness.On(IDD_RIP, [&](DialogDriver& d) {
    d.Focus(IDOK);
    d.Mnemonic(L'a');
    EXPECT_EQ(Cell(d, 0, 3), spelt + "\\TRACK01.WAV");
    harness.answer = IDNO;
    d.Focus(IDOK);
    d.Mnemonic(L's');
    EXPECT_FALSE(dialog.running());
    d.Focus(IDOK);
    d.Escape();
  });
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
  ASSERT_EQ(harness.boxes.size(), 1u);
  EXPECT_EQ(harness.boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION));
  EXPECT_EQ(deck::To932(harness.boxes[0].text).rfind("\x81\x75" + spelt + "\\TRACK01.WAV\x81\x76\n", 0), 0u);
  for (int n = 1; n <= 2; ++n) {
    const std::string path = folder.path() + "\\TRACK0" + std::to_string(n) + ".WAV";
    HANDLE h = ::CreateFileW(deck::WideFrom932(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    std::string back(tracks[n - 1].size() + 1, '\0');
    DWORD got = 0;
    ::ReadFile(h, back.data(), static_cast<DWORD>(back.size()), &got, nullptr);
    ::CloseHandle(h);
    back.resize(got);
    EXPECT_TRUE(back == tracks[n - 1]) << path;
    EXPECT_EQ(real.FileAttributes(path + ".part"), deck::win::kInvalidFileAttributes) << path;
  }
}

TEST_F(RipDialogTest, ADiscWithoutAudioClosesAtOnce) {
  disc.normalOrder.clear();
  RipDialog dialog(*rig.sys, *rig.engine, disc, shell);
  harness.On(IDD_RIP, [](DialogDriver&) {});  // closed before the script could run
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
  ASSERT_EQ(harness.boxes.size(), 1u);
  EXPECT_EQ(harness.boxes[0].text, L"このディスクにはオーディオトラックがありません。");
  EXPECT_EQ(harness.boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONSTOP));
}

TEST_F(RipDialogTest, OneUnnamedRowGetsTheSaveFileDialogAndBothSpaceChecksAsk) {
  // The file dialog looks at the real folder; the emulated machine, which writes the files
  // and answers the space queries, has the same folder.
  wchar_t tmp[MAX_PATH];
  ::GetTempPathW(MAX_PATH, tmp);
  const std::string folder = deck::To932(tmp) + "riprows-" + std::to_string(::GetCurrentProcessId());
  ::CreateDirectoryW(deck::WideFrom932(folder).c_str(), nullptr);
  ASSERT_TRUE(deck::wav::CreateFolderPath(*rig.sys, folder));
  rig.sys->SetFreeSpace('C', 4096 * 2);  // less than track 1's 61,152 bytes
  RipDialog dialog(*rig.sys, *rig.engine, disc, shell);
  dialog.folder() = folder;
  std::string chosen;
  harness.On(deck::wav::kSaveFileDialogHookId, [](DialogDriver& f) { ::SendMessageW(f.hwnd(), WM_COMMAND, IDOK, 0); });
  // The pre-run check's Yes edits the row's name again: the dialog opens on its file.
  std::wstring offered;
  harness.On(deck::wav::kSaveFileDialogHookId, [&](DialogDriver& f) {
    for (int id : {0x47c, 0x480})  // the name box of the two layouts of the file dialog
      if (f.Item(id) && offered.empty()) offered = f.Text(id);
    ::SendMessageW(f.hwnd(), WM_COMMAND, IDCANCEL, 0);
  });
  harness.On(IDD_RIP, [&](DialogDriver& d) {
    ClickAt(d, 0, 16);
    // No to "not enough space here: choose again?", Yes to the pre-run check's question.
    ripwine::AnswerInTurn(harness, {IDNO, IDYES});
    Keys(d).Mnemonic(L's');
    chosen = Cell(d, 0, 3);
    EXPECT_FALSE(dialog.running());
    EXPECT_EQ(d.SelectedRow(IDC_RIP_LIST), 0);
    Keys(d).Escape();
  });
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
  ::RemoveDirectoryW(deck::WideFrom932(folder).c_str());
  // Wine writes the default extension in lower case (see the save-file dialog's test).
  EXPECT_EQ(::lstrcmpiA(chosen.c_str(), (folder + "\\Track01.WAV").c_str()), 0) << chosen;
  EXPECT_EQ(::lstrcmpiW(offered.c_str(), L"Track01.WAV"), 0);
  ASSERT_EQ(harness.boxes.size(), 2u);
  EXPECT_EQ(harness.boxes[0].text, L"指定された保存先には、空き領域が足りません。\n設定をやり直しますか？");
  EXPECT_EQ(harness.boxes[0].caption, L"WAVファイル保存先の指定");
  EXPECT_EQ(harness.boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION));
  EXPECT_EQ(deck::To932(harness.boxes[1].text),
            S(L"「") + chosen + S(L"」\nファイル保存先の空き容量が足りません。\n設定をやり直しますか？"));
  EXPECT_EQ(harness.boxes[1].caption, L"ｵｰﾃﾞｨｵﾄﾗｯｸをWAVﾌｧｲﾙに保存");
  EXPECT_EQ(harness.boxes[1].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
}

}  // namespace
