#include "ui/win32/ShownListBox.h"

#include <type_traits>

#include "platform/TextCodec.h"
#include "platform/win32/TextApi.h"
#include "ui/TextRuns.h"
#include "ui/win32/Calls.h"
#include "ui/win32/Controls.h"
#include "ui/win32/ShownText.h"

namespace deck::ui {

namespace {

// The bytes or characters of a list box line, as code page 932 bytes.
std::string LineBytes(HWND list, int line) {
  return ByForm([&](auto api) {
    const auto n = api.sendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(line), 0);
    if (n <= 0) return std::string();
    std::basic_string<typename decltype(api)::Char> text(static_cast<std::size_t>(n) + 1, 0);
    api.sendMessage(list, LB_GETTEXT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(text.data()));
    return api.Cp932(text.c_str());
  });
}

}  // namespace

bool ShownListBox::Attach(HWND listBox, int tabStopUnits) {
  RECT stop{0, 0, tabStopUnits, 0};
  ::MapDialogRect(::GetParent(listBox), &stop);
  tabPixels_ = stop.right;
  return Subclass(listBox);
}

int ShownListBox::AddLine(const std::u16string& text, LPARAM data) {
  const int at = AddListLine(hwnd(), text, data);
  ByForm([&](auto api) {
    if constexpr (std::is_same_v<decltype(api), AnsiApi>) {
      std::u32string characters;
      DecodeUtf16(text, characters);
      if (at >= 0 && !Cp932Holds(characters)) painted_[Cp932PlainFromCodePoints(characters)] = text;
    }
  });
  return at;
}

const std::u16string* ShownListBox::PaintedText(const std::string& bytes) const {
  const auto it = painted_.find(bytes);
  return it == painted_.end() ? nullptr : &it->second;
}

LRESULT ShownListBox::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (painted_.empty() || (msg != WM_PAINT && msg != WM_PRINTCLIENT)) return Default(msg, wp, lp);
  // The list paints itself, then the lines it cannot show are painted over.
  if (msg == WM_PRINTCLIENT) {
    const LRESULT r = Default(msg, wp, lp);
    PaintOver(reinterpret_cast<HDC>(wp));
    return r;
  }
  const LRESULT r = Default(msg, wp, lp);
  HDC dc = ::GetDC(hwnd());
  PaintOver(dc);
  ::ReleaseDC(hwnd(), dc);
  return r;
}

void ShownListBox::PaintOver(HDC dc) {
  RECT client{};
  ::GetClientRect(hwnd(), &client);
  const int count = static_cast<int>(Send(hwnd(), LB_GETCOUNT));
  const HGDIOBJ oldFont = ::SelectObject(dc, reinterpret_cast<HFONT>(Send(hwnd(), WM_GETFONT)));
  for (int i = static_cast<int>(Send(hwnd(), LB_GETTOPINDEX)); i >= 0 && i < count; ++i) {
    RECT r{};
    if (Send(hwnd(), LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)) == LB_ERR) break;
    if (r.top >= client.bottom) break;
    const std::u16string* text = PaintedText(LineBytes(hwnd(), i));
    if (text) PaintLine(dc, r, Send(hwnd(), LB_GETSEL, static_cast<WPARAM>(i)) > 0, *text);
  }
  ::SelectObject(dc, oldFont);
}

void ShownListBox::PaintLine(HDC dc, const RECT& r, bool selected, const std::u16string& text) {
  // Inside the focus rectangle the list may have drawn around the line.
  RECT inside = r;
  ::InflateRect(&inside, -1, -1);
  ::FillRect(dc, &inside, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  const COLORREF oldColour = ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const int oldMode = ::SetBkMode(dc, TRANSPARENT);
  // Each tab goes on to the next stop, as the list's own tabbed lines do.
  int x = r.left + 2;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find(u'\t', begin);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string_view part(text.data() + begin, end - begin);
    SIZE size{};
    MeasureShown(dc, part, size);
    DrawShown(dc, x, r.top + (r.bottom - r.top - size.cy) / 2, part, ETO_CLIPPED, &inside);
    x += size.cx;
    if (end == text.size()) break;
    if (tabPixels_ > 0) x = r.left + 2 + ((x - r.left - 2) / tabPixels_ + 1) * tabPixels_;
    begin = end + 1;
  }
  ::SetBkMode(dc, oldMode);
  ::SetTextColor(dc, oldColour);
}

}  // namespace deck::ui
