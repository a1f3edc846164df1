#pragma once
// Texts of windows and of the dialogs' standard controls (list box, combo box, list
// view) as code page 932 bytes, converted in this one place for every dialog.

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "platform/FileNames.h"

namespace deck::ui {

// A file or folder name in the code of the files it names (Files::Names()): UTF-8 names
// reach a wide control with every character; the bytes reach a control of their own form
// as they are.
struct FileName {
  NameCode code;
  const std::string& text;
};
void SetText(HWND w, const FileName& name);
// False when the text is not writable in the code (code page 932 lacks a character).
bool GetNameText(HWND w, NameCode code, std::string& name);

void SetText(HWND w, const std::string& text);
// What code page 932 lacks of the text (typed on the NT family) in its nearest plain forms.
std::string GetText(HWND w);
// Text that is not code page 932 (a CD-TEXT block in another character code).
void SetUnicodeText(HWND w, const std::u16string& text);
std::wstring GetWideText(HWND w);
// A string of the program's string table as code page 932 bytes; empty when there is none.
std::string LoadString932(UINT id);

// A menu item whose text is code page 932 bytes.
BOOL AppendMenuLine(HMENU menu, UINT flags, UINT_PTR id, const std::string& text);

// List boxes and combo boxes: the new line's index.
int AddListLine(HWND listBox, const std::string& text, LPARAM data);
// A line that may hold any character (a CD-TEXT title of another character code).
int AddListLine(HWND listBox, const std::u16string& text, LPARAM data);
int AddComboLine(HWND combo, const std::string& text, LPARAM data);

// Extended combo boxes: a line with its icon.
int AddComboExLine(HWND comboEx, const std::string& text, int image, LPARAM data);

// Tree views: a new last child (TVI_ROOT for none), its label, its icon.
HTREEITEM InsertTreeItem(HWND tree, HTREEITEM parent, const std::string& text, int image);
std::string TreeItemText(HWND tree, HTREEITEM item);
HTREEITEM InsertTreeItem(HWND tree, HTREEITEM parent, const FileName& name, int image);
std::string TreeItemName(HWND tree, HTREEITEM item, NameCode code);
void SetTreeItemImage(HWND tree, HTREEITEM item, int image);

// A control of an Explorer-style file dialog (CDM_SETCONTROLTEXT).
void SetFileDialogText(HWND fileDialog, int id, const std::string& text);

// List views in report style.
void AddColumn(HWND listView, int column, const std::string& title);
int InsertRow(HWND listView, int row, const std::string& text, int image, LPARAM data);
int InsertRow(HWND listView, int row, const std::u16string& text, int image, LPARAM data);
void SetCell(HWND listView, int row, int column, const std::string& text);
void SetCell(HWND listView, int row, int column, const FileName& name);
// Width in pixels of a header text as the list view draws it.
int TextWidth(HWND listView, const std::string& text);

}  // namespace deck::ui
