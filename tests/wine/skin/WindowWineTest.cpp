/*
 * Checks the base class that ties a window handle to a C++ object and routes the window's messages
 * to virtual functions. The window can be of a class registered through Window or a system BUTTON
 * that gets subclassed; Default() passes on what an object does not answer itself. The private
 * message kPing tells who replied: 42 comes from a Recorder, 0 from the platform's procedures.
 * Further tests cover detaching, commands reflected from parent to child, and the lifetimes of
 * object and window.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ui/win32/Window.h"

using deck::ui::CreateParams;
using deck::ui::Window;
using deck::ui::WindowClass;

namespace {

constexpr UINT kPing = WM_APP + 1;

class Recorder : public Window {
 public:
  std::vector<UINT> seen;
  bool finalSeen = false;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override {
    seen.push_back(msg);
    if (msg == kPing) return 42;
    return Default(msg, wp, lp);
  }
  void OnFinalMessage() override { finalSeen = true; }
};

class ReflectingButton : public Window {
 public:
  bool keep = false;
  int reflectedCommands = 0;

 protected:
  bool OnReflected(UINT msg, WPARAM wp, LPARAM, LRESULT& result) override {
    if (msg != WM_COMMAND || HIWORD(wp) != BN_CLICKED) return false;
    ++reflectedCommands;
    result = 0;
    return keep;
  }
};

HWND CreateRecorder(Recorder& r) {
  // Several tests in one process come through here, so registering the same name again has to
  // succeed. EXPECT is used because ASSERT can't leave a function that returns a value.
  EXPECT_TRUE(Window::Register({.name = L"DeckTestRecorder", .style = CS_DBLCLKS}));
  EXPECT_TRUE(r.Create({.className = L"DeckTestRecorder", .style = WS_OVERLAPPED, .width = 100, .height = 100}));
  return r.hwnd();
}

TEST(Window, OwnClassDispatchesFromCreationToFinalMessage) {
  Recorder r;
  HWND h = CreateRecorder(r);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Window::FromHandle(h), &r);
  ASSERT_FALSE(r.seen.empty());
  EXPECT_EQ(r.seen.front(), static_cast<UINT>(WM_NCCREATE));
  EXPECT_EQ(SendMessageW(h, kPing, 0, 0), 42);
  DestroyWindow(h);
  EXPECT_TRUE(r.finalSeen);
  EXPECT_EQ(r.hwnd(), nullptr);
  EXPECT_EQ(r.seen.back(), static_cast<UINT>(WM_NCDESTROY));
}

TEST(Window, RegisteringTwiceSucceedsButNotOverAForeignClass) {
  EXPECT_TRUE(Window::Register({.name = L"DeckTestRecorder"}));
  EXPECT_TRUE(Window::Register({.name = L"DeckTestRecorder"}));
  WNDCLASSW foreign{};
  foreign.lpfnWndProc = DefWindowProcW;
  foreign.hInstance = GetModuleHandleW(nullptr);
  foreign.lpszClassName = L"DeckTestForeign";
  ASSERT_NE(RegisterClassW(&foreign), 0);
  // Windows of this class run DefWindowProcW and would not reach an object, so the name is refused
  // and not taken as already registered.
  EXPECT_FALSE(Window::Register({.name = L"DeckTestForeign"}));
}

TEST(Window, SubclassedControlKeepsItsOwnBehaviourAndDetaches) {
  Recorder parent;
  HWND p = CreateRecorder(parent);
  Recorder button;
  ASSERT_TRUE(button.Create({.className = L"BUTTON", .title = L"ok", .style = WS_CHILD | BS_PUSHBUTTON,
                             .width = 20, .height = 20, .parent = p, .id = 7}));
  wchar_t text[8]{};
  GetWindowTextW(button.hwnd(), text, 8);
  EXPECT_STREQ(text, L"ok");  // WM_GETTEXT went through to the button's own procedure
  EXPECT_EQ(SendMessageW(button.hwnd(), kPing, 0, 0), 42);
  EXPECT_EQ(GetDlgCtrlID(button.hwnd()), 7);

  HWND b = button.hwnd();
  button.Unsubclass();
  EXPECT_EQ(Window::FromHandle(b), nullptr);
  // The detached button is still alive, and its own procedure has no answer for kPing.
  EXPECT_EQ(SendMessageW(b, kPing, 0, 0), 0);
  EXPECT_TRUE(IsWindow(b));
  DestroyWindow(p);
}

WNDPROC g_below = nullptr;
int g_aboveCalls = 0;
LRESULT CALLBACK Above(HWND h, UINT m, WPARAM w, LPARAM l) {
  ++g_aboveCalls;
  return CallWindowProcW(g_below, h, m, w, l);
}

TEST(Window, UnsubclassingUnderAnotherSubclassKeepsTheChainWhole) {
  Recorder parent;
  HWND p = CreateRecorder(parent);
  Recorder button;
  ASSERT_TRUE(button.Create({.className = L"BUTTON", .title = L"ok", .style = WS_CHILD, .width = 20, .height = 20,
                             .parent = p, .id = 8}));
  HWND b = button.hwnd();
  g_below = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(b, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Above)));
  // Above() is now the top procedure, and simply putting the original one back would cut it out of
  // the chain. The object lets go while the chain beneath Above() keeps working: the text still
  // arrives and seen stays empty.
  button.Unsubclass();
  button.seen.clear();
  g_aboveCalls = 0;
  wchar_t text[8]{};
  GetWindowTextW(b, text, 8);
  EXPECT_STREQ(text, L"ok");
  EXPECT_GT(g_aboveCalls, 0);
  EXPECT_TRUE(button.seen.empty());
  EXPECT_EQ(SendMessageW(b, kPing, 0, 0), 0);
  DestroyWindow(p);
}

TEST(Window, ClickIsReflectedToTheButtonObjectWhichMayKeepIt) {
  struct Case {
    const char* name;
    bool keep;
    bool parentSees;
  } cases[] = {{"passed on", false, true}, {"kept", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder parent;
    HWND p = CreateRecorder(parent);
    ReflectingButton button;
    button.keep = c.keep;
    ASSERT_TRUE(button.Create({.className = L"BUTTON", .style = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                               .width = 20, .height = 20, .parent = p, .id = 9}));
    parent.seen.clear();
    // BM_CLICK makes the button send WM_COMMAND to its parent, and the button's object is offered
    // it first. The count is 1 in both cases; the value returned from OnReflected() decides
    // whether the parent's own handler sees it.
    SendMessageW(button.hwnd(), BM_CLICK, 0, 0);
    EXPECT_EQ(button.reflectedCommands, 1);
    bool parentSaw = false;
    for (UINT m : parent.seen) parentSaw |= m == WM_COMMAND;
    EXPECT_EQ(parentSaw, c.parentSees);
    DestroyWindow(p);
  }
}

TEST(Window, DestroyingTheObjectDestroysItsWindow) {
  // Declared outside the block so the handle can be tested after the object is gone.
  HWND h;
  {
    Recorder r;
    h = CreateRecorder(r);
    ASSERT_TRUE(IsWindow(h));
  }
  EXPECT_FALSE(IsWindow(h));
}

}  // namespace
