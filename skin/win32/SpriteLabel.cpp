#include "skin/win32/SpriteLabel.h"

#include "platform/win32/Text.h"
#include "ui/win32/Calls.h"

namespace deck::skin {

namespace {
// Labels draw all of themselves: nothing to erase first, and the same drawing serves the
// screen and PrintWindow.
template <class PaintFn>
bool PaintMessage(HWND hwnd, UINT msg, WPARAM wp, PaintFn paint, LRESULT& result) {
  switch (msg) {
    case WM_ERASEBKGND:
      result = TRUE;
      return true;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      paint(BeginPaint(hwnd, &ps));
      EndPaint(hwnd, &ps);
      result = 0;
      return true;
    }
    case WM_PRINTCLIENT:
      paint(reinterpret_cast<HDC>(wp));
      result = 0;
      return true;
    default:
      return false;
  }
}

void AddParentRectTool(SkinToolTip& tip, HWND parent, HWND label, int id, int toolTipId) {
  if (toolTipId == 0 || !tip.Create(parent)) return;
  RECT r;
  GetWindowRect(label, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  tip.AddRectTool(parent, LoadResString(toolTipId), r, static_cast<UINT_PTR>(id));
}

}  // namespace

SpriteLabel::~SpriteLabel() {
  Destroy();
  if (bitmap) DeleteObject(bitmap);
}

bool SpriteLabel::Create(const Params& p) {
  name_ = p.bitmapName;
  bitmap = LoadSkinBitmap(p.bitmapName);
  SIZE size = BitmapSize(bitmap);
  if (!Window::Create({.className = L"STATIC",
                       .style = WS_CHILD | SS_BITMAP,
                       .x = p.x,
                       .y = p.y,
                       .width = size.cx,
                       .height = size.cy,
                       .parent = p.parent,
                       .id = p.id}))
    return false;
  if (bitmap) {
    ui::Send(hwnd(), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    palette.reset(BuildPalette(bitmap));
  }
  AddParentRectTool(toolTip, p.parent, hwnd(), p.id, p.toolTipId);
  if (p.show) ShowWindow(hwnd(), SW_SHOW);
  return true;
}

void SpriteLabel::SetImage(const std::string& bitmapName) {
  // The modes and the activation set the image they already show again and again.
  if (bitmap && bitmapName == name_) return;
  HBITMAP next = LoadSkinBitmap(bitmapName);
  name_ = bitmapName;
  if (hwnd()) ui::Send(hwnd(), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(next));
  if (bitmap) DeleteObject(bitmap);
  bitmap = next;
  palette.reset(BuildPalette(bitmap));
  ui::RedrawShown(hwnd());
}

void SpriteLabel::Paint(HDC dc) {
  if (!bitmap) return;
  HPALETTE oldPalette = nullptr;
  if (palette) {
    oldPalette = SelectPalette(dc, palette.get(), FALSE);
    RealizePalette(dc);
  }
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bitmap);
  SIZE s = BitmapSize(bitmap);
  BitBlt(dc, 0, 0, s.cx, s.cy, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  if (oldPalette) SelectPalette(dc, oldPalette, FALSE);
}

LRESULT SpriteLabel::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  if (PaintMessage(hwnd(), msg, wp, [this](HDC dc) { Paint(dc); }, result)) return result;
  return Default(msg, wp, lp);
}

TextLabel::~TextLabel() { Destroy(); }

bool TextLabel::Create(HWND parent, DWORD style, const RECT& rect, int id, int toolTipId) {
  if (!Window::Create({.className = L"STATIC",
                       .style = style | WS_CHILD,
                       .x = rect.left,
                       .y = rect.top,
                       .width = rect.right - rect.left,
                       .height = rect.bottom - rect.top,
                       .parent = parent,
                       .id = id}))
    return false;
  AddParentRectTool(toolTip, parent, hwnd(), id, toolTipId);
  return true;
}

void TextLabel::SetText(const std::string& text932) {
  text_ = text932;
  ui::RedrawShown(hwnd());
}

void TextLabel::SetFont(const std::wstring& face, bool bold) {
  RECT client{};
  if (hwnd()) GetClientRect(hwnd(), &client);
  font.reset(CreateRuleFont(face, client.bottom, bold));
}

void TextLabel::Paint(HDC dc) {
  RECT client;
  GetClientRect(hwnd(), &client);
  HBRUSH back = CreateSolidBrush(backColor);
  FillRect(dc, &client, back);
  DeleteObject(back);
  HGDIOBJ oldFont = font ? SelectObject(dc, font.get()) : nullptr;
  SetTextColor(dc, textColor);
  SetBkColor(dc, backColor);
  std::wstring w = WideFrom932(text_);
  ExtTextOutW(dc, 0, 0, ETO_CLIPPED, &client, w.c_str(), static_cast<UINT>(w.size()), nullptr);
  if (oldFont) SelectObject(dc, oldFont);
}

LRESULT TextLabel::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  if (PaintMessage(hwnd(), msg, wp, [this](HDC dc) { Paint(dc); }, result)) return result;
  return Default(msg, wp, lp);
}

}  // namespace deck::skin
