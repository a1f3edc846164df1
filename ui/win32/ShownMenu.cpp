#include "ui/win32/ShownMenu.h"

#include <algorithm>
#include <type_traits>

#include "platform/TextCodec.h"
#include "platform/win32/TextApi.h"
#include "ui/TextRuns.h"
#include "ui/win32/Screen.h"
#include "ui/win32/ShownText.h"

namespace deck::ui {

namespace {

std::u32string Characters(const std::u16string& text) {
  std::u32string out;
  DecodeUtf16(text, out);
  return out;
}

// The font the system draws menus in, as the owner-drawn lines must match it.
HFONT MenuFont() {
  static const HFONT font = [] {
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    if (!::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return HFONT{};
    return ::CreateFontIndirectA(&metrics.lfMenuFont);
  }();
  return font ? font : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

}  // namespace

BOOL ShownMenuLines::Append(HMENU menu, UINT flags, UINT_PTR id, const std::u16string& text) {
  return ByForm([&](auto api) -> BOOL {
    const std::wstring w(text.begin(), text.end());
    if constexpr (std::is_same_v<decltype(api), WideApi>) {
      return api.appendMenu(menu, flags, id, w.c_str());
    } else {
      if (Cp932Holds(Characters(text))) return api.appendMenu(menu, flags, id, api.Text(w).c_str());
      texts_.push_back(text);
      return api.appendMenu(menu, (flags & ~static_cast<UINT>(MF_STRING)) | MF_OWNERDRAW, id,
                            reinterpret_cast<const char*>(&texts_.back()));
    }
  });
}

const std::u16string* ShownMenuLines::TextOf(ULONG_PTR itemData) const {
  for (const std::u16string& t : texts_)
    if (reinterpret_cast<ULONG_PTR>(&t) == itemData) return &t;
  return nullptr;
}

bool ShownMenuLines::Measure(MEASUREITEMSTRUCT& item) const {
  const std::u16string* text = item.CtlType == ODT_MENU ? TextOf(item.itemData) : nullptr;
  if (!text) return false;
  HDC dc = ::GetDC(nullptr);
  const HGDIOBJ old = ::SelectObject(dc, MenuFont());
  SIZE size{};
  MeasureShown(dc, *text, size);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  // The system adds the check mark's room on the left; the same again on the right, as
  // its own lines leave.
  item.itemWidth = static_cast<UINT>(size.cx + Metric(SM_CXMENUCHECK));
  item.itemHeight = static_cast<UINT>(std::max<int>(size.cy + 2, Metric(SM_CYMENUCHECK)));
  return true;
}

bool ShownMenuLines::Draw(const DRAWITEMSTRUCT& item) const {
  const std::u16string* text = item.CtlType == ODT_MENU ? TextOf(item.itemData) : nullptr;
  if (!text) return false;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  const bool grayed = (item.itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
  ::FillRect(item.hDC, &item.rcItem, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
  const COLORREF oldColour = ::SetTextColor(
      item.hDC, ::GetSysColor(grayed ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
  const int oldMode = ::SetBkMode(item.hDC, TRANSPARENT);
  const HGDIOBJ oldFont = ::SelectObject(item.hDC, MenuFont());
  SIZE size{};
  MeasureShown(item.hDC, *text, size);
  const int x = item.rcItem.left + Metric(SM_CXMENUCHECK);
  const int y = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - size.cy) / 2;
  DrawShown(item.hDC, x, y, *text, ETO_CLIPPED, &item.rcItem);
  ::SelectObject(item.hDC, oldFont);
  ::SetBkMode(item.hDC, oldMode);
  ::SetTextColor(item.hDC, oldColour);
  return true;
}

}  // namespace deck::ui
