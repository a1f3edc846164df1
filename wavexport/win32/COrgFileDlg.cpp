#include "wavexport/win32/COrgFileDlg.h"

#include <commdlg.h>

#include <vector>

#include "ui/win32/Calls.h"
#include "ui/win32/Controls.h"
#include "ui/win32/Dialog.h"
#include "wavexport/win32/ShellApi.h"

namespace deck::wav {

UINT_PTR CALLBACK COrgFileDlg::Hook(HWND hdlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    // lCustData sits at the same place in both forms of the structure.
    ui::SetLong(hdlg, GWLP_USERDATA, reinterpret_cast<const OPENFILENAMEA*>(lp)->lCustData);
    return 0;
  }
  if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == CDN_INITDONE) {
    // The hook's window is a child of the file dialog; the OK button belongs to the dialog.
    HWND dialog = ::GetParent(hdlg);
    auto* self = reinterpret_cast<COrgFileDlg*>(ui::GetLong(hdlg, GWLP_USERDATA));
    if (self && !self->okCaption_.empty()) {
      ui::SetFileDialogText(dialog, IDOK, self->okCaption_);
    }
    ui::NotifyDialogHook(dialog, kSaveFileDialogHookId);
  }
  return 0;
}

bool COrgFileDlg::RunSave(HWND owner, const SaveFileRequest& request, std::string& path) {
  std::string filter = request.filter;
  for (std::size_t i = 0; i < filter.size(); ++i) {
    // '|' is never the trail byte of a double-byte character (those are 40h and above
    // except 7Fh, and '|' is 7Ch), so it is replaced only where it stands for itself.
    if (filter[i] == '|') filter[i] = '\0';
  }
  const LPARAM self = reinterpret_cast<LPARAM>(this);
  constexpr DWORD kFileChars = MAX_PATH * 2;
  return ByFormOfShell([&](auto api) {
    auto file = NameInForm(api, request.names, request.initialName);
    file.resize(kFileChars);
    file.back() = {};
    // The structure points into these until the dialog has closed.
    const auto shownFilter = api.Text(filter), title = api.Text(request.title), ext = api.Text(request.defaultExtension),
               folder = NameInForm(api, request.names, request.initialFolder);
    typename decltype(api)::OpenFileName ofn{};
    ofn.lStructSize = api.kOpenFileNameSize;  // later systems accept the oldest size too
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = shownFilter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = kFileChars;
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
    ofn.Flags = request.flags | OFN_EXPLORER | OFN_ENABLEHOOK | OFN_NOCHANGEDIR;
    ofn.lpfnHook = &COrgFileDlg::Hook;
    ofn.lCustData = self;
    return api.getSaveFileName(&ofn) && NameFromForm(api, file.c_str(), request.names, path);
  });
}

}  // namespace deck::wav
