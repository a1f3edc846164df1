#pragma once
// The tooltip of a skinned control: a platform tooltip that knows whole controls and
// rectangles of a window as tools, and that can be kept from showing.

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "ui/win32/Window.h"

namespace deck::skin {

class ToolTipDeferral;

class SkinToolTip : public ui::Window {
 public:
  SkinToolTip() = default;
  ~SkinToolTip() override;

  // Inside a ToolTipDeferral's Collect these only note what to make; it makes it later.
  bool Create(HWND owner);
  // The whole control; the tool's owner is the control's parent. Unless relayed, the
  // control is subclassed to pass its mouse messages on; a control that relays them
  // itself (RelayMouse) is spared that subclass's property look-ups on every message.
  bool AddWindowTool(HWND control, const std::wstring& text, bool relayed = false);
  // A rectangle in the window's client coordinates, under the given tool id. The window is
  // not subclassed (that would cost a server round trip on each of its messages under
  // Wine): its owner relays the mouse messages over the rectangle with TTM_RELAYEVENT.
  bool AddRectTool(HWND window, const std::wstring& text, const RECT& rect, UINT_PTR toolId);

  // Quiet: hidden at once and unable to show until quiet ends. Deactivating alone is not
  // enough: a show delay started by a hover before goes on running and shows the tooltip
  // when it ends, whatever the active state says.
  void SetQuiet(bool quiet);
  // Hands a mouse message of a tool's window to the tooltip; others are ignored.
  void RelayMouse(HWND window, UINT msg, WPARAM wp, LPARAM lp) const;
  bool quiet() const { return quiet_; }

  explicit operator bool() const { return hwnd() != nullptr; }

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  friend class ToolTipDeferral;
  struct Tool {
    TTTOOLINFOW info;  // lpszText set from text when it is added
    std::wstring text;
  };
  bool MakeWindow(HWND owner);
  bool Add(Tool tool);

  bool quiet_ = false;
  ToolTipDeferral* deferredBy_ = nullptr;
  HWND owner_ = nullptr;
  std::vector<Tool> tools_;  // noted while deferred
};

// Every tooltip window is a top-level window, and under Wine each one costs an X window
// of its own: a player window's thirty-odd tooltips took most of the time before it could
// be shown. A window builds its controls inside Collect, shows itself, and then makes
// their tooltips with Release; they can only matter once it is on the screen.
// User-interface thread only.
class ToolTipDeferral {
 public:
  ToolTipDeferral() = default;
  ToolTipDeferral(const ToolTipDeferral&) = delete;
  ToolTipDeferral& operator=(const ToolTipDeferral&) = delete;
  // Tooltips still noted are dropped: their window was never shown.
  ~ToolTipDeferral();

  // Runs build; the tooltips it creates are only noted, with their tools. Inside
  // another Collect, build's tooltips go to that one.
  template <typename Build>
  void Collect(Build&& build) {
    struct Closer {
      ToolTipDeferral* outer;
      ~Closer() {
        if (outer) outer->Close();
      }
    } closer{Open() ? this : nullptr};
    build();
  }
  // Makes every tooltip noted so far, with its tools, in the order noted.
  void Release();
  std::size_t pending() const { return pending_.size(); }

 private:
  friend class SkinToolTip;
  bool Open();
  void Close();
  std::vector<SkinToolTip*> pending_;
};

}  // namespace deck::skin
