#pragma once
// The platform's save-file dialog with an OK button caption of the program's choosing.

#include <windows.h>

#include <string>

#include "platform/FileNames.h"

namespace deck::wav {

// The hook id under which the save-file dialog reaches ui::SetDialogHook once it is up
// (the platform's own template number of the Explorer-style file dialog).
inline constexpr int kSaveFileDialogHookId = 1536;

struct SaveFileRequest {
  std::string title;
  std::string filter;            // "name|pattern|name|pattern||"
  std::string defaultExtension;  // without the dot
  NameCode names = NameCode::Cp932;  // the code of the folder, the name and the chosen path
  std::string initialFolder;
  std::string initialName;
  DWORD flags = 0;               // OFN_* options
};

class COrgFileDlg {
 public:
  // An empty caption leaves the platform's own.
  explicit COrgFileDlg(std::string okCaption) : okCaption_(std::move(okCaption)) {}
  // Runs the dialog; true with the chosen full path when the user confirmed. A path the
  // request's code cannot hold is not taken for another: the result is false.
  bool RunSave(HWND owner, const SaveFileRequest& request, std::string& path);

 private:
  static UINT_PTR CALLBACK Hook(HWND hdlg, UINT msg, WPARAM wp, LPARAM lp);
  std::string okCaption_;
};

}  // namespace deck::wav
