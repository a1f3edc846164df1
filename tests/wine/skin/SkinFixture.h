#pragma once
// Shared pieces of the skin tests: artwork painted on the fly (each name its own solid
// colour, so a pixel tells which image was drawn), a parent window that records what it
// is sent and posted, and mouse messages with coordinates.

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "skin/win32/SkinResources.h"
#include "ui/win32/Window.h"

namespace skintest {

struct Art {
  int width, height;
  COLORREF color;
};

inline HBITMAP SolidBitmap(int w, int h, COLORREF c) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* px = static_cast<DWORD*>(bits);
  DWORD v = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  for (int i = 0; i < w * h; ++i) px[i] = v;
  return b;
}

// Installs the artwork for the life of the object; names not in the map do not load.
class FakeArt {
 public:
  explicit FakeArt(std::map<std::string, Art> art) : art_(std::move(art)) {
    deck::skin::SetBitmapSource([this](const std::string& name) -> HBITMAP {
      auto it = art_.find(name);
      if (it == art_.end()) return nullptr;
      ++loads[name];
      return SolidBitmap(it->second.width, it->second.height, it->second.color);
    });
  }
  ~FakeArt() { deck::skin::SetBitmapSource(nullptr); }
  std::map<std::string, int> loads;

 private:
  std::map<std::string, Art> art_;
};

struct Received {
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  bool operator==(const Received&) const = default;
};

// Never shown: mapping a window costs the display server a round trip, and nothing here
// needs the screen.
class Parent : public deck::ui::Window {
 public:
  Parent() {
    deck::ui::Window::Register({.name = L"DeckSkinTestParent", .style = CS_DBLCLKS});
    Create({.className = L"DeckSkinTestParent", .style = WS_POPUP, .x = 100, .y = 100,
            .width = 400, .height = 200});
  }
  std::vector<Received> received;
  std::vector<UINT> watched;  // messages to record

  // Delivers what was posted and returns what arrived since the last call.
  std::vector<Received> Take() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    std::vector<Received> r;
    r.swap(received);
    return r;
  }

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override {
    for (UINT w : watched)
      if (w == msg) received.push_back({msg, wp, lp});
    return Default(msg, wp, lp);
  }
};

inline LPARAM Pt(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// The order the platform delivers a pointer arriving over a control: the cursor request
// first, then the move.
inline void PointerOver(HWND control, int x, int y, WPARAM keys = 0) {
  SendMessageW(control, WM_SETCURSOR, reinterpret_cast<WPARAM>(control), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  SendMessageW(control, WM_MOUSEMOVE, keys, Pt(x, y));
}

// Pixel at (x, y) of what the control paints through WM_PRINTCLIENT.
inline COLORREF PrintedPixel(HWND control, int x, int y) {
  RECT r;
  GetClientRect(control, &r);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP b = CreateCompatibleBitmap(screen, r.right > 0 ? r.right : 1, r.bottom > 0 ? r.bottom : 1);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(mem, b);
  RECT all{0, 0, r.right, r.bottom};
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT);
  COLORREF c = GetPixel(mem, x, y);
  SelectObject(mem, old);
  DeleteObject(b);
  DeleteDC(mem);
  return c;
}

}  // namespace skintest

namespace skintest {
inline bool HasVisibleStyle(HWND h) { return (GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) != 0; }
}  // namespace skintest
