#include "ui/win32/Window.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/Thread.h"
#include "platform/win32/TextApi.h"
#include "ui/win32/Calls.h"

namespace deck::ui {

namespace {

// The object of each window, in the process rather than in GWLP_USERDATA (a foreign
// control may use its user data itself) or a window property (a server round trip under
// Wine on every message of a subclassed control). Windows of any thread may look up.
class ObjectTable {
 public:
  Window* Find(HWND h) {
    Lock l(mutex_);
    const auto it = map_.find(h);
    return it == map_.end() ? nullptr : it->second;
  }
  void Set(HWND h, Window* w) {
    Lock l(mutex_);
    map_[h] = w;
  }
  void Remove(HWND h) {
    Lock l(mutex_);
    map_.erase(h);
  }

 private:
  Mutex mutex_;
  std::unordered_map<HWND, Window*> map_;
};

// Never destroyed: windows of static objects may go after the program's statics.
ObjectTable& Objects() {
  static ObjectTable* table = new ObjectTable;
  return *table;
}

// Kept on the window itself: it outlives the object when another subclass sits on top.
constexpr char kOldProcProp[] = "deck.OldProc";

HINSTANCE ModuleInstance() { return Module(); }

// The classes registered here with Window::Proc, by name. Not asked of the system: a class
// registered in one text form answers with a thunk for its procedure in the other, and the
// tests run both forms in one process.
class ClassNames {
 public:
  bool Has(const wchar_t* name) {
    Lock l(mutex_);
    return names_.count(name) != 0;
  }
  void Add(const wchar_t* name) {
    Lock l(mutex_);
    names_.insert(name);
  }

 private:
  Mutex mutex_;
  std::unordered_set<std::wstring> names_;
};

ClassNames& OurClasses() {
  static ClassNames* names = new ClassNames;
  return *names;
}

}  // namespace

Window::~Window() {
  if (hwnd_) {
    HWND h = hwnd_;
    Detach();
    DestroyWindow(h);
  }
}

bool Window::Register(const WindowClass& wc) {
  if (OurClasses().Has(wc.name)) return true;
  const bool registered = ByForm([&](auto api) {
    const auto name = api.Text(wc.name);
    typename decltype(api)::WndClassEx c{};
    c.cbSize = sizeof c;
    c.style = wc.style;
    c.lpfnWndProc = &Window::Proc;
    c.hInstance = ModuleInstance();
    c.hCursor = wc.cursor;
    c.hbrBackground = wc.background;
    c.hIcon = wc.icon;
    c.hIconSm = wc.smallIcon;
    c.lpszClassName = name.c_str();
    return api.registerClassEx(&c) != 0;
  });
  if (registered) OurClasses().Add(wc.name);
  return registered;
}

bool Window::Create(const CreateParams& p) {
  if (hwnd_) return false;
  const bool ours = OurClasses().Has(p.className);
  HMENU menu = (p.style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(p.id)) : p.menu;
  void* param = ours ? this : nullptr;
  HWND h = ByForm([&](auto api) {
    return api.createWindowEx(p.exStyle, api.Text(p.className).c_str(), api.Text(p.title ? p.title : L"").c_str(),
                              p.style, p.x, p.y, p.width, p.height, p.parent, menu, ModuleInstance(), param);
  });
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
  Objects().Set(hwnd, this);
  oldProc_ = reinterpret_cast<WNDPROC>(
      SetLong(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Window::SubclassProc)));
  SetProperty(hwnd, kOldProcProp, reinterpret_cast<HANDLE>(oldProc_));
  return true;
}

void Window::Unsubclass() {
  if (hwnd_ && oldProc_) Detach();
}

void Window::Detach() {
  if (!hwnd_) return;
  Objects().Remove(hwnd_);
  if (oldProc_) {
    // Someone may have subclassed on top of us (tooltips do); then our procedure stays in
    // the chain and passes everything to the old one it finds in the property.
    if (GetLong(hwnd_, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&Window::SubclassProc)) {
      SetLong(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(oldProc_));
      RemoveProperty(hwnd_, kOldProcProp);
    }
  } else {
    SetLong(hwnd_, GWLP_USERDATA, 0);
  }
  hwnd_ = nullptr;
  oldProc_ = nullptr;
}

void Window::Destroy() {
  if (hwnd_) DestroyWindow(hwnd_);
}

Window* Window::FromHandle(HWND hwnd) {
  return hwnd ? Objects().Find(hwnd) : nullptr;
}

LRESULT Window::Default(UINT msg, WPARAM wp, LPARAM lp) {
  if (oldProc_) return CallProc(oldProc_, hwnd_, msg, wp, lp);
  return DefProc(hwnd_, msg, wp, lp);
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
    w = static_cast<Window*>(reinterpret_cast<CREATESTRUCT*>(lp)->lpCreateParams);
    if (w) {
      w->hwnd_ = hwnd;
      SetLong(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
      Objects().Set(hwnd, w);
    }
  } else {
    w = reinterpret_cast<Window*>(GetLong(hwnd, GWLP_USERDATA));
  }
  if (!w) return DefProc(hwnd, msg, wp, lp);
  return w->Dispatch(msg, wp, lp);
}

LRESULT CALLBACK Window::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (Window* w = FromHandle(hwnd)) return w->Dispatch(msg, wp, lp);
  auto old = reinterpret_cast<WNDPROC>(GetProperty(hwnd, kOldProcProp));
  if (msg == WM_NCDESTROY) RemoveProperty(hwnd, kOldProcProp);
  return old ? CallProc(old, hwnd, msg, wp, lp) : DefProc(hwnd, msg, wp, lp);
}

}  // namespace deck::ui
