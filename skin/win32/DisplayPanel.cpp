#include "skin/win32/DisplayPanel.h"

#include "platform/TextCodec.h"
#include "ui/win32/Calls.h"
#include "ui/win32/ShownText.h"

namespace deck::skin {

namespace {
constexpr wchar_t kClass[] = L"DeckDisplayPanel";
}

DisplayPanel::~DisplayPanel() {
  Destroy();
  FreeDcs();
}

void DisplayPanel::FreeDcs() {
  if (composeDc) {
    SelectObject(composeDc, composeOld_);
    DeleteDC(composeDc);
    composeDc = nullptr;
  }
  if (cleanDc) {
    SelectObject(cleanDc, cleanOld_);
    DeleteDC(cleanDc);
    cleanDc = nullptr;
  }
  if (cleanBitmap) DeleteObject(cleanBitmap);
  if (background_) DeleteObject(background_);
  cleanBitmap = nullptr;
  background_ = nullptr;
}

DisplayItems& DisplayPanel::items() { return items_ ? *items_ : empty_; }

bool DisplayPanel::Create(int x, int y, HBITMAP background, HWND parent, int id) {
  SIZE size = BitmapSize(background);
  if (!background || !Register({.name = kClass}) ||
      !Window::Create({.className = kClass,
                       .style = WS_CHILD | WS_DISABLED,
                       .x = x,
                       .y = y,
                       .width = size.cx,
                       .height = size.cy,
                       .parent = parent,
                       .id = id})) {
    if (background) DeleteObject(background);
    return false;
  }
  background_ = background;
  HDC screen = GetDC(hwnd());
  composeDc = CreateCompatibleDC(screen);
  cleanDc = CreateCompatibleDC(screen);
  SetMapMode(composeDc, GetMapMode(screen));
  SetMapMode(cleanDc, GetMapMode(screen));
  SetBkMode(composeDc, TRANSPARENT);
  SetBkMode(cleanDc, TRANSPARENT);
  composeOld_ = SelectObject(composeDc, background_);
  cleanBitmap = CreateCompatibleBitmap(screen, size.cx, size.cy);
  ReleaseDC(hwnd(), screen);
  cleanOld_ = SelectObject(cleanDc, cleanBitmap);
  BitBlt(cleanDc, 0, 0, size.cx, size.cy, composeDc, 0, 0, SRCCOPY);
  RECT client;
  GetClientRect(hwnd(), &client);
  items_.emplace(static_cast<PanelCanvas&>(*this), client.right, client.bottom);
  return true;
}

std::optional<Size> DisplayPanel::MeasureText(const std::string& text, uintptr_t font) {
  HDC dc = GetDC(hwnd());
  HGDIOBJ old = font ? SelectObject(dc, reinterpret_cast<HFONT>(font)) : nullptr;
  SIZE s{};
  const BOOL ok = ui::MeasureShown(dc, Utf16FromCodePoints(DecodeUtf8(text)), s);
  if (old) SelectObject(dc, old);
  ReleaseDC(hwnd(), dc);
  if (!ok) return std::nullopt;
  return Size{s.cx, s.cy};
}

std::optional<Size> DisplayPanel::MeasureImage(const std::string& name) {
  HBITMAP b = LoadSkinBitmap(name);
  if (!b) return std::nullopt;
  SIZE s = BitmapSize(b);
  DeleteObject(b);
  return Size{s.cx, s.cy};
}

void DisplayPanel::Erase(const Rect& r) {
  BitBlt(composeDc, r.left, r.top, r.width(), r.height(), cleanDc, r.left, r.top, SRCCOPY);
}

void DisplayPanel::DrawText(const std::string& text, uintptr_t font, uint32_t color, int x, int y) {
  HGDIOBJ oldFont = font ? SelectObject(composeDc, reinterpret_cast<HFONT>(font)) : nullptr;
  COLORREF oldColor = SetTextColor(composeDc, color);
  ui::DrawShown(composeDc, x, y, Utf16FromCodePoints(DecodeUtf8(text)));
  SetTextColor(composeDc, oldColor);
  if (oldFont) SelectObject(composeDc, oldFont);
}

bool DisplayPanel::DrawImage(const std::string& name, const Rect& r, bool draw) {
  HBITMAP b = LoadSkinBitmap(name);
  if (!b) return false;
  if (draw) {
    HDC mem = CreateCompatibleDC(composeDc);
    HGDIOBJ old = SelectObject(mem, b);
    SIZE s = BitmapSize(b);
    BitBlt(composeDc, r.left, r.top, s.cx, s.cy, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
  }
  DeleteObject(b);
  return true;
}

void DisplayPanel::Repaint(const Rect& r) {
  if (!hwnd() || r.empty()) return;
  RECT rc{r.left, r.top, r.right, r.bottom};
  ui::RedrawShown(hwnd(), &rc);
}

LRESULT DisplayPanel::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd(), &ps);
      const RECT& r = ps.rcPaint;
      if (composeDc)
        BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, composeDc, r.left, r.top, SRCCOPY);
      EndPaint(hwnd(), &ps);
      return 0;
    }
    case WM_PRINTCLIENT: {
      RECT r;
      GetClientRect(hwnd(), &r);
      if (composeDc) BitBlt(reinterpret_cast<HDC>(wp), 0, 0, r.right, r.bottom, composeDc, 0, 0, SRCCOPY);
      return 0;
    }
    default:
      return Default(msg, wp, lp);
  }
}

}  // namespace deck::skin
