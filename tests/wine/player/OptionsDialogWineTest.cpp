// The options dialog through its template, with keys and clicks.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "player/win32/OptionsDialog.h"
#include "resources/resource.h"
#include "wine/DialogHarness.h"

namespace deck {
namespace {

OptionValues RunWith(OptionValues in, test::DialogHarness::Script script, bool* ok = nullptr) {
  test::DialogHarness harness;
  harness.On(IDD_OPTIONS, std::move(script));
  const bool accepted = OptionsDialog(in).Run(nullptr);
  if (ok) *ok = accepted;
  return in;
}

TEST(OptionsDialog, ShowsTheTemplateAndTheValuesItWasGiven) {
  OptionValues in{.alwaysOnTop = true, .restorePosition = false, .autoPlay = true, .stopOnExit = false, .introTime = 25};
  RunWith(in, [](test::DialogDriver& d) {
    EXPECT_EQ(d.Caption(), L"ｵﾌﾟｼｮﾝ設定");
    RECT client{};
    ::GetClientRect(d.hwnd(), &client);
    RECT size{0, 0, 246, 238};
    ::MapDialogRect(d.hwnd(), &size);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
    EXPECT_TRUE(d.Checked(IDC_OPT_TOPMOST));
    EXPECT_FALSE(d.Checked(IDC_OPT_RESTORE_POSITION));
    EXPECT_TRUE(d.Checked(IDC_OPT_AUTO_PLAY));
    EXPECT_FALSE(d.Checked(IDC_OPT_STOP_ON_EXIT));
    EXPECT_FALSE(d.Checked(IDC_OPT_DIGITAL));
    EXPECT_EQ(d.Text(IDC_OPT_DIGITAL), L"サウンドデバイスでデジタル再生する(&W)");
    EXPECT_EQ(d.SliderPos(IDC_OPT_INTRO_SLIDER), 25);
    EXPECT_EQ(d.Text(IDC_OPT_INTRO_VALUE), L"25秒");
    EXPECT_EQ(d.Text(IDC_OPT_INTRO_MIN), L"5秒");
    EXPECT_EQ(d.Text(IDC_OPT_INTRO_MAX), L"30秒");
    EXPECT_EQ(d.Text(IDC_OPT_TOPMOST), L"常に手前に表示する(&T)");
    EXPECT_EQ(d.Text(IDC_OPT_RESET), L"基本値に戻す(&D)");
    EXPECT_EQ(d.Text(IDC_OPT_READ_OFFSET_LABEL), L"読み込みオフセットの補正(&O)：");
    EXPECT_EQ(d.Text(IDC_OPT_READ_OFFSET), L"");
    EXPECT_EQ(d.Text(IDC_OPT_SECURE), L"読み込みエラーを検出して読み直す(&E)");
    EXPECT_FALSE(d.Checked(IDC_OPT_SECURE));
    d.Escape();
  });
}

TEST(OptionsDialog, AStoredIntroTimeOutsideTheSliderShowsAsTheNearestEnd) {
  const struct {
    std::int32_t stored;
    int shown;
    const wchar_t* label;
  } cases[] = {{3, 5, L"5秒"}, {0, 5, L"5秒"}, {31, 30, L"30秒"}, {-7, 5, L"5秒"}, {17, 17, L"17秒"}};
  for (const auto& c : cases) {
    bool ok = false;
    OptionValues out = RunWith(OptionValues{.introTime = c.stored}, [&](test::DialogDriver& d) {
      EXPECT_EQ(d.SliderPos(IDC_OPT_INTRO_SLIDER), c.shown) << c.stored;
      EXPECT_EQ(d.Text(IDC_OPT_INTRO_VALUE), c.label) << c.stored;
      d.Enter();  // OK without touching anything stores what the slider shows
    }, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out.introTime, c.shown) << c.stored;
  }
}

TEST(OptionsDialog, KeysMoveTheSliderAndTheLabelFollows) {
  OptionValues out = RunWith(OptionValues{.introTime = 10}, [](test::DialogDriver& d) {
    d.Focus(IDC_OPT_INTRO_SLIDER);
    d.Key(VK_RIGHT);
    d.Key(VK_RIGHT);
    EXPECT_EQ(d.Text(IDC_OPT_INTRO_VALUE), L"12秒");
    d.Key(VK_END);
    EXPECT_EQ(d.Text(IDC_OPT_INTRO_VALUE), L"30秒");
    d.Key(VK_PRIOR);  // a page back: 5 s
    EXPECT_EQ(d.Text(IDC_OPT_INTRO_VALUE), L"25秒");
    d.Enter();
  });
  EXPECT_EQ(out.introTime, 25);
}

TEST(OptionsDialog, ResetBringsBackTheFirstRunOptionsAtOnce) {
  OptionValues in{.alwaysOnTop = true, .restorePosition = true, .autoPlay = true, .stopOnExit = false, .introTime = 3,
                  .digitalPlayback = true, .haveReadOffset = true, .readOffset = 667, .secureRip = true};
  bool ok = false;
  OptionValues out = RunWith(in, [](test::DialogDriver& d) {
    d.Mnemonic(L'd');  // 基本値に戻す(&D)
    EXPECT_TRUE(d.Checked(IDC_OPT_DIGITAL));  // its default is the system's, not a fixed one
    EXPECT_FALSE(d.Checked(IDC_OPT_TOPMOST));
    EXPECT_FALSE(d.Checked(IDC_OPT_RESTORE_POSITION));
    EXPECT_FALSE(d.Checked(IDC_OPT_AUTO_PLAY));
    EXPECT_TRUE(d.Checked(IDC_OPT_STOP_ON_EXIT));
    EXPECT_EQ(d.SliderPos(IDC_OPT_INTRO_SLIDER), 10);
    EXPECT_EQ(d.Text(IDC_OPT_INTRO_VALUE), L"10秒");
    EXPECT_EQ(d.Text(IDC_OPT_READ_OFFSET), L"");
    EXPECT_FALSE(d.Checked(IDC_OPT_SECURE));
    d.Click(IDOK);
  }, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(out, OptionValues{.digitalPlayback = true});
}

TEST(OptionsDialog, CancelAndEscapeChangeNothing) {
  OptionValues in{.alwaysOnTop = true, .introTime = 20};
  for (bool escape : {false, true}) {
    bool ok = true;
    OptionValues out = RunWith(in, [&](test::DialogDriver& d) {
      d.Click(IDC_OPT_TOPMOST);
      d.Click(IDC_OPT_RESET);
      escape ? d.Escape() : d.Click(IDCANCEL);
    }, &ok);
    EXPECT_FALSE(ok) << escape;
    EXPECT_EQ(out, in) << escape;
  }
}

TEST(OptionsDialog, MnemonicsAndTabOrder) {
  OptionValues out = RunWith(OptionValues{}, [](test::DialogDriver& d) {
    EXPECT_EQ(d.FocusId(), IDC_OPT_TOPMOST);  // the first control with a tab stop
    // Tab visits each box, the slider, the buttons, and comes round again.
    EXPECT_EQ(d.TabOrder(), (std::vector<int>{IDC_OPT_RESTORE_POSITION, IDC_OPT_AUTO_PLAY, IDC_OPT_STOP_ON_EXIT,
                                               IDC_OPT_DIGITAL, IDC_OPT_INTRO_SLIDER, IDC_OPT_READ_OFFSET,
                                               IDC_OPT_SECURE, IDC_OPT_RESET, IDOK, IDCANCEL, IDC_OPT_TOPMOST}));
    d.ShiftTab();
    EXPECT_EQ(d.FocusId(), IDCANCEL);
    // Alt+letter toggles a check box; the group's letter moves to the slider.
    d.Mnemonic(L't');
    d.Mnemonic(L'p');
    d.Mnemonic(L's');
    EXPECT_TRUE(d.Checked(IDC_OPT_TOPMOST));
    EXPECT_TRUE(d.Checked(IDC_OPT_AUTO_PLAY));
    EXPECT_FALSE(d.Checked(IDC_OPT_STOP_ON_EXIT));
    d.Mnemonic(L'b');
    EXPECT_TRUE(d.Checked(IDC_OPT_RESTORE_POSITION));
    d.Mnemonic(L'w');
    EXPECT_TRUE(d.Checked(IDC_OPT_DIGITAL));
    d.Mnemonic(L'i');
    EXPECT_EQ(d.FocusId(), IDC_OPT_INTRO_SLIDER);
    d.Key(VK_HOME);
    d.Enter();
  });
  EXPECT_EQ(out, (OptionValues{.alwaysOnTop = true, .restorePosition = true, .autoPlay = true, .stopOnExit = false,
                               .introTime = 5, .digitalPlayback = true}));
}

// The saving dialog's reading: the stored correction shown with its sign, Alt+O into the
// box and Alt+E for secure reading; an empty box is the drive's own correction, and a box
// that holds no correction keeps the dialog open with the box selected to mend.
TEST(OptionsDialog, ReadOffsetAndSecureReadingByKeys) {
  const struct {
    std::int32_t stored;
    const wchar_t* shown;
  } shown[] = {{667, L"+667"}, {-1164, L"-1164"}, {0, L"0"}};
  for (const auto& c : shown) {
    RunWith(OptionValues{.haveReadOffset = true, .readOffset = c.stored}, [&](test::DialogDriver& d) {
      EXPECT_EQ(d.Text(IDC_OPT_READ_OFFSET), c.shown);
      d.Escape();
    });
  }
  const struct {
    const wchar_t* typed;
    bool have;
    std::int32_t offset;
  } typed[] = {{L"-1164", true, -1164}, {L"＋６６７", true, 667}, {L"", false, 0}};
  for (const auto& c : typed) {
    bool ok = false;
    OptionValues out = RunWith(OptionValues{.haveReadOffset = true, .readOffset = 30}, [&](test::DialogDriver& d) {
      d.Mnemonic(L'o');
      EXPECT_EQ(d.FocusId(), IDC_OPT_READ_OFFSET);
      d.Key(VK_BACK);  // the mnemonic selected the box's text
      d.Type(c.typed);
      d.Mnemonic(L'e');
      EXPECT_TRUE(d.Checked(IDC_OPT_SECURE));
      d.Enter();
    }, &ok);
    EXPECT_TRUE(ok) << c.typed;
    EXPECT_EQ(out.haveReadOffset, c.have) << c.typed;
    EXPECT_EQ(out.readOffset, c.offset) << c.typed;
    EXPECT_TRUE(out.secureRip) << c.typed;
  }
  test::DialogHarness harness;
  OptionValues values;
  harness.On(IDD_OPTIONS, [&](test::DialogDriver& d) {
    d.Mnemonic(L'o');
    d.Type(L"66 7");
    d.Enter();
    ASSERT_EQ(harness.boxes.size(), 1u);
    EXPECT_EQ(harness.boxes[0].text, L"読み込みオフセットの補正には、-58800 から +58800 までのサンプル数を入力してください。");
    EXPECT_EQ(harness.boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(d.FocusId(), IDC_OPT_READ_OFFSET);
    d.Type(L"+58800");  // types over the selection
    d.Enter();
  });
  EXPECT_TRUE(OptionsDialog(values).Run(nullptr));
  EXPECT_EQ(harness.boxes.size(), 1u);
  EXPECT_TRUE(values.haveReadOffset);
  EXPECT_EQ(values.readOffset, 58800);
}

}  // namespace
}  // namespace deck
