// The destination dialogs through their real templates, on an emulated file system: the
// drive list and folder tree, folder creation and renaming in place, and the OK checks,
// driven with keystrokes.
#include <gtest/gtest.h>

#include "DialogScript.h"
#include "FakeShell.h"
#include "testmachine/EmulatedSystem.h"
#include "resources/resource.h"
#include "wavexport/win32/DestinationDialog.h"

namespace {

using deck::wav::DestinationDialog;
using ripwine::DialogScript;
using ripwine::FakeShell;

const std::string kNewFolder = "\x90\x56\x82\xb5\x82\xa2\x83\x74\x83\x48\x83\x8b\x83\x5f";  // 新しいフォルダ

// A file system on which every automatic folder name under one parent is taken, without
// 29999 folders to list.
class CrowdedSystem : public deck::emu::EmulatedSystem {
 public:
  using EmulatedSystem::EmulatedSystem;
  std::uint32_t FileAttributes(const std::string& path) override {
    if (!takenPrefix.empty() && path.rfind(takenPrefix, 0) == 0) return deck::win::kFileAttributeDirectory;
    return EmulatedSystem::FileAttributes(path);
  }
  std::string takenPrefix;
};

class DestinationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TREEVIEW_CLASSES | ICC_USEREX_CLASSES | ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&icc);
    for (const char* d : {"C:\\My Documents", "C:\\WINDOWS", "C:\\WAV", "C:\\WAV\\Old", "E:\\Music"})
      ASSERT_TRUE(sys.MakeDirectory(d)) << d;
    sys.PutFile("C:\\SONG", "x");
  }
  INT_PTR Run(DestinationDialog& d) {
    script.Arm();
    return d.Run(nullptr);
  }
  static HTREEITEM Selected(HWND dlg) { return TreeView_GetSelection(::GetDlgItem(dlg, IDC_DEST_TREE)); }
  static std::string Label(HWND dlg, HTREEITEM item) {
    wchar_t buf[260] = {};
    TVITEMW it{};
    it.mask = TVIF_TEXT;
    it.hItem = item;
    it.pszText = buf;
    it.cchTextMax = 260;
    ::SendDlgItemMessageW(dlg, IDC_DEST_TREE, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    return deck::To932(buf);
  }
  static std::vector<std::string> Children(HWND dlg, HTREEITEM item) {
    HWND tree = ::GetDlgItem(dlg, IDC_DEST_TREE);
    std::vector<std::string> out;
    for (HTREEITEM c = TreeView_GetChild(tree, item); c; c = TreeView_GetNextSibling(tree, c))
      out.push_back(Label(dlg, c));
    return out;
  }

  deck::emu::ManualClock clock;
  CrowdedSystem sys{clock, deck::emu::MachineBuilder()
                                          .Nt()
                                          .FixedDisk('C', 50'000'000'000ull)
                                          .FixedDisk('E', 4096 * 1000)
                                          .Build()};
  FakeShell shell;
  DialogScript script;
};

TEST_F(DestinationTest, OpensOnTheDocumentsFolderWithSpaceTexts) {
  DestinationDialog d(sys, 1'048'576, shell);
  d.baseName = "TRACK";
  d.extension = ".WAV";
  script.On(IDD_DESTINATION, {
      [&](HWND dlg) {
        EXPECT_EQ(DialogScript::Text(dlg, IDC_DEST_FOLDER), "C:\\My Documents");
        EXPECT_EQ(DialogScript::Text(dlg, IDC_DEST_BASE_NAME), "TRACK");
        EXPECT_EQ(DialogScript::Text(dlg, IDC_DEST_NEED), "1,024 KB");
        EXPECT_EQ(Label(dlg, Selected(dlg)), "My Documents");
        HWND drives = ::GetDlgItem(dlg, IDC_DEST_DRIVES);
        EXPECT_EQ(::SendMessageW(drives, CB_GETCOUNT, 0, 0), 2);
        EXPECT_EQ(::SendMessageW(drives, CB_GETITEMDATA, ::SendMessageW(drives, CB_GETCURSEL, 0, 0), 0), 2);
        // Folders with sub-folders carry one placeholder until they are expanded.
        HWND tree = ::GetDlgItem(dlg, IDC_DEST_TREE);
        HTREEITEM root = TreeView_GetRoot(tree);
        EXPECT_EQ(Label(dlg, root), "C:\\");
        HTREEITEM wav = nullptr;
        for (HTREEITEM c = TreeView_GetChild(tree, root); c; c = TreeView_GetNextSibling(tree, c))
          if (Label(dlg, c) == "WAV") wav = c;
        ASSERT_NE(wav, nullptr);
        EXPECT_EQ(Children(dlg, wav), std::vector<std::string>{"\\\\"});
        TreeView_Expand(tree, wav, TVE_EXPAND);
        EXPECT_EQ(Children(dlg, wav), std::vector<std::string>{"Old"});
      },
      // Another drive: its root is listed and its free space shown.
      [&](HWND dlg) {
        HWND drives = ::GetDlgItem(dlg, IDC_DEST_DRIVES);
        ::SendMessageW(drives, CB_SETCURSEL, 1, 0);
        ::SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDC_DEST_DRIVES, CBN_SELCHANGE), reinterpret_cast<LPARAM>(drives));
        EXPECT_EQ(DialogScript::Text(dlg, IDC_DEST_FOLDER), "E:\\");
        EXPECT_EQ(DialogScript::Text(dlg, IDC_DEST_FREE), "4,000 KB");
        EXPECT_EQ(Children(dlg, Selected(dlg)), std::vector<std::string>{"Music"});
        DialogScript::Key(VK_ESCAPE);
      },
  });
  EXPECT_EQ(Run(d), IDCANCEL);
  EXPECT_FALSE(script.forcedEnd);
}

TEST_F(DestinationTest, AMissingLastLevelSelectsItsAncestor) {
  DestinationDialog d(sys, 0, shell);
  d.folder = "c:\\wav\\NEW\\SUB";
  script.On(IDD_DESTINATION, {[&](HWND dlg) {
    EXPECT_EQ(DialogScript::Text(dlg, IDC_DEST_FOLDER), "C:\\WAV");
    DialogScript::Key(VK_ESCAPE);
  }});
  EXPECT_EQ(Run(d), IDCANCEL);
}

TEST_F(DestinationTest, TabOrderAndMnemonics) {
  DestinationDialog d(sys, 0, shell);
  std::vector<int> order;
  std::vector<DialogScript::Step> steps;
  for (int i = 0; i < 8; ++i) {
    steps.push_back([&](HWND dlg) {
      order.push_back(DialogScript::FocusId(dlg));
      DialogScript::Key(VK_TAB);
    });
  }
  steps.push_back([&](HWND dlg) { DialogScript::Mnemonic('f'); });
  steps.push_back([&](HWND dlg) {
    EXPECT_EQ(DialogScript::FocusId(dlg), IDC_DEST_FOLDER);
    DialogScript::Mnemonic('b');
  });
  steps.push_back([&](HWND dlg) {
    EXPECT_EQ(DialogScript::FocusId(dlg), IDC_DEST_BASE_NAME);
    DialogScript::Key(VK_ESCAPE);
  });
  script.On(IDD_DESTINATION, steps);
  EXPECT_EQ(Run(d), IDCANCEL);
  EXPECT_EQ(order, (std::vector<int>{IDC_DEST_BASE_NAME, IDC_DEST_FOLDER, IDC_DEST_TREE, IDC_DEST_NEW_FOLDER,
                                     IDC_DEST_DRIVES, IDOK, IDCANCEL, IDC_DEST_BASE_NAME}));
}

TEST_F(DestinationTest, NewFolderIsNamedAndRenamedInPlace) {
  ASSERT_TRUE(sys.MakeDirectory("C:\\WAV\\" + kNewFolder));
  ASSERT_TRUE(sys.MakeDirectory("C:\\WAV\\" + kNewFolder + " (2)"));
  DestinationDialog d(sys, 0, shell);
  d.folder = "C:\\WAV";
  d.baseName = "TRACK";
  d.extension = ".WAV";
  script.On(IDD_DESTINATION, {
      [&](HWND dlg) { DialogScript::Mnemonic('n'); },
      [&](HWND dlg) {
        EXPECT_TRUE(sys.Exists("C:\\WAV\\" + kNewFolder + " (3)"));
        EXPECT_EQ(Label(dlg, Selected(dlg)), kNewFolder + " (3)");
        HWND edit = TreeView_GetEditControl(::GetDlgItem(dlg, IDC_DEST_TREE));
        ASSERT_NE(edit, nullptr);
        ::SetWindowTextW(edit, L"Album");
        // Enter ends the edit; it does not press OK.
        DialogScript::Key(VK_RETURN);
      },
      [&](HWND dlg) {
        EXPECT_TRUE(sys.Exists("C:\\WAV\\Album"));
        EXPECT_FALSE(sys.Exists("C:\\WAV\\" + kNewFolder + " (3)"));
        EXPECT_EQ(Label(dlg, Selected(dlg)), "Album");
        EXPECT_EQ(DialogScript::Text(dlg, IDC_DEST_FOLDER), "C:\\WAV\\Album");
        DialogScript::Key(VK_RETURN);
      },
  });
  EXPECT_EQ(Run(d), IDOK);
  EXPECT_EQ(d.folder, "C:\\WAV\\Album");
  EXPECT_EQ(d.baseName, "TRACK");
  EXPECT_TRUE(script.messages.empty());
}

TEST_F(DestinationTest, RenameRefusedKeepsTheOldLabelAndShortNamesAreNotEdited) {
  ASSERT_TRUE(sys.MakeDirectory("C:\\WAV\\Older"));
  DestinationDialog d(sys, 0, shell);
  d.folder = "C:\\WAV\\Old";
  script.On(IDD_DESTINATION, {
      [&](HWND dlg) {
        HWND tree = ::GetDlgItem(dlg, IDC_DEST_TREE);
        ::SetFocus(tree);
        // "Old" has 3 bytes, the drive root too: neither can be edited.
        EXPECT_EQ(TreeView_EditLabel(tree, Selected(dlg)), nullptr);
        EXPECT_EQ(TreeView_EditLabel(tree, TreeView_GetRoot(tree)), nullptr);
        HTREEITEM older = TreeView_GetNextSibling(tree, Selected(dlg));
        ASSERT_EQ(Label(dlg, older), "Older");
        TreeView_SelectItem(tree, older);
        deck::emu::FileFaults f;
        f.failRename = true;
        sys.ArmFileFaults(f);
        HWND edit = TreeView_EditLabel(tree, older);
        ASSERT_NE(edit, nullptr);
        ::SetWindowTextW(edit, L"Newer");
        DialogScript::Key(VK_RETURN);
      },
      [&](HWND dlg) {
        EXPECT_EQ(Label(dlg, Selected(dlg)), "Older");
        EXPECT_TRUE(sys.Exists("C:\\WAV\\Older"));
        EXPECT_FALSE(sys.Exists("C:\\WAV\\Newer"));
        DialogScript::Key(VK_ESCAPE);
      },
  });
  EXPECT_EQ(Run(d), IDCANCEL);
  EXPECT_TRUE(script.messages.empty());
}

TEST_F(DestinationTest, NoAutomaticNameAsksForOneAndShowsTheSystemsError) {
  sys.takenPrefix = "C:\\WAV\\" + kNewFolder;
  ASSERT_TRUE(sys.MakeDirectory(sys.takenPrefix));
  DestinationDialog d(sys, 0, shell);
  d.folder = "C:\\WAV";
  script.On(IDD_DESTINATION, {
      [&](HWND dlg) { DialogScript::Mnemonic('n'); },
      [&](HWND dlg) {
        // The folder named in the dialog exists: creating it fails with the system's text.
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(script.messages[0].caption, deck::To932(L"保存先の一括指定"));
        EXPECT_EQ(script.messages[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_FALSE(script.messages[0].text.empty());
        DialogScript::Mnemonic('n');
      },
      [&](HWND dlg) {
        EXPECT_TRUE(sys.Exists("C:\\WAV\\Mine"));
        EXPECT_EQ(Label(dlg, Selected(dlg)), "Mine");
        EXPECT_EQ(TreeView_GetEditControl(::GetDlgItem(dlg, IDC_DEST_TREE)), nullptr);
        DialogScript::Key(VK_ESCAPE);
      },
  });
  int asked = 0;
  script.On(IDD_NEW_FOLDER, {[&](HWND dlg) {
    ++asked;
    EXPECT_EQ(DialogScript::Text(dlg, IDC_NEW_FOLDER_NAME), kNewFolder);
    DialogScript::Key(VK_RETURN);
  }});
  // The second time the name dialog opens it gets its own steps.
  script.On(IDD_NEW_FOLDER, {[&](HWND dlg) {
    ++asked;
    DialogScript::SetText(dlg, IDC_NEW_FOLDER_NAME, "Mine");
    DialogScript::Key(VK_RETURN);
  }});
  EXPECT_EQ(Run(d), IDCANCEL);
  EXPECT_EQ(asked, 2);
}

TEST_F(DestinationTest, OkChecks) {
  sys.SetFreeSpace('E', 4096 * 10);
  DestinationDialog d(sys, 4096 * 11, shell);
  d.baseName = "TRACK";
  d.extension = ".WAV";
  script.answers = {IDOK, IDNO, IDYES, IDYES, IDNO};
  script.On(IDD_DESTINATION, {
      // A file in the way: OK returns to the dialog.
      [&](HWND dlg) {
        DialogScript::SetText(dlg, IDC_DEST_FOLDER, "C:\\SONG");
        DialogScript::Key(VK_RETURN);
      },
      // A missing folder, not created; then created, with a typed base name and extension.
      [&](HWND dlg) {
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(script.messages[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONEXCLAMATION));
        EXPECT_NE(script.messages[0].text.find("C:\\SONG"), std::string::npos);
        DialogScript::SetText(dlg, IDC_DEST_FOLDER, "E:\\NEW\\SUB\\");
        DialogScript::SetText(dlg, IDC_DEST_BASE_NAME, "Song.wav");
        DialogScript::Key(VK_RETURN);
      },
      [&](HWND dlg) {
        EXPECT_EQ(script.messages.size(), 2u);
        EXPECT_FALSE(sys.Exists("E:\\NEW"));
        EXPECT_EQ(DialogScript::Text(dlg, IDC_DEST_FOLDER), "E:\\NEW\\SUB");
        DialogScript::Key(VK_RETURN);
      },
      // Created; too little space: Yes returns to the dialog, No accepts.
      [&](HWND dlg) {
        EXPECT_TRUE(sys.Exists("E:\\NEW\\SUB"));
        ASSERT_EQ(script.messages.size(), 4u);
        EXPECT_EQ(script.messages[3].type, static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION));
        DialogScript::Key(VK_RETURN);
      },
  });
  EXPECT_EQ(Run(d), IDOK);
  ASSERT_EQ(script.messages.size(), 5u);
  EXPECT_EQ(script.messages[1].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(d.folder, "E:\\NEW\\SUB");
  EXPECT_EQ(d.baseName, "Song");
  EXPECT_EQ(d.extension, ".wav");
  for (const auto& m : script.messages) EXPECT_EQ(m.caption, deck::To932(L"保存先の一括指定"));
}

TEST_F(DestinationTest, FailedCreationCancels) {
  DestinationDialog d(sys, 0, shell);
  d.baseName = "T";
  script.answers = {IDYES, IDCANCEL};
  script.On(IDD_DESTINATION, {[&](HWND dlg) {
    DialogScript::SetText(dlg, IDC_DEST_FOLDER, "C:\\SONG\\SUB");
    DialogScript::Key(VK_RETURN);
  }});
  EXPECT_EQ(Run(d), IDCANCEL);
  ASSERT_EQ(script.messages.size(), 2u);
  EXPECT_NE(script.messages[1].text.find("C:\\SONG\\SUB"), std::string::npos);
  EXPECT_FALSE(script.forcedEnd);
}

}  // namespace
