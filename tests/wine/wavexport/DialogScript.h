#pragma once
// Drives a modal dialog from inside its own message loop: steps run one after another as
// posted messages, so keystrokes a step posts (Tab, Enter, Esc, Alt+letter) go through
// the dialog manager exactly as typed ones do before the next step looks at the result.
// Message boxes are answered from a queue and recorded instead of shown.

#include <windows.h>
#include <commctrl.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/Text.h"
#include "ui/win32/Dialog.h"
#include "ui/win32/MessageBox.h"

namespace ripwine {

class DialogScript {
 public:
  using Step = std::function<void(HWND dialog)>;

  DialogScript() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DialogScript::Proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"RipDialogScript";
    ::RegisterClassW(&wc);
    helper_ = ::CreateWindowW(L"RipDialogScript", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    ::SetWindowLongPtrW(helper_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    deck::ui::SetMessageHook([this](const deck::ui::MessageRecord& m) {
      messages.push_back({deck::To932(m.text), deck::To932(m.caption), m.type});
      if (answers.empty()) return IDOK;
      int a = answers.front();
      answers.pop_front();
      return a;
    });
  }
  ~DialogScript() {
    deck::ui::SetDialogHook(nullptr);
    deck::ui::SetMessageHook(nullptr);
    ::DestroyWindow(helper_);
  }

  // Steps for the dialog opened under templateId (the first such dialog, or every one).
  void On(int templateId, std::vector<Step> steps) { scripts_.push_back({templateId, std::move(steps)}); }

  void Arm() {
    deck::ui::SetDialogHook([this](HWND dialog, int id) {
      for (auto& s : scripts_) {
        if (s.templateId == id && !s.started) {
          s.started = true;
          // A dialog opened by another one runs its steps before the opener's remaining ones.
          for (auto it = s.steps.rbegin(); it != s.steps.rend(); ++it) queue_.push_front({dialog, *it});
          Next();
          return;
        }
      }
    });
  }

  // A step that waits, with the dialog's message loop running, until pred holds (the
  // worker's notices arrive meanwhile); gives up after many rounds.
  Step Until(std::function<bool(HWND)> pred) {
    return [this, pred](HWND dialog) {
      if (pred(dialog)) return;
      if (++waitRounds > 5'000'000) return;
      queue_.push_front({dialog, Until(pred)});
    };
  }
  long waitRounds = 0;
  // Set when the steps ran out with the dialog still open and the script closed it.
  bool forcedEnd = false;

  struct Shown {
    std::string text, caption;
    UINT type;
  };
  std::vector<Shown> messages;
  std::deque<int> answers;

  // --- Keys, posted to the control that has the focus --------------------------------
  static void Key(UINT vk, bool shift = false) {
    HWND target = ::GetFocus();
    if (shift) ::PostMessageW(target, WM_KEYDOWN, VK_SHIFT, 1);
    ::PostMessageW(target, WM_KEYDOWN, vk, 1);
    ::PostMessageW(target, WM_KEYUP, vk, 0xC0000001);
    if (shift) ::PostMessageW(target, WM_KEYUP, VK_SHIFT, 0xC0000001);
  }
  // Alt+letter as the dialog manager sees a mnemonic.
  static void Mnemonic(char letter) {
    ::PostMessageW(::GetFocus(), WM_SYSCHAR, static_cast<WPARAM>(letter), 0x20000001);
  }
  static int FocusId(HWND dialog) {
    for (HWND h = ::GetFocus(); h && h != dialog; h = ::GetParent(h))
      if (::GetParent(h) == dialog) return ::GetDlgCtrlID(h);
    return 0;
  }
  static std::string Text(HWND dialog, int id) {
    wchar_t buf[1024] = {};
    ::GetDlgItemTextW(dialog, id, buf, 1024);
    return deck::To932(buf);
  }
  static void SetText(HWND dialog, int id, const std::string& text) {
    ::SetDlgItemTextW(dialog, id, deck::WideFrom932(text).c_str());
  }

 private:
  struct Script {
    int templateId;
    std::vector<Step> steps;
    bool started = false;
  };
  struct Pending {
    HWND dialog;
    Step step;
    bool last = false;
  };
  static constexpr UINT kMsgNext = WM_APP + 7;

  // Two rounds through the queue before a step: messages that the previous step's keys
  // produce in turn (characters, commands) are handled first.
  void Next() {
    if (chainPosted_) return;
    chainPosted_ = true;
    ::PostMessageW(helper_, kMsgNext, 2, 0);
  }

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<DialogScript*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg != kMsgNext || !self) return ::DefWindowProcW(hwnd, msg, wp, lp);
    if (wp > 0) {
      ::PostMessageW(hwnd, kMsgNext, wp - 1, 0);
      return 0;
    }
    self->chainPosted_ = false;
    if (self->queue_.empty()) return 0;
    Pending p = self->queue_.front();
    self->queue_.pop_front();
    if (::IsWindow(p.dialog)) p.step(p.dialog);
    if (self->queue_.empty() && !p.last && ::IsWindow(p.dialog)) {
      // A test whose steps left the dialog open must not hang the run: a few rounds on,
      // a dialog that is still there is closed.
      self->queue_.push_back({p.dialog, [self](HWND d) {
                                self->forcedEnd = true;
                                ::EndDialog(d, -2);
                              }, true});
    }
    self->Next();
    return 0;
  }

  HWND helper_ = nullptr;
  std::vector<Script> scripts_;
  std::deque<Pending> queue_;
  bool chainPosted_ = false;
};

}  // namespace ripwine
