#include "wavexport/win32/COrgFileDlg.h"

#include <commdlg.h>

#include <vector>

#include "platform/win32/SystemTextForm.h"
#include "platform/win32/Text.h"
#include "ui/win32/Calls.h"
#include "ui/win32/Controls.h"
#include "ui/win32/Dialog.h"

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

namespace {

// The fields both forms share, filled from one set of strings of either character type.
template <typename Ofn, typename String>
void Fill(Ofn& ofn, HWND owner, const String& filter, const String& title, const String& ext, const String& folder,
          typename String::value_type* file, DWORD size, DWORD flags, LPOFNHOOKPROC hook, LPARAM data) {
  // The size of the structure as Windows 95 and NT 4.0 know it, which later systems accept too.
  ofn.lStructSize = sizeof(Ofn) == sizeof(OPENFILENAMEW) ? OPENFILENAME_SIZE_VERSION_400W : OPENFILENAME_SIZE_VERSION_400A;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = size;
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
  ofn.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
  ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLEHOOK | OFN_NOCHANGEDIR;
  ofn.lpfnHook = hook;
  ofn.lCustData = data;
}

}  // namespace

bool COrgFileDlg::RunSave(HWND owner, const SaveFileRequest& request, std::string& path) {
  std::string filter = request.filter;
  for (std::size_t i = 0; i < filter.size(); ++i) {
    // '|' is never the trail byte of a double-byte character (those are 40h and above
    // except 7Fh, and '|' is 7Ch), so it is replaced only where it stands for itself.
    if (filter[i] == '|') filter[i] = '\0';
  }
  const LPARAM self = reinterpret_cast<LPARAM>(this);
  constexpr DWORD kFileChars = MAX_PATH * 2;
  if (SystemIsWide()) {
    using WideFn = BOOL(WINAPI*)(OPENFILENAMEW*);
    HMODULE comdlg = ::GetModuleHandleW(L"comdlg32.dll");
    auto fn = comdlg ? reinterpret_cast<WideFn>(reinterpret_cast<void*>(::GetProcAddress(comdlg, "GetSaveFileNameW")))
                     : nullptr;
    if (!fn) return false;
    std::wstring file(kFileChars, L'\0');
    WideFrom932(request.initialName).copy(file.data(), kFileChars - 1);
    // The structure points into these until the dialog has closed.
    const std::wstring wideFilter = WideFrom932(filter), title = WideFrom932(request.title),
                       ext = WideFrom932(request.defaultExtension), folder = WideFrom932(request.initialFolder);
    OPENFILENAMEW ofn{};
    Fill(ofn, owner, wideFilter, title, ext, folder, file.data(), kFileChars, request.flags, &COrgFileDlg::Hook, self);
    if (!fn(&ofn)) return false;
    path = To932(file.c_str());
    return true;
  }
  std::string file(kFileChars, '\0');
  request.initialName.copy(file.data(), kFileChars - 1);
  OPENFILENAMEA ofn{};
  Fill(ofn, owner, filter, request.title, request.defaultExtension, request.initialFolder, file.data(), kFileChars,
       request.flags, &COrgFileDlg::Hook, self);
  if (!::GetSaveFileNameA(&ofn)) return false;
  path = file.c_str();
  return true;
}

}  // namespace deck::wav
