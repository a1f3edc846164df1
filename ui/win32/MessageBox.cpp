#include "ui/win32/MessageBox.h"

#include "platform/win32/SystemTextForm.h"
#include "platform/win32/Text.h"

namespace deck::ui {

namespace {
MessageHook& Hook() {
  static MessageHook hook;
  return hook;
}
}  // namespace

std::wstring LoadText(UINT id) {
  if (!SystemIsWide()) {
    // Windows 95/98 have only LoadStringA, which gives the texts in the system's code page.
    char buf[1024];
    int n = ::LoadStringA(::GetModuleHandleA(nullptr), id, buf, static_cast<int>(sizeof buf));
    return n > 0 ? WideFrom932(std::string(buf, static_cast<std::size_t>(n))) : std::wstring();
  }
  // With a zero length LoadStringW hands back a pointer into the resource itself, so texts
  // of any length come out whole (they are not terminated there).
  const wchar_t* p = nullptr;
  int n = ::LoadStringW(::GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&p), 0);
  return n > 0 && p ? std::wstring(p, static_cast<std::size_t>(n)) : std::wstring();
}

int ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) {
  if (Hook()) return Hook()(MessageRecord{owner, text, caption, type});
  return ::MessageBoxW(owner, text.c_str(), caption.c_str(), type);
}

int ShowMessage(HWND owner, UINT textId, UINT captionId, UINT type) {
  return ShowMessage(owner, LoadText(textId), LoadText(captionId), type);
}

void SetMessageHook(MessageHook hook) { Hook() = std::move(hook); }

}  // namespace deck::ui
