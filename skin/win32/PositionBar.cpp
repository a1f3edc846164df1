#include "skin/win32/PositionBar.h"

#include "ui/win32/Calls.h"

#include <windowsx.h>

namespace deck::skin {

namespace {
constexpr wchar_t kClass[] = L"DeckPositionBar";
}

PositionBar::~PositionBar() { Destroy(); }

bool PositionBar::Create(const Params& p) {
  if (p.orient != kKeep) orientation = p.orient;
  barImage = p.barImageName;
  thumbImage = p.thumbImageName;
  cleanBar.reset();
  composed.reset();
  thumb.reset();
  if (p.notify) notifyMessage = p.notify;

  HBITMAP bar = LoadSkinBitmap(barImage);
  SIZE barSize = BitmapSize(bar);
  if (bar) DeleteObject(bar);
  if (!Register({.name = kClass})) return false;
  if (!Window::Create({.className = kClass,
                       .style = WS_CHILD,
                       .x = p.x,
                       .y = p.y,
                       .width = barSize.cx,
                       .height = barSize.cy,
                       .parent = p.parent,
                       .id = p.id}))
    return false;

  HBITMAP thumb = LoadSkinBitmap(thumbImage);
  SIZE thumbSize = BitmapSize(thumb);
  if (thumb) DeleteObject(thumb);
  RECT client;
  GetClientRect(hwnd(), &client);
  geometry = orientation == kVertical ? BarGeometry::ForLengths(thumbSize.cy, client.bottom)
                                      : BarGeometry::ForLengths(thumbSize.cx, client.right);
  SetRange(0, 100, false);
  SetPos(0, false);
  if (p.toolTipText && toolTip.Create(p.parent)) toolTip.AddWindowTool(hwnd(), *p.toolTipText, true);
  return true;
}

void PositionBar::SetRange(int minimum, int maximum, bool redraw) {
  geometry.SetRange(minimum, maximum);
  if (redraw) Redraw();
}

void PositionBar::SetPos(int value, bool redraw) {
  if (dragging) return;
  const int pixel = geometry.PixelFromValue(value);
  // The poll sets the position five times a second; the thumb moves a pixel far less often.
  const bool moved = pixel != thumbPos;
  thumbPos = pixel;
  if (redraw && moved) Redraw();
}

void PositionBar::Redraw() {
  ui::RedrawShown(hwnd());
}

void PositionBar::Post(WPARAM phase) {
  if (notifyMessage) ui::Post(GetParent(hwnd()), notifyMessage, phase, GetPos());
}

void PositionBar::ThumbFromPointer(LPARAM lp) {
  int p = orientation == kVertical ? GET_Y_LPARAM(lp) : GET_X_LPARAM(lp);
  thumbPos = geometry.Clamp(p);
  Redraw();
}

void PositionBar::EndDrag(WPARAM phase) {
  if (!dragging) return;
  // Cleared first: releasing the capture reports the loss back to this bar.
  dragging = 0;
  if (GetCapture() == hwnd()) ReleaseCapture();
  Post(phase);
}

LRESULT PositionBar::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  // Relayed here rather than by a subclass: the bar repaints on most polls while playing.
  toolTip.RelayMouse(hwnd(), msg, wp, lp);
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!dragging) {
        SetCapture(hwnd());
        dragging = 1;
        ThumbFromPointer(lp);
        Post(kDragBegins);
      }
      break;
    case WM_MOUSEMOVE:
      if ((wp & MK_LBUTTON) && dragging) {
        ThumbFromPointer(lp);
        Post(kDragging);
      }
      break;
    case WM_LBUTTONUP:
      EndDrag(kDropped);
      break;
    case WM_RBUTTONDOWN:
      if (dragging) EndDrag(kCancelledByUser);
      break;
    case WM_CAPTURECHANGED:
      // A menu, a dialog or another application took the mouse: without the capture the
      // release would never come and the bar would stay in its drag.
      if (reinterpret_cast<HWND>(lp) != hwnd()) EndDrag(kCancelledByUser);
      break;
    case WM_SETCURSOR:
      if (HCURSOR c = cursorId ? LoadResCursor(cursorId) : nullptr) {
        SetCursor(c);
        return TRUE;
      }
      break;
    case WM_ERASEBKGND:
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd(), &ps);
      Paint(dc, ps.rcPaint);
      EndPaint(hwnd(), &ps);
      return 0;
    }
    case WM_PRINTCLIENT: {
      RECT client;
      GetClientRect(hwnd(), &client);
      Paint(reinterpret_cast<HDC>(wp), client);
      return 0;
    }
    default:
      break;
  }
  return Default(msg, wp, lp);
}

void PositionBar::Paint(HDC dc, const RECT& r) {
  // The bitmaps stay loaded for the bar's life: loading them per paint cost a resource
  // lookup and fresh pixel memory five times a second.
  if (!cleanBar) {
    cleanBar.reset(LoadSkinBitmap(barImage));
    composed.reset(LoadSkinBitmap(barImage));
    thumb.reset(LoadSkinBitmap(thumbImage));
    if (cleanBar) palette.reset(BuildPalette(cleanBar.get()));
  }
  if (!cleanBar || !composed) return;
  HPALETTE oldPalette = nullptr;
  if (palette) {
    oldPalette = SelectPalette(dc, palette.get(), FALSE);
    RealizePalette(dc);
  }
  SIZE barSize = BitmapSize(cleanBar.get());
  HDC compose = CreateCompatibleDC(dc);
  HGDIOBJ oldCompose = SelectObject(compose, composed.get());
  HDC src = CreateCompatibleDC(dc);
  HGDIOBJ oldSrc = SelectObject(src, cleanBar.get());
  BitBlt(compose, 0, 0, barSize.cx, barSize.cy, src, 0, 0, SRCCOPY);
  if (thumb) {
    SelectObject(src, thumb.get());
    SIZE t = BitmapSize(thumb.get());
    int offset = thumbPos - geometry.halfThumb;
    int tx = orientation == kVertical ? 0 : offset;
    int ty = orientation == kVertical ? offset : 0;
    // Only onto the bar: the composed picture has the bar's size.
    BitBlt(compose, tx, ty, t.cx, t.cy, src, 0, 0, SRCCOPY);
  }
  SelectObject(src, oldSrc);
  DeleteDC(src);
  if (r.right > r.left && r.bottom > r.top && barSize.cx > 0)
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, compose, r.left, r.top, SRCCOPY);
  SelectObject(compose, oldCompose);
  DeleteDC(compose);
  if (oldPalette) SelectPalette(dc, oldPalette, FALSE);
}

}  // namespace deck::skin
