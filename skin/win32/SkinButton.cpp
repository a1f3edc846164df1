#include "skin/win32/SkinButton.h"

#include "ui/win32/Calls.h"

#include <windowsx.h>

namespace deck::skin {

SkinButton::~SkinButton() {
  Destroy();
  FreeImages();
}

SkinButton::Names SkinButton::ImagesOf(const std::string& stem) {
  return {stem + "1", stem + "2", stem + "3", stem + "4"};
}

bool SkinButton::Create(const Params& p) {
  imageNames = p.images;
  // The images first: the normal one gives the button its size.
  const bool loaded = LoadImages(imageNames[0], imageNames[1], imageNames[2], imageNames[3]);
  const SIZE size = BitmapSize(slots_[kNormal]);
  if (!Window::Create({.className = L"BUTTON",
                       .style = WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON | BS_OWNERDRAW,
                       .x = p.x,
                       .y = p.y,
                       .width = size.cx,
                       .height = size.cy,
                       .parent = p.parent,
                       .id = p.id}))
    return false;
  if (p.toolTipId != 0 && toolTip.Create(p.parent)) toolTip.AddWindowTool(hwnd(), LoadResString(p.toolTipId));
  if (loaded && p.show) ShowWindow(hwnd(), SW_SHOW);
  return loaded;
}

void SkinButton::FreeImages() {
  for (auto& s : slots_) {
    if (s) DeleteObject(s);
    s = nullptr;
  }
  slotNames_ = {};
}

bool SkinButton::LoadImages(const std::string& normal, const std::string& pressed, const std::string& focused,
                            const std::string& disabled) {
  FreeImages();
  bool ok = true;
  const std::string* names[4] = {&normal, &pressed, &focused, &disabled};
  for (int i = 0; i < 4; ++i) {
    if (names[i]->empty()) continue;
    // The normal image gives the size and the palette; the others are made when first
    // drawn: most buttons are never pressed, and none is drawn before the window shows.
    if (i == kNormal) {
      slots_[i] = LoadSkinBitmap(*names[i]);
      if (slots_[i]) palette.reset(BuildPalette(slots_[i]));
    }
    if (i == kNormal ? !slots_[i] : !SkinBitmapExists(*names[i])) {
      ok = false;
      continue;
    }
    slotNames_[i] = *names[i];
  }
  return ok;
}

HBITMAP SkinButton::Image(Slot s) {
  if (!slots_[s] && !slotNames_[s].empty()) slots_[s] = LoadSkinBitmap(slotNames_[s]);
  return slots_[s];
}

void SkinButton::SetHoverImage(int h) {
  if (h == hoverShown) return;
  const std::string& normal = h ? imageNames[2] : imageNames[0];
  LoadImages(normal, imageNames[1], normal, imageNames[3]);
  ui::RedrawShown(hwnd());
  hoverShown = h;
}

void SkinButton::SetTracking(int t) {
  SetHoverImage(t);
  if (t) {
    SetCapture(hwnd());
    tracking = 1;
    inside = 1;
  } else if (tracking) {
    // Cleared before the release: losing the capture calls back into this object.
    tracking = 0;
    inside = 0;
    if (GetCapture() == hwnd()) ReleaseCapture();
  }
}

void SkinButton::Post(WPARAM code) {
  if (notifyTarget) ui::Post(notifyTarget, notifyMessage, code, 0);
}

// A press that loses the mouse (another window took the capture, or the button was
// disabled under it) never sees its button-up, so the target hears now that it ended.
void SkinButton::EndPress() {
  if (!pressed_) return;
  pressed_ = false;
  Post(kMouseEnded);
}

bool SkinButton::PointInside(LPARAM clientPoint) const {
  POINT pt{GET_X_LPARAM(clientPoint), GET_Y_LPARAM(clientPoint)};
  ClientToScreen(hwnd(), &pt);
  RECT r;
  GetWindowRect(hwnd(), &r);
  return PtInRect(&r, pt) != FALSE;
}

LRESULT SkinButton::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wp) != hwnd() || GetCapture()) break;
      SetTracking(1);
      // A cursor missing from the resources is left to the platform rather than hidden.
      if (HCURSOR c = cursorId ? LoadResCursor(cursorId) : nullptr) {
        SetCursor(c);
        return TRUE;
      }
      break;
    case WM_MOUSEMOVE: {
      LRESULT r = Default(msg, wp, lp);
      if (!tracking) return r;
      bool in = PointInside(lp);
      bool held = (wp & MK_LBUTTON) != 0;
      if (!in && !held) {
        Post(kMouseEnded);
        SetTracking(0);
      } else if (!in && held && inside) {
        Post(kMouseLeft);
        inside = 0;
      } else if (in && held && !inside) {
        Post(kMouseReturned);
        inside = 1;
      }
      return r;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // An owner-drawn button takes the second click of a double-click as a separate
      // notification and no press; here every click presses and clicks.
      LRESULT r = Default(WM_LBUTTONDOWN, wp, lp);
      Post(kMousePressed);
      pressed_ = true;
      return r;
    }
    case WM_LBUTTONUP: {
      pressed_ = false;  // the release below gives up the capture: no end of press for it
      LRESULT r = Default(msg, wp, lp);
      if (!PointInside(lp)) SetTracking(0);
      Post(kMouseReleased);
      return r;
    }
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lp) != hwnd()) EndPress();
      SetHoverImage(0);
      break;
    case WM_KILLFOCUS:
      SetHoverImage(0);
      break;
    case WM_ENABLE:
      if (!wp) {
        EndPress();
        SetTracking(0);
      }
      break;
    default:
      break;
  }
  return Default(msg, wp, lp);
}

bool SkinButton::OnReflected(UINT msg, WPARAM, LPARAM lp, LRESULT& result) {
  if (msg != WM_DRAWITEM) return false;
  Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
  result = TRUE;
  return true;
}

void SkinButton::Draw(const DRAWITEMSTRUCT& dis) {
  HBITMAP image = Image(kNormal);
  if ((dis.itemState & ODS_SELECTED) && Image(kPressed))
    image = Image(kPressed);
  else if ((dis.itemState & ODS_FOCUS) && Image(kFocused))
    image = Image(kFocused);
  else if ((dis.itemState & ODS_DISABLED) && Image(kDisabled))
    image = Image(kDisabled);
  if (!image) return;
  HPALETTE oldPalette = nullptr;
  if (palette) {
    oldPalette = SelectPalette(dis.hDC, palette.get(), FALSE);
    RealizePalette(dis.hDC);
  }
  HDC mem = CreateCompatibleDC(dis.hDC);
  HGDIOBJ old = SelectObject(mem, image);
  SIZE size = BitmapSize(image);
  BitBlt(dis.hDC, dis.rcItem.left, dis.rcItem.top, size.cx, size.cy, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  if (oldPalette) SelectPalette(dis.hDC, oldPalette, FALSE);
}

}  // namespace deck::skin
