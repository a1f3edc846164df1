// The track saving dialog through its real template on an emulated machine whose drive
// holds a generated disc: rows and totals, check marks by click and Space, a whole run,
// a stop during a run, a disk that fills, and the refusal to close while running.
#include <gtest/gtest.h>

#include <cstring>

#include "DialogScript.h"
#include "FakeShell.h"
#include "native/wavexport/RipRig.h"
#include "resources/resource.h"
#include "wavexport/win32/RipDialog.h"

namespace {

using deck::wav::RipDialog;
using ripwine::DialogScript;
using ripwine::FakeShell;

std::string S(const wchar_t* text) { return deck::To932(text); }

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

class RipDialogTest : public ::testing::Test {
 protected:
  RipDialogTest() : image(deck::emu::GeneratedDisc({26, 30, 40})), rig(deck::test::Family::Nt, image) {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TREEVIEW_CLASSES | ICC_USEREX_CLASSES | ICC_LISTVIEW_CLASSES |
                                             ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&icc);
    rig.engine->ReadDiscInfo(disc, 0);
  }

  INT_PTR Run(RipDialog& d) {
    script.Arm();
    return d.Run(nullptr);
  }
  static HWND List(HWND dlg) { return ::GetDlgItem(dlg, IDC_RIP_LIST); }
  static std::string Cell(HWND dlg, int row, int column) {
    wchar_t buf[512] = {};
    LVITEMW it{};
    it.iSubItem = column;
    it.pszText = buf;
    it.cchTextMax = 512;
    ::SendMessageW(List(dlg), LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&it));
    return deck::To932(buf);
  }
  static int Image(HWND dlg, int row) {
    LVITEMW it{};
    it.mask = LVIF_IMAGE;
    it.iItem = row;
    ::SendMessageW(List(dlg), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    return it.iImage;
  }
  static bool Enabled(HWND dlg, int id) { return ::IsWindowEnabled(::GetDlgItem(dlg, id)) != FALSE; }
  // The control's own visibility: a modal dialog whose queue never runs empty (as the
  // script keeps it) is not shown itself.
  static bool Shown(HWND dlg, int id) {
    return (::GetWindowLongW(::GetDlgItem(dlg, id), GWL_STYLE) & WS_VISIBLE) != 0;
  }
  // A left click on a row at x in the list's own coordinates, with the cursor there.
  static void Click(HWND dlg, int row, int x) {
    RECT r{};
    r.left = LVIR_BOUNDS;
    ::SendMessageW(List(dlg), LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
    POINT p{x, (r.top + r.bottom) / 2};
    POINT screen = p;
    ::ClientToScreen(List(dlg), &screen);
    ::SetCursorPos(screen.x, screen.y);
    ::PostMessageW(List(dlg), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    ::PostMessageW(List(dlg), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  }
  // "全て選択(&A)..." with the destination dialog confirming folder C:\WAV and base TRACK.
  std::vector<DialogScript::Step> SelectAllInto(const std::string& folder) {
    script.On(IDD_DESTINATION, {[folder](HWND dest) {
      DialogScript::SetText(dest, IDC_DEST_FOLDER, folder);
      DialogScript::Key(VK_RETURN);
    }});
    return {[](HWND dlg) { DialogScript::Mnemonic('a'); }};
  }
  std::string Path(int track) const { return "C:\\WAV\\TRACK0" + std::to_string(track) + ".WAV"; }
  std::vector<std::uint8_t> Expected(int track) const {
    const auto& t = image.tracks.at(static_cast<std::size_t>(track - 1));
    return ExpectedWav(image, t.start, t.length);
  }

  deck::emu::DiscImage image;
  deck::test::RipRig rig;
  deck::DiscInfo disc;
  FakeShell shell;
  DialogScript script;
};

TEST_F(RipDialogTest, RowsTotalsAndCheckMarks) {
  RipDialog d(*rig.sys, *rig.engine, disc, shell);
  script.On(IDD_RIP, {
      [&](HWND dlg) {
        EXPECT_EQ(ListView_GetItemCount(List(dlg)), 3);
        EXPECT_EQ(Cell(dlg, 0, 0), S(L"トラック   1"));
        EXPECT_EQ(Cell(dlg, 1, 1), "0:00");
        EXPECT_EQ(Cell(dlg, 2, 2), "92");  // 40 sectors, 94,080 bytes
        EXPECT_EQ(DialogScript::Text(dlg, IDC_RIP_TOTAL), S(L"0：00  (0 KB)"));
        EXPECT_FALSE(Enabled(dlg, IDC_RIP_START));
        EXPECT_EQ(DialogScript::Text(dlg, IDC_RIP_START), S(L"開始(&S)"));
        for (int id : {IDC_RIP_STATUS, IDC_RIP_TRACK_PROGRESS, IDC_RIP_RUN_LABEL, IDC_RIP_RUN_PROGRESS})
          EXPECT_FALSE(Shown(dlg, id)) << id;
        EXPECT_EQ(::IsDlgButtonChecked(dlg, IDC_RIP_MAX_SPEED), BST_CHECKED);
        Click(dlg, 1, 16);
      },
      // x = 16 is still the check box: row 2 is checked and the run can start.
      [&](HWND dlg) {
        EXPECT_EQ(Image(dlg, 1), 1);
        EXPECT_EQ(DialogScript::Text(dlg, IDC_RIP_TOTAL), S(L"0：00  (69 KB)"));
        EXPECT_TRUE(Enabled(dlg, IDC_RIP_START));
        Click(dlg, 2, 17);
      },
      // x = 17 only selects the row; Space then toggles it.
      [&](HWND dlg) {
        EXPECT_EQ(Image(dlg, 2), 0);
        ::SetFocus(List(dlg));
        DialogScript::Key(VK_SPACE);
      },
      [&](HWND dlg) {
        EXPECT_EQ(Image(dlg, 2), 1);
        EXPECT_EQ(DialogScript::Text(dlg, IDC_RIP_TOTAL), S(L"0：00  (161 KB)"));
        DialogScript::Mnemonic('c');
      },
      [&](HWND dlg) {
        EXPECT_EQ(Image(dlg, 1), 0);
        EXPECT_EQ(Image(dlg, 2), 0);
        EXPECT_EQ(DialogScript::Text(dlg, IDC_RIP_TOTAL), S(L"0：00  (0 KB)"));
        EXPECT_FALSE(Enabled(dlg, IDC_RIP_START));
        DialogScript::Key(VK_ESCAPE);
      },
  });
  EXPECT_EQ(Run(d), IDCANCEL);
  EXPECT_FALSE(script.forcedEnd);
}

TEST_F(RipDialogTest, AWholeRunSavesTheImagesBytes) {
  RipDialog d(*rig.sys, *rig.engine, disc, shell);
  d.folder() = "C:\\WAV";
  std::vector<DialogScript::Step> steps = SelectAllInto("C:\\WAV");
  steps.push_back([&](HWND dlg) {
    for (int row = 0; row < 3; ++row) {
      EXPECT_EQ(Image(dlg, row), 1);
      EXPECT_EQ(Cell(dlg, row, 3), Path(row + 1));
    }
    EXPECT_EQ(DialogScript::Text(dlg, IDC_RIP_TOTAL), S(L"0：01  (221 KB)"));
    DialogScript::Mnemonic('s');
  });
  steps.push_back(script.Until([&](HWND) { return !d.running(); }));
  steps.push_back([&](HWND dlg) {
    EXPECT_EQ(DialogScript::Text(dlg, IDC_RIP_START), S(L"開始(&S)"));
    EXPECT_TRUE(Enabled(dlg, IDC_RIP_LIST));
    EXPECT_FALSE(Shown(dlg, IDC_RIP_RUN_PROGRESS));
    DialogScript::Key(VK_RETURN);
  });
  script.On(IDD_RIP, steps);
  EXPECT_EQ(Run(d), IDOK);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, S(L"正常に終了しました。"));
  EXPECT_EQ(script.messages[0].caption, S(L"ｵｰﾃﾞｨｵﾄﾗｯｸをWAVﾌｧｲﾙに保存"));
  EXPECT_EQ(script.messages[0].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
  for (int track = 1; track <= 3; ++track) {
    auto bytes = rig.sys->FileBytes(Path(track));
    ASSERT_TRUE(bytes.has_value()) << track;
    EXPECT_TRUE(*bytes == Expected(track)) << track;
  }
  EXPECT_EQ(d.folder(), "C:\\WAV");
  EXPECT_FALSE(script.forcedEnd);
}

TEST_F(RipDialogTest, StopDuringARunKeepsTheFilesBefore) {
  // The worker waits at the first read of track 2 until the test has pressed stop, so the
  // stop lands in that track whatever the speed of either thread.
  HANDLE stopped = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const std::uint32_t track2 = image.tracks[1].start;
  rig.log.duringRead = [&](const deck::test::ReadCall& c) {
    if (c.lba == track2) ::WaitForSingleObject(stopped, 20000);
  };
  RipDialog d(*rig.sys, *rig.engine, disc, shell);
  std::vector<DialogScript::Step> steps = SelectAllInto("C:\\WAV");
  steps.push_back([&](HWND dlg) { DialogScript::Mnemonic('s'); });
  steps.push_back(script.Until([&](HWND dlg) { return DialogScript::Text(dlg, IDC_RIP_STATUS) == S(L"トラック  2 変換中"); }));
  steps.push_back([&](HWND dlg) {
    EXPECT_TRUE(d.running());
    EXPECT_EQ(DialogScript::Text(dlg, IDC_RIP_START), S(L"中止(&S)"));
    for (int id : {IDC_RIP_LIST, IDC_RIP_SELECT_ALL, IDC_RIP_CLEAR_ALL, IDC_RIP_EDIT_NAME, IDC_RIP_MAX_SPEED})
      EXPECT_FALSE(Enabled(dlg, id)) << id;
    for (int id : {IDC_RIP_STATUS, IDC_RIP_TRACK_PROGRESS, IDC_RIP_RUN_LABEL, IDC_RIP_RUN_PROGRESS})
      EXPECT_TRUE(Shown(dlg, id)) << id;
    EXPECT_EQ(ListView_GetNextItem(List(dlg), -1, LVNI_FOCUSED | LVNI_SELECTED), 1);
    // 26 of 96 sectors handed to the reader, then 13 of track 2's 30.
    EXPECT_EQ(::SendDlgItemMessageW(dlg, IDC_RIP_RUN_PROGRESS, PBM_GETPOS, 0, 0), 40);
    EXPECT_EQ(::SendDlgItemMessageW(dlg, IDC_RIP_TRACK_PROGRESS, PBM_GETPOS, 0, 0), 43);
    HMENU system = ::GetSystemMenu(dlg, FALSE);
    EXPECT_TRUE(::GetMenuState(system, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
    DialogScript::Key(VK_ESCAPE);
  });
  steps.push_back([&](HWND dlg) {
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].text, S(L"ダイアログを閉じる前に、作業を中止してください。"));
    EXPECT_TRUE(d.running());
    DialogScript::Mnemonic('s');
  });
  steps.push_back([&](HWND dlg) { ::SetEvent(stopped); });
  steps.push_back(script.Until([&](HWND) { return !d.running(); }));
  steps.push_back([&](HWND dlg) {
    EXPECT_FALSE(::GetMenuState(::GetSystemMenu(dlg, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(Cell(dlg, 2, 3), Path(3));  // rows and paths stay
    DialogScript::Key(VK_ESCAPE);
  });
  script.On(IDD_RIP, steps);
  EXPECT_EQ(Run(d), IDCANCEL);
  ::CloseHandle(stopped);
  ASSERT_EQ(script.messages.size(), 2u);
  EXPECT_EQ(script.messages[1].text, S(L"中断しました。"));
  auto first = rig.sys->FileBytes(Path(1));
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(*first == Expected(1));
  EXPECT_FALSE(rig.sys->Exists(Path(2)));
  EXPECT_FALSE(rig.sys->Exists(Path(3)));
}

TEST_F(RipDialogTest, ADiskThatFillsEndsTheRunWithItsMessage) {
  deck::emu::FileFaults faults;
  faults.failWritesAfterBytes = 44 + 26 * 2352 + 44 + 20 * 2352;  // in track 2's second block
  RipDialog d(*rig.sys, *rig.engine, disc, shell);
  std::vector<DialogScript::Step> steps = SelectAllInto("C:\\WAV");
  steps.push_back([&](HWND dlg) {
    rig.sys->ArmFileFaults(faults);
    DialogScript::Mnemonic('s');
  });
  steps.push_back(script.Until([&](HWND) { return !d.running(); }));
  steps.push_back([](HWND dlg) { DialogScript::Key(VK_ESCAPE); });
  script.On(IDD_RIP, steps);
  EXPECT_EQ(Run(d), IDCANCEL);
  // The block's write fails, and so does fixing the sizes on the full disk: the run ends
  // with the finishing error, whose message is the one of a file that could not be made.
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, S(L"ファイルの作成に失敗しました。"));
  EXPECT_EQ(script.messages[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
  auto first = rig.sys->FileBytes(Path(1));
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(*first == Expected(1));
  EXPECT_FALSE(rig.sys->Exists(Path(2)));
}

TEST_F(RipDialogTest, ADiscWithoutAudioClosesAtOnce) {
  disc.normalOrder.clear();
  RipDialog d(*rig.sys, *rig.engine, disc, shell);
  EXPECT_EQ(Run(d), IDCANCEL);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].text, S(L"このディスクにはオーディオトラックがありません。"));
  EXPECT_EQ(script.messages[0].type, static_cast<UINT>(MB_OK | MB_ICONSTOP));
}

}  // namespace
