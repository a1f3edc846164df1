#include "ui/win32/ShownList.h"

#include <type_traits>

#include "platform/TextCodec.h"
#include "platform/win32/TextApi.h"
#include "ui/TextRuns.h"
#include "ui/win32/Calls.h"
#include "ui/win32/Controls.h"
#include "ui/win32/ShownText.h"

namespace deck::ui {

int ShownListLabels::InsertRow(HWND listView, int row, const std::u16string& text, int image, LPARAM data) {
  const int at = ui::InsertRow(listView, row, text, image, data);
  ByForm([&](auto api) {
    if constexpr (std::is_same_v<decltype(api), AnsiApi>) {
      std::u32string characters;
      DecodeUtf16(text, characters);
      if (at >= 0 && !Cp932Holds(characters)) painted_[at] = text;
    }
  });
  return at;
}

const std::u16string* ShownListLabels::PaintedLabel(int row) const {
  const auto it = painted_.find(row);
  return it == painted_.end() ? nullptr : &it->second;
}

bool ShownListLabels::OnCustomDraw(const NMLVCUSTOMDRAW& draw, LRESULT& result) const {
  if (painted_.empty()) return false;
  switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      result = CDRF_NOTIFYITEMDRAW;
      return true;
    case CDDS_ITEMPREPAINT:
      result = PaintedLabel(static_cast<int>(draw.nmcd.dwItemSpec)) ? CDRF_NOTIFYPOSTPAINT : CDRF_DODEFAULT;
      return true;
    case CDDS_ITEMPOSTPAINT: {
      const int row = static_cast<int>(draw.nmcd.dwItemSpec);
      const std::u16string* text = PaintedLabel(row);
      if (!text) return false;
      HWND list = draw.nmcd.hdr.hwndFrom;
      RECT label{};
      label.left = LVIR_LABEL;
      if (!Send(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&label))) return false;
      const bool selected = (Send(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) & LVIS_SELECTED) != 0;
      const bool focused = ::GetFocus() == list;
      const bool showSelection = selected && (focused || (GetLong(list, GWL_STYLE) & LVS_SHOWSELALWAYS));
      const int back = !showSelection ? COLOR_WINDOW : focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE;
      const int fore = showSelection && focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT;
      HDC dc = draw.nmcd.hdc;
      // Inside the focus rectangle the list may have drawn around the row.
      RECT inside = label;
      ::InflateRect(&inside, -1, -1);
      ::FillRect(dc, &inside, ::GetSysColorBrush(back));
      const HGDIOBJ oldFont = ::SelectObject(dc, reinterpret_cast<HFONT>(Send(list, WM_GETFONT)));
      const COLORREF oldColour = ::SetTextColor(dc, ::GetSysColor(fore));
      const int oldMode = ::SetBkMode(dc, TRANSPARENT);
      SIZE size{};
      MeasureShown(dc, *text, size);
      // The list's own margin before a label's text.
      constexpr int kMargin = 2;
      DrawShown(dc, label.left + kMargin, label.top + (label.bottom - label.top - size.cy) / 2, *text, ETO_CLIPPED,
                &inside);
      ::SetBkMode(dc, oldMode);
      ::SetTextColor(dc, oldColour);
      ::SelectObject(dc, oldFont);
      result = CDRF_DODEFAULT;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace deck::ui
