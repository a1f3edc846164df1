#include "ui/win32/Dialog.h"

#include <cstdint>
#include <vector>

#include "platform/win32/SystemTextForm.h"
#include "platform/win32/TextApi.h"
#include "ui/win32/Calls.h"
#include "ui/win32/JapaneseFont.h"
#include "ui/win32/Window.h"

namespace deck::ui {

namespace {
DialogHook& Hook() {
  static DialogHook hook;
  return hook;
}
}  // namespace

void SetDialogHook(DialogHook hook) { Hook() = std::move(hook); }

void NotifyDialogHook(HWND dialog, int templateId) {
  if (Hook()) Hook()(dialog, templateId);
}

INT_PTR Dialog::RunModal(HWND owner, int templateId) {
  templateId_ = templateId;
  // An ANSI dialog on Windows 95/98: its controls then take the texts of Controls.h there.
  LPARAM self = reinterpret_cast<LPARAM>(this);
  if (SystemTextForm() == TextForm::Wide) {
    // The template's face may be missing: then it is made naming a Japanese one.
    HRSRC found = ::FindResourceA(Module(), MAKEINTRESOURCEA(templateId), MAKEINTRESOURCEA(5));  // RT_DIALOG
    HGLOBAL loaded = found ? ::LoadResource(Module(), found) : nullptr;
    const void* resource = loaded ? ::LockResource(loaded) : nullptr;
    std::vector<std::uint8_t> copy;
    const void* made = TemplateWithJapaneseFace(resource, found ? ::SizeofResource(Module(), found) : 0, copy);
    if (made != resource)
      return ::DialogBoxIndirectParamW(Module(), static_cast<const DLGTEMPLATE*>(made), owner, &Dialog::Proc, self);
  }
  return ByForm([&](auto api) { return api.dialogBoxParam(Module(), api.Resource(templateId), owner, &Dialog::Proc, self); });
}

bool Dialog::OnCommand(int id, int, HWND) {
  if (id == IDOK || id == IDCANCEL) {
    End(id);
    return true;
  }
  return false;
}

INT_PTR CALLBACK Dialog::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Dialog* self;
  if (msg == WM_INITDIALOG) {
    self = reinterpret_cast<Dialog*>(lp);
    self->hwnd_ = hwnd;
    SetLong(hwnd, DWLP_USER, lp);
    INT_PTR focus = self->OnInitDialog() ? TRUE : FALSE;
    if (Hook()) Hook()(hwnd, self->templateId_);
    return focus;
  }
  self = reinterpret_cast<Dialog*>(GetLong(hwnd, DWLP_USER));
  if (!self) return FALSE;
  // Skinned or owner-drawn controls of the dialog get their notifications first.
  LRESULT reflected = 0;
  if (Window::ReflectToChild(hwnd, msg, wp, lp, reflected)) {
    SetLong(hwnd, DWLP_MSGRESULT, reflected);
    return TRUE;
  }
  if (msg == WM_COMMAND) return self->OnCommand(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp)) ? TRUE : FALSE;
  INT_PTR result = 0;
  if (self->OnMessage(msg, wp, lp, result)) {
    if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) return result;
    SetLong(hwnd, DWLP_MSGRESULT, result);
    return TRUE;
  }
  return FALSE;
}

}  // namespace deck::ui
