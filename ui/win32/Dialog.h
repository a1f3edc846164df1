#pragma once
// Modal dialogs from resource templates. A dialog is a class holding its data, whose
// handlers the one dialog procedure calls; RunModal runs the template.

#include <windows.h>

#include <functional>

namespace deck::ui {

class Dialog {
 public:
  Dialog() = default;
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;
  virtual ~Dialog() = default;

  // Runs the template with this id from the program's resources; returns what End was
  // given (IDOK, IDCANCEL ...), or -1 when the dialog could not be made.
  INT_PTR RunModal(HWND owner, int templateId);

  HWND hwnd() const { return hwnd_; }
  int templateId() const { return templateId_; }

 protected:
  // Return true to let the platform give the focus to the first control.
  virtual bool OnInitDialog() { return true; }
  // Commands of the controls. By default OK and Cancel end the dialog with their id.
  virtual bool OnCommand(int id, int code, HWND control);
  // Any other message; return true when handled (the result goes in result).
  virtual bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) { return false; }
  void End(INT_PTR result) { ::EndDialog(hwnd_, result); }
  HWND Item(int id) const { return ::GetDlgItem(hwnd_, id); }

 private:
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  HWND hwnd_ = nullptr;
  int templateId_ = 0;
};

// Called after every dialog's own initialisation with the dialog window and its template
// id, so a test can look at the controls and press a button. An empty function removes it.
using DialogHook = std::function<void(HWND dialog, int templateId)>;
void SetDialogHook(DialogHook hook);
// Hands a dialog the program did not make from its own templates (a common dialog) to
// the hook, under an id of the caller's choosing.
void NotifyDialogHook(HWND dialog, int templateId);

}  // namespace deck::ui
