#include "wavexport/win32/DestinationDialog.h"


#include <vector>

#include "cdrom/DriveDiscovery.h"
#include "platform/ErrorText.h"
#include "platform/win32/Text.h"
#include "resources/resource.h"
#include "ui/win32/Calls.h"
#include "ui/win32/Controls.h"
#include "ui/win32/MessageBox.h"
#include "wavexport/DestinationRules.h"
#include "wavexport/win32/ShellApi.h"
#include "wavexport/win32/DialogText.h"
#include "wavexport/win32/ShellCalls.h"

// The tree view's macros send through the window layer, in the machine's form.
#undef SNDMSG
#define SNDMSG ::deck::ui::Send

namespace deck::wav {

namespace {

constexpr UINT kMsgSelectRenamed = WM_APP + 1;
const char kPlaceholder[] = "\\\\";

class WaitCursor {
 public:
  WaitCursor() : old_(::SetCursor(ui::LoadSystemCursor(IDC_WAIT))) {}
  ~WaitCursor() { ::SetCursor(old_); }

 private:
  HCURSOR old_;
};

std::string WithBackslash(NameCode code, const std::string& p) { return EndsWithBackslash(code, p) ? p : p + "\\"; }

// A text of the string table as a name of the code (every one of them is Japanese, which
// both codes hold).
std::string NameText(NameCode code, UINT id) {
  std::string name;
  NameFromWide(code, ui::LoadText(id), name);
  return name;
}

bool IsSubFolder(const Files::FindEntry& e) {
  constexpr std::uint32_t kHidden = 0x2;
  return (e.attributes & win::kFileAttributeDirectory) && !(e.attributes & kHidden) && e.name != "." &&
         e.name != "..";
}

bool HasSubFolder(Files& files, const std::string& folder) {
  std::vector<Files::FindEntry> entries;
  if (!files.FindFiles(folder + "*", entries)) return false;
  for (const auto& e : entries)
    if (IsSubFolder(e)) return true;
  return false;
}

}  // namespace

// --- The shell ------------------------------------------------------------------------

HIMAGELIST ShellServices::SmallIcons() {
  ShellFileInfo info;
  GetShellFileInfo("C:\\", 0, SHGFI_SYSICONINDEX | SHGFI_SMALLICON, info);
  return info.list;
}

bool ShellServices::DriveInfo(char letter, std::string& name, int& icon) {
  ShellFileInfo info;
  if (!GetShellFileInfo(std::string(1, letter) + ":\\", 0, SHGFI_DISPLAYNAME | SHGFI_SYSICONINDEX | SHGFI_SMALLICON,
                        info))
    return false;
  name = info.displayName;
  icon = info.icon;
  return true;
}

int ShellServices::FolderIcon(bool open) {
  ShellFileInfo info;
  GetShellFileInfo("folder", FILE_ATTRIBUTE_DIRECTORY,
                   SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | (open ? SHGFI_OPENICON : 0), info);
  return info.icon;
}

std::string ShellServices::DocumentsFolder() {
  LPITEMIDLIST pidl = nullptr;
  std::string path;
  if (SUCCEEDED(SpecialFolderLocation(CSIDL_PERSONAL, &pidl)) && pidl) {
    path = PathFromIdList(pidl);
    FreeIdList(pidl);
  }
  return path;
}

std::string ShellServices::SystemFolder() { return WindowsFolder(); }

ShellServices& RealShell() {
  static ShellServices shell;
  return shell;
}

// --- New folder name ----------------------------------------------------------------------

NewFolderDialog::NewFolderDialog(NameCode code) : name(NameText(code, IDS_NEW_FOLDER)), code_(code) {}

bool NewFolderDialog::OnInitDialog() {
  SetItemName(hwnd(), IDC_NEW_FOLDER_NAME, code_, name);
  return true;
}

// A name the code cannot hold is no name: the folder is not made.
bool NewFolderDialog::OnCommand(int id, int code, HWND control) {
  if (id == IDOK && !ItemName(hwnd(), IDC_NEW_FOLDER_NAME, code_, name)) name.clear();
  return Dialog::OnCommand(id, code, control);
}

// --- Destination --------------------------------------------------------------------------

DestinationDialog::DestinationDialog(Roles<Files, Devices, Process> sys, std::uint64_t requiredBytes, ShellServices& shell)
    : sys_(sys), shell_(shell), requiredBytes_(requiredBytes) {}

INT_PTR DestinationDialog::Run(HWND parent) { return RunModal(parent, IDD_DESTINATION); }

bool DestinationDialog::OnInitDialog() {
  WaitCursor wait;
  if (folder.empty()) folder = shell_.DocumentsFolder();
  icons_ = shell_.SmallIcons();
  if (!icons_) {
    End(IDCANCEL);
    return true;
  }
  FillDrives();
  if (!folder.empty()) SelectDriveEntry(UpperAscii(Names(), folder.substr(0, 1))[0]);
  TreeView_SetImageList(Tree(), icons_, TVSIL_NORMAL);
  ShowDrive(folder);
  SetItemText(hwnd(), IDC_DEST_NEED, SpaceText(requiredBytes_));
  SetItemName(hwnd(), IDC_DEST_BASE_NAME, Names(), baseName);
  SetItemName(hwnd(), IDC_DEST_FOLDER, Names(), folder);
  return true;
}

void DestinationDialog::FillDrives() {
  HWND box = Item(IDC_DEST_DRIVES);
  ui::Send(box, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(icons_));
  const std::uint32_t present = sys_.devices.LogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(present & (1u << i))) continue;
    const char letter = static_cast<char>('A' + i);
    std::uint32_t type = sys_.devices.DriveType(std::string(1, letter) + ":\\");
    if (type < win::kDriveRemovable || type > win::kDriveRamdisk) continue;
    std::string name;
    int icon = 0;
    if (!shell_.DriveInfo(letter, name, icon)) continue;
    ui::AddComboExLine(box, name, icon, i);
  }
  ui::Send(box, CB_SETCURSEL, 0, 0);
  const std::string current = sys_.process.CurrentDirectory();
  if (!current.empty()) SelectDriveEntry(UpperAscii(Names(), current.substr(0, 1))[0]);
}

void DestinationDialog::SelectDriveEntry(char letter) {
  HWND box = Item(IDC_DEST_DRIVES);
  const LRESULT n = ui::Send(box, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    if (ui::Send(box, CB_GETITEMDATA, i, 0) == letter - 'A') {
      ui::Send(box, CB_SETCURSEL, i, 0);
      return;
    }
  }
}

char DestinationDialog::SelectedDrive() const {
  HWND box = Item(IDC_DEST_DRIVES);
  LRESULT sel = ui::Send(box, CB_GETCURSEL, 0, 0);
  if (sel == CB_ERR) return 0;
  return static_cast<char>('A' + ui::Send(box, CB_GETITEMDATA, sel, 0));
}

HTREEITEM DestinationDialog::AddItem(HTREEITEM parent, const std::string& text, bool hasChildren) {
  const int icon = shell_.FolderIcon(false);
  HTREEITEM item = ui::InsertTreeItem(Tree(), parent, ui::FileName{Names(), text}, icon);
  if (hasChildren) ui::InsertTreeItem(Tree(), item, std::string(kPlaceholder), icon);
  return item;
}

bool DestinationDialog::ListRoot(char letter) {
  TreeView_DeleteAllItems(Tree());
  const std::string root = std::string(1, letter) + ":\\";
  std::vector<Files::FindEntry> entries;
  if (!sys_.files.FindFiles(root + "*", entries)) return false;
  HTREEITEM top = AddItem(nullptr, root, false);
  std::string name;
  int icon = 0;
  if (shell_.DriveInfo(letter, name, icon)) {
    SetImage(top, icon);
  }
  for (const auto& e : entries)
    if (IsSubFolder(e)) AddItem(top, e.name, HasSubFolder(sys_.files, root + e.name + "\\"));
  return true;
}

void DestinationDialog::ShowDrive(const std::string& selectPath) {
  if (HTREEITEM sel = TreeView_GetSelection(Tree())) {
    folder = FolderText(Names(), ItemPath(sel));
    previousFolder_ = folder;
  }
  char letter = SelectedDrive();
  if (!letter) return;
  std::string path = selectPath;
  if (!ListRoot(letter)) {
    path.clear();
    if (!previousFolder_.empty() && ListRoot(UpperAscii(Names(), previousFolder_.substr(0, 1))[0])) {
      letter = UpperAscii(Names(), previousFolder_.substr(0, 1))[0];
      path = previousFolder_;
    } else {
      const std::string system = shell_.SystemFolder();
      letter = system.empty() ? 'C' : UpperAscii(Names(), system.substr(0, 1))[0];
      ListRoot(letter);
    }
    SelectDriveEntry(letter);
  }
  HTREEITEM item = path.empty() ? nullptr : ItemForPath(path);
  if (!item) {
    item = TreeView_GetRoot(Tree());
    if (item) Expand(item);
  }
  if (item) SelectItem(item);
  DiskSpace space;
  std::uint64_t freeBytes = 0;
  if (space.Query(sys_, letter - 'A')) freeBytes = std::uint64_t{space.bytesPerCluster} * space.freeClusters;
  SetItemText(hwnd(), IDC_DEST_FREE, SpaceText(freeBytes));
}

void DestinationDialog::FillChildren(HTREEITEM item) {
  HWND tree = Tree();
  while (HTREEITEM child = TreeView_GetChild(tree, item)) TreeView_DeleteItem(tree, child);
  const std::string path = ItemPath(item);
  std::vector<Files::FindEntry> entries;
  if (!sys_.files.FindFiles(path + "*", entries)) return;
  for (const auto& e : entries)
    if (IsSubFolder(e)) AddItem(item, e.name, HasSubFolder(sys_.files, path + e.name + "\\"));
}

void DestinationDialog::Expand(HTREEITEM item) {
  filling_ = true;
  FillChildren(item);
  TreeView_Expand(Tree(), item, TVE_EXPAND);
  filling_ = false;
  if (TreeView_GetParent(Tree(), item)) SetImage(item, shell_.FolderIcon(true));
}

void DestinationDialog::SetImage(HTREEITEM item, int icon) {
  ui::SetTreeItemImage(Tree(), item, icon);
}

std::string DestinationDialog::ItemLabel(HTREEITEM item) const {
  return ui::TreeItemName(Tree(), item, Names());
}

std::string DestinationDialog::ItemPath(HTREEITEM item) const {
  std::vector<std::string> texts;
  for (HTREEITEM i = item; i; i = TreeView_GetParent(Tree(), i)) texts.insert(texts.begin(), ItemLabel(i));
  return JoinItemPath(Names(), texts);
}

HTREEITEM DestinationDialog::ItemForPath(const std::string& path) {
  const NameCode code = Names();
  const std::vector<std::string> parts = PathComponents(code, path);
  HTREEITEM top = TreeView_GetRoot(Tree());
  if (!top || parts.empty() || WithBackslash(code, UpperAscii(code, ItemLabel(top))) != parts[0]) return nullptr;
  HTREEITEM found = top;
  for (std::size_t level = 1; level <= parts.size(); ++level) {
    Expand(found);
    if (level == parts.size()) break;
    HTREEITEM next = nullptr;
    for (HTREEITEM c = TreeView_GetChild(Tree(), found); c && !next; c = TreeView_GetNextSibling(Tree(), c))
      if (UpperAscii(code, ItemLabel(c)) + "\\" == parts[level]) next = c;
    if (!next) break;
    found = next;
  }
  return found;
}

void DestinationDialog::SelectItem(HTREEITEM item) {
  TreeView_SelectItem(Tree(), item);
  TreeView_EnsureVisible(Tree(), item);
}

void DestinationDialog::OnSelChanged(HTREEITEM item) {
  if (!item) return;
  folder = FolderText(Names(), ItemPath(item));
  SetItemName(hwnd(), IDC_DEST_FOLDER, Names(), folder);
}

void DestinationDialog::NewFolder() {
  HTREEITEM sel = TreeView_GetSelection(Tree());
  if (!sel) return;
  const std::string parent = ItemPath(sel);
  std::string name = FreeFolderName(sys_.files, parent, NameText(Names(), IDS_NEW_FOLDER));
  const bool automatic = !name.empty();
  if (!automatic) {
    NewFolderDialog ask(Names());
    if (ask.RunModal(hwnd(), IDD_NEW_FOLDER) != IDOK) return;
    name = ask.name;
  }
  SysResult made = sys_.files.MakeDirectory(parent + name);
  if (!made) {
    ShowOwnedMessage(hwnd(), SystemErrorText(made.error), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  Expand(sel);
  HTREEITEM created = nullptr;
  for (HTREEITEM c = TreeView_GetChild(Tree(), sel); c && !created; c = TreeView_GetNextSibling(Tree(), c))
    if (ItemLabel(c) == name) created = c;
  if (!created) return;
  SelectItem(created);
  if (automatic) {
    ::SetFocus(Tree());
    TreeView_EditLabel(Tree(), created);
  }
}

// A label the code cannot hold renames nothing.
std::string DestinationDialog::EditedName(const std::wstring& label) const {
  std::string name;
  return NameFromWide(Names(), label, name) ? name : std::string();
}

bool DestinationDialog::BeginLabelEdit(HTREEITEM item) {
  labelBeforeEdit_ = ItemLabel(item);
  return labelBeforeEdit_.size() >= 4;
}

void DestinationDialog::EndLabelEdit(HTREEITEM item, const std::string& after) {
  WaitCursor wait;
  const std::string before = labelBeforeEdit_;
  labelBeforeEdit_.clear();
  if (before.empty() || after.empty() || before == after) return;
  HTREEITEM parentItem = TreeView_GetParent(Tree(), item);
  if (!parentItem) return;
  const std::string parent = ItemPath(parentItem);
  if (!sys_.files.RenameFile(parent + before, parent + after, false)) return;  // the old label stays
  // The tree is refilled once the edit has ended; the item being edited must live until then.
  previousRename_ = parent + after;
  ui::Post(hwnd(), kMsgSelectRenamed, 0, reinterpret_cast<LPARAM>(parentItem));
}

void DestinationDialog::OnOk() {
  DestinationInput in;
  // A name its files' code cannot hold is never taken for another one: the dialog stays.
  if (!ItemName(hwnd(), IDC_DEST_BASE_NAME, Names(), in.baseName) || !ItemName(hwnd(), IDC_DEST_FOLDER, Names(), in.folder))
    return;
  in.extension = extension;
  in.baseGroupText = ItemText(hwnd(), IDC_DEST_BASE_GROUP);
  in.folderGroupText = ItemText(hwnd(), IDC_DEST_FOLDER_GROUP);
  in.driveLetter = SelectedDrive();
  in.requiredBytes = requiredBytes_;
  DestinationOutcome out = ConfirmDestination(sys_, in, [this](const Question& q) {
    UINT type = 0;
    switch (q.kind) {
      case AskKind::RetryCancel: type = MB_RETRYCANCEL | MB_ICONEXCLAMATION; break;
      case AskKind::OkCancel: type = MB_OKCANCEL | MB_ICONEXCLAMATION; break;
      case AskKind::YesNo: type = MB_YESNO | MB_ICONEXCLAMATION; break;
      case AskKind::YesNoQuestion: type = MB_YESNO | MB_ICONQUESTION; break;
    }
    int pressed = ShowOwnedMessage(
        hwnd(), FormatText(ui::LoadText(static_cast<UINT>(q.stringId)), WideFromUtf8(q.arg1), WideFromUtf8(q.arg2)), type);
    return pressed == IDRETRY || pressed == IDOK || pressed == IDYES ? Answer::First : Answer::Second;
  });
  switch (out.verdict) {
    case Verdict::Stay:
      SetItemName(hwnd(), IDC_DEST_FOLDER, Names(), out.folder);
      return;
    case Verdict::Cancel: End(IDCANCEL); return;
    case Verdict::Accept:
      folder = out.folder;
      baseName = out.baseName;
      extension = out.extension;
      End(IDOK);
      return;
  }
}

bool DestinationDialog::OnCommand(int id, int code, HWND control) {
  // While a label is edited, Enter and Esc end or cancel the edit instead of the dialog.
  if ((id == IDOK || id == IDCANCEL) && TreeView_GetEditControl(Tree())) {
    TreeView_EndEditLabelNow(Tree(), id == IDCANCEL);
    return true;
  }
  switch (id) {
    case IDOK: OnOk(); return true;
    case IDCANCEL: End(IDCANCEL); return true;
    case IDC_DEST_NEW_FOLDER:
      if (code == BN_CLICKED) NewFolder();
      return true;
    case IDC_DEST_DRIVES:
      if (code == CBN_SELCHANGE) {
        WaitCursor wait;
        ShowDrive(std::string());
      }
      return true;
    default: return false;
  }
}

bool DestinationDialog::OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) {
  if (msg == kMsgSelectRenamed) {
    auto parentItem = reinterpret_cast<HTREEITEM>(lp);
    Expand(parentItem);
    if (HTREEITEM item = ItemForPath(previousRename_)) SelectItem(item);
    return true;
  }
  if (msg != WM_NOTIFY) return false;
  auto* hdr = reinterpret_cast<NMHDR*>(lp);
  if (hdr->idFrom != IDC_DEST_TREE) return false;
  // An ANSI dialog (the 95/98 family) gets the tree's notices in their ANSI form; only the
  // label text differs between the two forms' records.
  switch (hdr->code) {
    case TVN_SELCHANGEDA:
    case TVN_SELCHANGEDW: OnSelChanged(reinterpret_cast<NMTREEVIEWW*>(lp)->itemNew.hItem); return true;
    case TVN_ITEMEXPANDINGA:
    case TVN_ITEMEXPANDINGW: {
      auto* tv = reinterpret_cast<NMTREEVIEWW*>(lp);
      HTREEITEM item = tv->itemNew.hItem;
      if ((tv->action & TVE_EXPAND) && !filling_) FillChildren(item);
      if (TreeView_GetParent(Tree(), item)) SetImage(item, shell_.FolderIcon((tv->action & TVE_EXPAND) != 0));
      result = FALSE;
      return true;
    }
    case TVN_BEGINLABELEDITA:
    case TVN_BEGINLABELEDITW:
      result = BeginLabelEdit(reinterpret_cast<NMTVDISPINFOW*>(lp)->item.hItem) ? FALSE : TRUE;
      return true;
    case TVN_ENDLABELEDITA: {
      auto* info = reinterpret_cast<NMTVDISPINFOA*>(lp);
      EndLabelEdit(info->item.hItem, info->item.pszText ? EditedName(WideFrom932(info->item.pszText)) : std::string());
      result = FALSE;
      return true;
    }
    case TVN_ENDLABELEDITW: {
      auto* info = reinterpret_cast<NMTVDISPINFOW*>(lp);
      EndLabelEdit(info->item.hItem, info->item.pszText ? EditedName(info->item.pszText) : std::string());
      result = FALSE;
      return true;
    }
    default: return false;
  }
}

}  // namespace deck::wav
