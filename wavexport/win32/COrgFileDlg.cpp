#include "wavexport/win32/COrgFileDlg.h"

#include <commdlg.h>

#include <vector>

#include "platform/win32/Text.h"
#include "ui/win32/Dialog.h"

namespace deck::wav {

UINT_PTR CALLBACK COrgFileDlg::Hook(HWND hdlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    ::SetWindowLongPtrW(hdlg, GWLP_USERDATA, reinterpret_cast<const OPENFILENAMEW*>(lp)->lCustData);
    return 0;
  }
  if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == CDN_INITDONE) {
    // The hook's window is a child of the file dialog; the OK button belongs to the dialog.
    HWND dialog = ::GetParent(hdlg);
    auto* self = reinterpret_cast<COrgFileDlg*>(::GetWindowLongPtrW(hdlg, GWLP_USERDATA));
    if (self && !self->okCaption_.empty()) {
      std::wstring caption = WideFrom932(self->okCaption_);
      ::SendMessageW(dialog, CDM_SETCONTROLTEXT, IDOK, reinterpret_cast<LPARAM>(caption.c_str()));
    }
    ui::NotifyDialogHook(dialog, kSaveFileDialogHookId);
  }
  return 0;
}

bool COrgFileDlg::RunSave(HWND owner, const SaveFileRequest& request, std::string& path) {
  std::wstring filter = WideFrom932(request.filter);
  for (wchar_t& c : filter)
    if (c == L'|') c = L'\0';
  const std::wstring title = WideFrom932(request.title);
  const std::wstring ext = WideFrom932(request.defaultExtension);
  const std::wstring folder = WideFrom932(request.initialFolder);
  std::vector<wchar_t> file(MAX_PATH * 2, L'\0');
  const std::wstring initial = WideFrom932(request.initialName);
  initial.copy(file.data(), file.size() - 1);

  OPENFILENAMEW ofn{};
  // The size of the structure as Windows 95 and NT 4.0 know it, which later systems accept too.
  ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
  ofn.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
  ofn.Flags = request.flags | OFN_EXPLORER | OFN_ENABLEHOOK | OFN_NOCHANGEDIR;
  ofn.lpfnHook = &COrgFileDlg::Hook;
  ofn.lCustData = reinterpret_cast<LPARAM>(this);
  if (!::GetSaveFileNameW(&ofn)) return false;
  path = To932(file.data());
  return true;
}

}  // namespace deck::wav
