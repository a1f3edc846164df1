#pragma once
// First-column labels of a report list view that may hold any character (CD-TEXT titles).
// The NT family's list takes them as they are. On 95/98 the list takes code page 932
// bytes: a label that code page shows whole goes in as its bytes, any other in its plain
// forms, and the list's custom draw paints that label again from its characters in text
// runs (ShownText.h), so the accents show while sorting, keys and copies keep the bytes.

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <string>

namespace deck::ui {

class ShownListLabels {
 public:
  // As ui::InsertRow.
  int InsertRow(HWND listView, int row, const std::u16string& text, int image, LPARAM data);
  // NM_CUSTOMDRAW of the list: true with the result to return when it is one of ours.
  bool OnCustomDraw(const NMLVCUSTOMDRAW& draw, LRESULT& result) const;
  // The label a row is painted with; null where the list draws its own.
  const std::u16string* PaintedLabel(int row) const;

 private:
  std::map<int, std::u16string> painted_;  // by row
};

}  // namespace deck::ui
