#pragma once
// Menu lines that may hold any character (CD-TEXT titles). The NT family's menus take them
// as they are. Menus on 95/98 take code page 932 bytes and draw them in the system's menu
// font, whose code page is the system's: a line code page 932 shows whole goes in as its
// bytes, any other is drawn by the owner window in text runs (ShownText.h) of the menu
// font's size, and its text is kept here while the menu shows it.

#include <windows.h>

#include <list>
#include <string>

namespace deck::ui {

class ShownMenuLines {
 public:
  BOOL Append(HMENU menu, UINT flags, UINT_PTR id, const std::u16string& text);
  // Before the menu is emptied.
  void Clear() { texts_.clear(); }

  // WM_MEASUREITEM and WM_DRAWITEM: false for any item that is not one of these lines.
  bool Measure(MEASUREITEMSTRUCT& item) const;
  bool Draw(const DRAWITEMSTRUCT& item) const;
  // The text of an owner-drawn line, null for any other item.
  const std::u16string* TextOf(ULONG_PTR itemData) const;

 private:
  std::list<std::u16string> texts_;  // stable addresses: the items' data point at them
};

}  // namespace deck::ui
