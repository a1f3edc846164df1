// The destination dialogs through their real templates, on an emulated file system: the
// drive list and folder tree, folder creation and renaming in place, and the OK checks,
// driven with keystrokes.
#include <gtest/gtest.h>

#include "wine/DialogHarness.h"
#include "ExportTestParts.h"
#include "platform/win32/SystemTextForm.h"
#include "resources/resource.h"
#include "testmachine/EmulatedSystem.h"
#include "wavexport/win32/DestinationDialog.h"

namespace {

using deck::test::DialogDriver;
using deck::wav::DestinationDialog;
using ripwine::FakeShell;
using ripwine::S;

const std::string kAlbum = "\x8f\x48\x82\xcc\x83\x41\x83\x8b\x83\x6f\x83\x80";  // 秋のアルバム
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

HWND Tree(DialogDriver& d) { return d.Item(IDC_DEST_TREE); }
HTREEITEM Selected(DialogDriver& d) { return TreeView_GetSelection(Tree(d)); }
std::string Label(DialogDriver& d, HTREEITEM item) {
  wchar_t buf[260] = {};
  TVITEMW it{};
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = buf;
  it.cchTextMax = 260;
  ::SendMessageW(Tree(d), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  return deck::To932(buf);
}
std::vector<std::string> Children(DialogDriver& d, HTREEITEM item) {
  std::vector<std::string> out;
  for (HTREEITEM c = TreeView_GetChild(Tree(d), item); c; c = TreeView_GetNextSibling(Tree(d), c))
    out.push_back(Label(d, c));
  return out;
}
HTREEITEM Child(DialogDriver& d, HTREEITEM item, const std::string& label) {
  for (HTREEITEM c = TreeView_GetChild(Tree(d), item); c; c = TreeView_GetNextSibling(Tree(d), c))
    if (Label(d, c) == label) return c;
  return nullptr;
}
std::string Text(DialogDriver& d, int id) { return deck::To932(d.Text(id)); }
void SetText(DialogDriver& d, int id, const std::string& text) { d.SetText(id, deck::WideFrom932(text)); }

class DestinationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"C:\\My Documents", "C:\\WINDOWS", "C:\\WAV", "C:\\WAV\\Old", "E:\\Music"})
      ASSERT_TRUE(sys.MakeDirectory(f)) << f;
    sys.PutFile("C:\\SONG", "x");
  }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const auto& b : harness.boxes) out.push_back(deck::To932(b.text));
    return out;
  }

  deck::emu::ManualClock clock;
  CrowdedSystem sys{clock, deck::emu::MachineBuilder()
                               .Nt()
                               .FixedDisk('C', 50'000'000'000ull)
                               .FixedDisk('E', 4096 * 1000)
                               .Build()};
  FakeShell shell;
  deck::test::DialogHarness harness;
};

TEST_F(DestinationTest, OpensOnTheDocumentsFolderWithSpaceTextsAndPlaceholders) {
  DestinationDialog dialog(sys, 1'048'576, shell);
  dialog.baseName = "TRACK";
  dialog.extension = ".WAV";
  harness.On(IDD_DESTINATION, [&](DialogDriver& d) {
    EXPECT_EQ(Text(d, IDC_DEST_FOLDER), "C:\\My Documents");
    EXPECT_EQ(Text(d, IDC_DEST_BASE_NAME), "TRACK");
    EXPECT_EQ(Text(d, IDC_DEST_NEED), "1,024 KB");
    EXPECT_EQ(Label(d, Selected(d)), "My Documents");
    EXPECT_EQ(d.ComboCount(IDC_DEST_DRIVES), 2);
    EXPECT_EQ(d.ComboLine(IDC_DEST_DRIVES, d.ComboSelection(IDC_DEST_DRIVES)), L"Disk (C:)");
    // A folder with sub-folders carries one placeholder until it is expanded.
    HTREEITEM root = TreeView_GetRoot(Tree(d));
    EXPECT_EQ(Label(d, root), "C:\\");
    HTREEITEM wav = Child(d, root, "WAV");
    ASSERT_NE(wav, nullptr);
    EXPECT_EQ(Children(d, wav), std::vector<std::string>{"\\\\"});
    TreeView_Expand(Tree(d), wav, TVE_EXPAND);
    EXPECT_EQ(Children(d, wav), std::vector<std::string>{"Old"});
    // Another drive: its root is listed and its free space shown.
    d.ComboPick(IDC_DEST_DRIVES, 1);
    EXPECT_EQ(Text(d, IDC_DEST_FOLDER), "E:\\");
    EXPECT_EQ(Text(d, IDC_DEST_FREE), "4,000 KB");
    EXPECT_EQ(Children(d, Selected(d)), std::vector<std::string>{"Music"});
    EXPECT_EQ(Text(d, IDC_DEST_BASE_NAME), "TRACK");
    d.Escape();
  });
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
}

TEST_F(DestinationTest, AMissingLastLevelSelectsItsAncestor) {
  DestinationDialog dialog(sys, 0, shell);
  dialog.folder = "c:\\wav\\NEW\\SUB";
  harness.On(IDD_DESTINATION, [&](DialogDriver& d) {
    EXPECT_EQ(Text(d, IDC_DEST_FOLDER), "C:\\WAV");
    d.Escape();
  });
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
}

TEST_F(DestinationTest, TabOrderAndMnemonics) {
  DestinationDialog dialog(sys, 0, shell);
  harness.On(IDD_DESTINATION, [&](DialogDriver& d) {
    d.Focus(IDC_DEST_BASE_NAME);
    std::vector<int> order = d.TabOrder();
    // The drop-down list with icons takes the focus in the combo box inside it.
    for (int& id : order)
      if (id == 1001 && ::GetParent(::GetFocus()) != d.hwnd()) id = IDC_DEST_DRIVES;
    EXPECT_EQ(order, (std::vector<int>{IDC_DEST_FOLDER, IDC_DEST_TREE, IDC_DEST_NEW_FOLDER, IDC_DEST_DRIVES, IDOK,
                                       IDCANCEL, IDC_DEST_BASE_NAME}));
    d.Mnemonic(L'f');
    EXPECT_EQ(d.FocusId(), IDC_DEST_FOLDER);
    d.Mnemonic(L'b');
    EXPECT_EQ(d.FocusId(), IDC_DEST_BASE_NAME);
    d.Escape();
  });
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
}

// In both forms of the system's window functions: the ANSI dialog of the 95/98 family gets
// the tree's notices in their ANSI form.
class DestinationForms : public DestinationTest, public ::testing::WithParamInterface<deck::TextForm> {};
INSTANTIATE_TEST_SUITE_P(Forms, DestinationForms, ::testing::Values(deck::TextForm::Wide, deck::TextForm::Ansi));

TEST_P(DestinationForms, NewFolderIsNamedAndRenamedInPlace) {
  deck::ScopedTextForm form(GetParam());
  ASSERT_TRUE(sys.MakeDirectory("C:\\WAV\\" + kNewFolder));
  ASSERT_TRUE(sys.MakeDirectory("C:\\WAV\\" + kNewFolder + " (2)"));
  DestinationDialog dialog(sys, 0, shell);
  dialog.folder = "C:\\WAV";
  dialog.baseName = "TRACK";
  dialog.extension = ".WAV";
  harness.On(IDD_DESTINATION, [&](DialogDriver& d) {
    // (The harness makes the dialog itself a Unicode window; its controls keep the form.)
    EXPECT_EQ(::IsWindowUnicode(d.Item(IDOK)) != FALSE, GetParam() == deck::TextForm::Wide);
    d.Mnemonic(L'n');
    EXPECT_TRUE(sys.Exists("C:\\WAV\\" + kNewFolder + " (3)"));
    EXPECT_EQ(Label(d, Selected(d)), kNewFolder + " (3)");
    HWND edit = TreeView_GetEditControl(Tree(d));
    ASSERT_NE(edit, nullptr);
    ::SetWindowTextW(edit, L"秋のアルバム");
    d.Enter();  // ends the edit; it does not press OK
    EXPECT_TRUE(sys.Exists("C:\\WAV\\" + kAlbum));
    EXPECT_FALSE(sys.Exists("C:\\WAV\\" + kNewFolder + " (3)"));
    EXPECT_EQ(Label(d, Selected(d)), kAlbum);
    EXPECT_EQ(Text(d, IDC_DEST_FOLDER), "C:\\WAV\\" + kAlbum);
    d.Enter();
  });
  EXPECT_EQ(dialog.Run(nullptr), IDOK);
  EXPECT_EQ(dialog.folder, "C:\\WAV\\" + kAlbum);
  EXPECT_EQ(dialog.baseName, "TRACK");
  EXPECT_TRUE(harness.boxes.empty());
}

TEST_F(DestinationTest, RenameRefusedKeepsTheOldLabelAndShortNamesAreNotEdited) {
  ASSERT_TRUE(sys.MakeDirectory("C:\\WAV\\Older"));
  DestinationDialog dialog(sys, 0, shell);
  dialog.folder = "C:\\WAV\\Old";
  harness.On(IDD_DESTINATION, [&](DialogDriver& d) {
    d.Focus(IDC_DEST_TREE);
    // "Old" has 3 bytes, the drive root too: neither can be edited.
    EXPECT_EQ(TreeView_EditLabel(Tree(d), Selected(d)), nullptr);
    EXPECT_EQ(TreeView_EditLabel(Tree(d), TreeView_GetRoot(Tree(d))), nullptr);
    HTREEITEM older = TreeView_GetNextSibling(Tree(d), Selected(d));
    ASSERT_EQ(Label(d, older), "Older");
    TreeView_SelectItem(Tree(d), older);
    deck::emu::FileFaults f;
    f.failRename = true;
    sys.ArmFileFaults(f);
    HWND edit = TreeView_EditLabel(Tree(d), older);
    ASSERT_NE(edit, nullptr);
    ::SetWindowTextW(edit, L"Newer");
    d.Enter();
    EXPECT_EQ(Label(d, Selected(d)), "Older");
    EXPECT_TRUE(sys.Exists("C:\\WAV\\Older"));
    EXPECT_FALSE(sys.Exists("C:\\WAV\\Newer"));
    d.Escape();
  });
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
  EXPECT_TRUE(harness.boxes.empty());
}

TEST_F(DestinationTest, NoAutomaticNameAsksForOneAndShowsTheSystemsError) {
  sys.takenPrefix = "C:\\WAV\\" + kNewFolder;
  ASSERT_TRUE(sys.MakeDirectory(sys.takenPrefix));
  DestinationDialog dialog(sys, 0, shell);
  dialog.folder = "C:\\WAV";
  // The name offered first is taken, so making it fails with the system's own text.
  harness.On(IDD_NEW_FOLDER, [&](DialogDriver& d) {
    EXPECT_EQ(Text(d, IDC_NEW_FOLDER_NAME), kNewFolder);
    d.Enter();
  });
  harness.On(IDD_NEW_FOLDER, [&](DialogDriver& d) {
    SetText(d, IDC_NEW_FOLDER_NAME, "Mine");
    d.Enter();
  });
  harness.On(IDD_DESTINATION, [&](DialogDriver& d) {
    d.Mnemonic(L'n');
    ASSERT_EQ(harness.boxes.size(), 1u);
    EXPECT_EQ(harness.boxes[0].caption, L"保存先の一括指定");
    EXPECT_EQ(harness.boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_FALSE(harness.boxes[0].text.empty());
    d.Mnemonic(L'n');
    EXPECT_TRUE(sys.Exists("C:\\WAV\\Mine"));
    EXPECT_EQ(Label(d, Selected(d)), "Mine");
    EXPECT_EQ(TreeView_GetEditControl(Tree(d)), nullptr);  // a typed name is not edited again
    d.Escape();
  });
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
}

TEST_F(DestinationTest, OkChecks) {
  sys.SetFreeSpace('E', 4096 * 10);
  DestinationDialog dialog(sys, 4096 * 11, shell);
  dialog.baseName = "TRACK";
  dialog.extension = ".WAV";
  harness.On(IDD_DESTINATION, [&](DialogDriver& d) {
    // A file in the way: OK returns to the dialog.
    SetText(d, IDC_DEST_FOLDER, "C:\\SONG");
    harness.answer = IDOK;
    d.Enter();
    ASSERT_EQ(harness.boxes.size(), 1u);
    EXPECT_EQ(harness.boxes[0].type, static_cast<UINT>(MB_OKCANCEL | MB_ICONEXCLAMATION));
    EXPECT_NE(Boxes()[0].find("C:\\SONG"), std::string::npos);
    // A missing folder, not created.
    SetText(d, IDC_DEST_FOLDER, "E:\\NEW\\SUB\\");
    SetText(d, IDC_DEST_BASE_NAME, "Song.wav");
    harness.answer = IDNO;
    d.Enter();
    ASSERT_EQ(harness.boxes.size(), 2u);
    EXPECT_EQ(harness.boxes[1].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_FALSE(sys.Exists("E:\\NEW"));
    EXPECT_EQ(Text(d, IDC_DEST_FOLDER), "E:\\NEW\\SUB");
    // Created; then too little space: Yes returns to the dialog.
    harness.answer = IDYES;
    d.Enter();
    EXPECT_TRUE(sys.Exists("E:\\NEW\\SUB"));
    ASSERT_EQ(harness.boxes.size(), 4u);
    EXPECT_EQ(harness.boxes[3].type, static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION));
    // No accepts.
    harness.answer = IDNO;
    d.Enter();
  });
  EXPECT_EQ(dialog.Run(nullptr), IDOK);
  EXPECT_EQ(harness.boxes.size(), 5u);
  EXPECT_EQ(dialog.folder, "E:\\NEW\\SUB");
  EXPECT_EQ(dialog.baseName, "Song");
  EXPECT_EQ(dialog.extension, ".wav");
  for (const auto& b : harness.boxes) EXPECT_EQ(b.caption, L"保存先の一括指定");
}

TEST_F(DestinationTest, FailedCreationCancels) {
  DestinationDialog dialog(sys, 0, shell);
  dialog.baseName = "T";
  harness.On(IDD_DESTINATION, [&](DialogDriver& d) {
    SetText(d, IDC_DEST_FOLDER, "C:\\SONG\\SUB");
    ripwine::AnswerInTurn(harness, {IDYES, IDCANCEL});  // create it; give up when that fails
    d.Enter();
  });
  EXPECT_EQ(dialog.Run(nullptr), IDCANCEL);
  ASSERT_EQ(harness.boxes.size(), 2u);
  EXPECT_NE(deck::To932(harness.boxes[1].text).find("C:\\SONG\\SUB"), std::string::npos);
}

}  // namespace
