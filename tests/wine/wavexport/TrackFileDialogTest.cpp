// The save-file dialog of one track, as the platform's dialog shows it: the OK button's
// caption, the title, the default extension and the question before replacing a file.
#include <gtest/gtest.h>

#include <fstream>

#include "DialogScript.h"
#include "platform/win32/Text.h"
#include "wavexport/win32/COrgFileDlg.h"
#include "wavexport/win32/TrackFileDialog.h"

namespace {

using ripwine::DialogScript;

// Windows the platform opens on its own (the replace question) are found by a CBT hook.
HHOOK g_cbt = nullptr;
std::vector<HWND>* g_activated = nullptr;
LRESULT CALLBACK CbtProc(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_ACTIVATE && g_activated) g_activated->push_back(reinterpret_cast<HWND>(wp));
  return ::CallNextHookEx(g_cbt, code, wp, lp);
}

class TrackFileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t tmp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, tmp);
    folder = deck::To932(tmp) + "ripdialogs-" + std::to_string(::GetCurrentProcessId());
    ::CreateDirectoryW(deck::WideFrom932(folder).c_str(), nullptr);
    g_activated = &activated;
    g_cbt = ::SetWindowsHookExW(WH_CBT, CbtProc, nullptr, ::GetCurrentThreadId());
  }
  void TearDown() override {
    ::UnhookWindowsHookEx(g_cbt);
    g_activated = nullptr;
    ::DeleteFileW(deck::WideFrom932(folder + "\\Track05.WAV").c_str());
    ::RemoveDirectoryW(deck::WideFrom932(folder).c_str());
  }
  // The replace question: a dialog window other than the file dialog.
  HWND Question(HWND fileDialog) const {
    for (HWND h : activated)
      if (h != fileDialog && ::IsWindow(h)) return h;
    return nullptr;
  }

  std::string folder;
  std::vector<HWND> activated;
  DialogScript script;
};

// Windows adds the default extension as given (".WAV"); Wine takes the filter's pattern
// and writes it in lower case: a known difference, so the extension is compared without case.
bool SamePath(const std::string& a, const std::string& b) { return ::lstrcmpiA(a.c_str(), b.c_str()) == 0; }

TEST_F(TrackFileDialogTest, CaptionTitleExtensionAndTheReplaceQuestion) {
  std::ofstream(deck::WideFrom932(folder + "\\Track05.WAV").c_str()) << "old";
  std::string questionText;
  script.On(deck::wav::kSaveFileDialogHookId, {
      [&](HWND dlg) {
        EXPECT_EQ(DialogScript::Text(dlg, IDOK), deck::To932(L"決定"));
        wchar_t title[256] = {};
        ::GetWindowTextW(dlg, title, 256);
        EXPECT_STREQ(title, L"WAVファイル保存先の指定");
        ::PostMessageW(dlg, WM_COMMAND, IDOK, 0);
      },
      // The question is open: No returns to the file dialog.
      [&](HWND dlg) {
        HWND q = Question(dlg);
        ASSERT_NE(q, nullptr);
        wchar_t text[512] = {};
        ::GetDlgItemTextW(q, 0xFFFF, text, 512);
        questionText = deck::To932(text);
        ::PostMessageW(q, WM_COMMAND, IDNO, 0);
      },
      [&](HWND dlg) {
        EXPECT_TRUE(::IsWindowVisible(dlg));
        activated.clear();
        ::PostMessageW(dlg, WM_COMMAND, IDOK, 0);
      },
      [&](HWND dlg) {
        HWND q = Question(dlg);
        ASSERT_NE(q, nullptr);
        ::PostMessageW(q, WM_COMMAND, IDYES, 0);
      },
  });
  script.Arm();
  std::string path;
  ASSERT_TRUE(deck::wav::RunTrackFileDialog(nullptr, folder, "Track05", path));
  EXPECT_TRUE(SamePath(path, folder + "\\Track05.WAV")) << path;
  // The platform's own words (Wine's do not name the file).
  EXPECT_FALSE(questionText.empty());
  EXPECT_FALSE(script.forcedEnd);
}

TEST_F(TrackFileDialogTest, CancelChoosesNothing) {
  script.On(deck::wav::kSaveFileDialogHookId, {[&](HWND dlg) { ::PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0); }});
  script.Arm();
  std::string path = "unchanged";
  EXPECT_FALSE(deck::wav::RunTrackFileDialog(nullptr, folder, "Track05", path));
  EXPECT_EQ(path, "unchanged");
}

}  // namespace
