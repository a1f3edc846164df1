#pragma once
// Lines of a list box that may hold any character (CD-TEXT titles). The NT family's list
// takes them as they are. On 95/98 the list takes code page 932 bytes: a line that code
// page shows whole goes in as its bytes, any other in its plain forms, which the list keeps
// for its own uses (selection, keys, LB_GETTEXT), and the list, subclassed, paints that
// line again from its characters in text runs (ShownText.h) over its own painting.

#include <windows.h>

#include <map>
#include <string>

#include "ui/win32/Window.h"

namespace deck::ui {

class ShownListBox : public Window {
 public:
  // Takes the dialog's list box; its tab stops in dialog units, as LB_SETTABSTOPS.
  bool Attach(HWND listBox, int tabStopUnits);
  // As ui::AddListLine; the new line's index.
  int AddLine(const std::u16string& text, LPARAM data);
  // The characters a line of these bytes is painted with; null where the list draws it.
  const std::u16string* PaintedText(const std::string& bytes) const;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void PaintOver(HDC dc);
  void PaintLine(HDC dc, const RECT& r, bool selected, const std::u16string& text);

  int tabPixels_ = 0;
  std::map<std::string, std::u16string> painted_;  // by the bytes the list holds
};

}  // namespace deck::ui
