#pragma once
// The small window layer: a C++ object per window, one dispatcher, subclassing of
// existing controls, and reflection of control notifications to the control's object.

#include <windows.h>

namespace deck::ui {

struct WindowClass {
  const wchar_t* name = nullptr;
  UINT style = 0;  // e.g. CS_DBLCLKS
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  HICON icon = nullptr;
  HICON smallIcon = nullptr;
};

struct CreateParams {
  DWORD exStyle = 0;
  const wchar_t* className = nullptr;
  const wchar_t* title = L"";
  DWORD style = 0;
  int x = 0, y = 0, width = 0, height = 0;
  HWND parent = nullptr;
  int id = 0;  // child control id; for a top-level window a menu handle goes in menu
  HMENU menu = nullptr;
};

class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  virtual ~Window();

  // Registers a class whose procedure is the layer's dispatcher. Registering the same
  // name again succeeds.
  static bool Register(const WindowClass& wc);

  // Creates a window of a registered class (or of a system class such as "BUTTON", which
  // is then subclassed) bound to this object.
  bool Create(const CreateParams& p);

  // Binds an existing window to this object by replacing its procedure; messages this
  // object does not handle go to the old procedure.
  bool Subclass(HWND hwnd);
  void Unsubclass();

  void Destroy();

  HWND hwnd() const { return hwnd_; }
  static Window* FromHandle(HWND hwnd);

  // The procedure a message reaches when the object does not handle it: the old
  // procedure of a subclassed control, DefWindowProc otherwise.
  LRESULT Default(UINT msg, WPARAM wp, LPARAM lp);

  // Hands a notification a parent received to the object of the control it is about.
  // The dispatcher does this for every window of the layer; a dialog procedure can too.
  static bool ReflectToChild(HWND parent, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

 protected:
  virtual LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) { return Default(msg, wp, lp); }

  // A notification the parent received about this control (WM_COMMAND, WM_DRAWITEM,
  // WM_NOTIFY, WM_CTLCOLOR*). Return true with result set to keep it from the parent.
  virtual bool OnReflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) { return false; }

  // After WM_NCDESTROY, when the window handle is gone.
  virtual void OnFinalMessage() {}

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void Detach();
  LRESULT Dispatch(UINT msg, WPARAM wp, LPARAM lp);

  HWND hwnd_ = nullptr;
  WNDPROC oldProc_ = nullptr;  // set when subclassed
};

}  // namespace deck::ui
