#include "ui/win32/Window.h"

namespace deck::ui {

namespace {

// Properties rather than GWLP_USERDATA for subclassed controls: a foreign control may use
// its user data itself, and the lookup must never mistake that for one of our objects.
constexpr wchar_t kObjectProp[] = L"deck.Window";
constexpr wchar_t kOldProcProp[] = L"deck.OldProc";

HINSTANCE ModuleInstance() { return GetModuleHandleW(nullptr); }

}  // namespace

Window::~Window() {
  if (hwnd_) {
    HWND h = hwnd_;
    Detach();
    DestroyWindow(h);
  }
}

bool Window::Register(const WindowClass& wc) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExW(ModuleInstance(), wc.name, &existing)) return existing.lpfnWndProc == &Window::Proc;
  WNDCLASSEXW c{};
  c.cbSize = sizeof c;
  c.style = wc.style;
  c.lpfnWndProc = &Window::Proc;
  c.hInstance = ModuleInstance();
  c.hCursor = wc.cursor;
  c.hbrBackground = wc.background;
  c.hIcon = wc.icon;
  c.hIconSm = wc.smallIcon;
  c.lpszClassName = wc.name;
  return RegisterClassExW(&c) != 0;
}

bool Window::Create(const CreateParams& p) {
  if (hwnd_) return false;
  WNDCLASSEXW info{};
  info.cbSize = sizeof info;
  bool ours = GetClassInfoExW(ModuleInstance(), p.className, &info) && info.lpfnWndProc == &Window::Proc;
  HMENU menu = (p.style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(p.id)) : p.menu;
  HWND h = CreateWindowExW(p.exStyle, p.className, p.title, p.style, p.x, p.y, p.width, p.height, p.parent,
                           menu, ModuleInstance(), ours ? this : nullptr);
  if (!h) {
    hwnd_ = nullptr;
    return false;
  }
  if (ours) return true;  // bound from WM_NCCREATE
  if (!Subclass(h)) {
    DestroyWindow(h);
    return false;
  }
  return true;
}

bool Window::Subclass(HWND hwnd) {
  if (hwnd_ || !hwnd || FromHandle(hwnd)) return false;
  hwnd_ = hwnd;
  SetPropW(hwnd, kObjectProp, this);
  oldProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Window::SubclassProc)));
  SetPropW(hwnd, kOldProcProp, reinterpret_cast<HANDLE>(oldProc_));
  return true;
}

void Window::Unsubclass() {
  if (hwnd_ && oldProc_) Detach();
}

void Window::Detach() {
  if (!hwnd_) return;
  RemovePropW(hwnd_, kObjectProp);
  if (oldProc_) {
    // Someone may have subclassed on top of us (tooltips do); then our procedure stays in
    // the chain and passes everything to the old one it finds in the property.
    if (GetWindowLongPtrW(hwnd_, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&Window::SubclassProc)) {
      SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(oldProc_));
      RemovePropW(hwnd_, kOldProcProp);
    }
  } else {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  }
  hwnd_ = nullptr;
  oldProc_ = nullptr;
}

void Window::Destroy() {
  if (hwnd_) DestroyWindow(hwnd_);
}

Window* Window::FromHandle(HWND hwnd) {
  return hwnd ? static_cast<Window*>(GetPropW(hwnd, kObjectProp)) : nullptr;
}

LRESULT Window::Default(UINT msg, WPARAM wp, LPARAM lp) {
  if (oldProc_) return CallWindowProcW(oldProc_, hwnd_, msg, wp, lp);
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

bool Window::ReflectToChild(HWND parent, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  HWND child = nullptr;
  switch (msg) {
    case WM_COMMAND:
      child = reinterpret_cast<HWND>(lp);
      break;
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      if (dis && dis->CtlType != ODT_MENU) child = dis->hwndItem;
      break;
    }
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<const NMHDR*>(lp);
      if (hdr) child = hdr->hwndFrom;
      break;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
      child = reinterpret_cast<HWND>(lp);
      break;
    default:
      return false;
  }
  if (!child || child == parent) return false;
  Window* w = FromHandle(child);
  return w && w->OnReflected(msg, wp, lp, result);
}

LRESULT Window::Dispatch(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = 0;
  if (ReflectToChild(hwnd_, msg, wp, lp, r)) return r;
  if (msg != WM_NCDESTROY) return HandleMessage(msg, wp, lp);
  r = HandleMessage(msg, wp, lp);
  Detach();
  OnFinalMessage();
  return r;
}

LRESULT CALLBACK Window::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = nullptr;
  if (msg == WM_NCCREATE) {
    w = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    if (w) {
      w->hwnd_ = hwnd;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
      SetPropW(hwnd, kObjectProp, w);
    }
  } else {
    w = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  if (!w) return DefWindowProcW(hwnd, msg, wp, lp);
  return w->Dispatch(msg, wp, lp);
}

LRESULT CALLBACK Window::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (Window* w = FromHandle(hwnd)) return w->Dispatch(msg, wp, lp);
  auto old = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kOldProcProp));
  if (msg == WM_NCDESTROY) RemovePropW(hwnd, kOldProcProp);
  return old ? CallWindowProcW(old, hwnd, msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace deck::ui
