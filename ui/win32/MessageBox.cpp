#include "ui/win32/MessageBox.h"

#include "platform/win32/TextApi.h"

namespace deck::ui {

namespace {
MessageHook& Hook() {
  static MessageHook hook;
  return hook;
}
}  // namespace

std::wstring LoadText(UINT id) {
  return ByForm([&](auto api) { return api.loadString(id); });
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
