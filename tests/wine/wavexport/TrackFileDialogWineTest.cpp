// The save-file dialog of one track, as the platform's dialog shows it: the OK button's
// caption, the title, the default extension and the question before replacing a file.
#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>

#include <fstream>

#include "platform/win32/Text.h"
#include "wavexport/win32/COrgFileDlg.h"
#include "wavexport/win32/TrackFileDialog.h"
#include "wine/DialogHarness.h"

namespace {

using deck::test::DialogDriver;

// The replace question is the platform's own box, not the program's: a CBT hook answers
// it as it comes up and notes its text.
struct Question {
  HWND fileDialog = nullptr;
  int answer = IDNO;
  int asked = 0;
  std::wstring text;
};
HHOOK g_cbt = nullptr;
Question* g_question = nullptr;
LRESULT CALLBACK CbtProc(int code, WPARAM wp, LPARAM lp) {
  const HWND w = reinterpret_cast<HWND>(wp);
  if (code == HCBT_ACTIVATE && g_question && g_question->fileDialog &&
      ::GetWindow(w, GW_OWNER) == g_question->fileDialog) {
    wchar_t text[512] = {};
    ::GetDlgItemTextW(w, 0xFFFF, text, 512);
    g_question->text = text;
    ++g_question->asked;
    ::PostMessageW(w, WM_COMMAND, g_question->answer, 0);
  }
  return ::CallNextHookEx(g_cbt, code, wp, lp);
}

// Windows adds the default extension as given (".WAV"); Wine takes the filter's pattern
// and writes it in lower case: a known difference, so the path is compared without case.
bool SamePath(const std::string& a, const std::string& b) { return ::lstrcmpiA(a.c_str(), b.c_str()) == 0; }

class TrackFileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t tmp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, tmp);
    folder = deck::To932(tmp) + "ripdialogs-" + std::to_string(::GetCurrentProcessId());
    ::CreateDirectoryW(deck::WideFrom932(folder).c_str(), nullptr);
    g_question = &question;
    g_cbt = ::SetWindowsHookExW(WH_CBT, CbtProc, nullptr, ::GetCurrentThreadId());
  }
  void TearDown() override {
    ::UnhookWindowsHookEx(g_cbt);
    g_question = nullptr;
    ::DeleteFileW(deck::WideFrom932(folder + "\\Track05.WAV").c_str());
    ::RemoveDirectoryW(deck::WideFrom932(folder).c_str());
  }

  std::string folder;
  Question question;
  deck::test::DialogHarness harness;
};

TEST_F(TrackFileDialogTest, CaptionTitleExtensionAndTheReplaceQuestion) {
  std::ofstream(deck::WideFrom932(folder + "\\Track05.WAV").c_str()) << "old";
  harness.On(deck::wav::kSaveFileDialogHookId, [&](DialogDriver& d) {
    EXPECT_EQ(d.Text(IDOK), L"決定");
    EXPECT_EQ(d.Caption(), L"WAVファイル保存先の指定");
    question.fileDialog = d.hwnd();
    // No to the question: the file dialog stays.
    ::SendMessageW(d.hwnd(), WM_COMMAND, IDOK, 0);
    EXPECT_EQ(question.asked, 1);
    EXPECT_TRUE(::IsWindow(d.hwnd()));
    question.answer = IDYES;
    ::SendMessageW(d.hwnd(), WM_COMMAND, IDOK, 0);
  });
  std::string path;
  ASSERT_TRUE(deck::wav::RunTrackFileDialog(nullptr, deck::NameCode::Cp932, folder, "Track05", path));
  EXPECT_EQ(question.asked, 2);
  EXPECT_TRUE(SamePath(path, folder + "\\Track05.WAV")) << path;
  EXPECT_FALSE(question.text.empty());  // the platform's own words
}

// Names in UTF-8, as the NT family's files give them: the dialog opens in a folder whose
// name code page 932 lacks and hands back the chosen path in the same code.
TEST_F(TrackFileDialogTest, AFolderOutsideCodePage932) {
  const std::wstring ete = deck::WideFrom932(folder) + L"\\Musique \u00E9t\u00E9";
  ASSERT_TRUE(::CreateDirectoryW(ete.c_str(), nullptr));
  std::wstring shown;
  harness.On(deck::wav::kSaveFileDialogHookId, [&](DialogDriver& d) {
    wchar_t current[MAX_PATH] = {};
    ::SendMessageW(d.hwnd(), CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(current));
    shown = current;
    ::SendMessageW(d.hwnd(), WM_COMMAND, IDOK, 0);
  });
  std::string path;
  const bool chosen = deck::wav::RunTrackFileDialog(nullptr, deck::NameCode::Utf8, deck::Utf8FromWide(ete), "Track05", path);
  ::RemoveDirectoryW(ete.c_str());
  ASSERT_TRUE(chosen);
  EXPECT_EQ(shown, ete);
  EXPECT_TRUE(SamePath(path, deck::Utf8FromWide(ete + L"\\Track05.WAV"))) << path;
}

TEST_F(TrackFileDialogTest, CancelChoosesNothing) {
  harness.On(deck::wav::kSaveFileDialogHookId, [](DialogDriver& d) { d.Escape(); });
  std::string path = "unchanged";
  EXPECT_FALSE(deck::wav::RunTrackFileDialog(nullptr, deck::NameCode::Cp932, folder, "Track05", path));
  EXPECT_EQ(path, "unchanged");
}

}  // namespace
