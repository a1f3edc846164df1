#pragma once
// The destination dialog (folder and base name for a batch of tracks) and the folder
// name dialog it falls back on when no automatic name is free.

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <string>

#include "platform/Roles.h"
#include "ui/win32/Dialog.h"

namespace deck::wav {

// What the dialog takes from the shell: icons and display names, and two special folders.
// Folders are listed and renamed through the seam, so an emulated machine can stand in
// for the file system.
class ShellServices {
 public:
  virtual ~ShellServices() = default;
  // The shared small-icon list of the file system; nullptr when there is none.
  virtual HIMAGELIST SmallIcons();
  // Display name and small icon of a drive's root; false when the shell gives none.
  virtual bool DriveInfo(char letter, std::string& name, int& icon);
  virtual int FolderIcon(bool open);
  // In the code of the system's file names.
  virtual std::string DocumentsFolder();
  virtual std::string SystemFolder();
};
ShellServices& RealShell();

class NewFolderDialog : public ui::Dialog {
 public:
  explicit NewFolderDialog(NameCode code);
  std::string name;  // in code

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;

 private:
  NameCode code_;
};

class DestinationDialog : public ui::Dialog {
 public:
  DestinationDialog(Roles<Files, Devices, Process> sys, std::uint64_t requiredBytes, ShellServices& shell = RealShell());
  INT_PTR Run(HWND parent);

  std::string extension;
  std::string baseName;
  std::string folder;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) override;

 private:
  void FillDrives();
  void SelectDriveEntry(char letter);
  char SelectedDrive() const;
  bool ListRoot(char letter);
  void ShowDrive(const std::string& selectPath);
  void FillChildren(HTREEITEM item);
  void Expand(HTREEITEM item);
  void SetImage(HTREEITEM item, int icon);
  HTREEITEM AddItem(HTREEITEM parent, const std::string& text, bool hasChildren);
  std::string ItemLabel(HTREEITEM item) const;
  std::string ItemPath(HTREEITEM item) const;
  HTREEITEM ItemForPath(const std::string& path);
  void SelectItem(HTREEITEM item);
  void OnSelChanged(HTREEITEM item);
  void NewFolder();
  bool BeginLabelEdit(HTREEITEM item);
  void EndLabelEdit(HTREEITEM item, const std::string& newText);  // empty: the edit was cancelled
  std::string EditedName(const std::wstring& label) const;
  void OnOk();
  HWND Tree() const { return Item(1002); }
  NameCode Names() const { return sys_.files.Names(); }

  Roles<Files, Devices, Process> sys_;
  ShellServices& shell_;
  std::uint64_t requiredBytes_;
  std::string previousFolder_;
  std::string labelBeforeEdit_;
  std::string previousRename_;  // path of a renamed folder, selected once the edit has ended
  HIMAGELIST icons_ = nullptr;
  bool filling_ = false;  // expansions made by the dialog itself fill their items first
};

}  // namespace deck::wav
