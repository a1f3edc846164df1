#pragma once
// The tooltip of a skinned control: a platform tooltip that knows whole controls and
// rectangles of a window as tools.

#include <windows.h>

#include <string>

namespace deck::skin {

class SkinToolTip {
 public:
  SkinToolTip() = default;
  SkinToolTip(const SkinToolTip&) = delete;
  SkinToolTip& operator=(const SkinToolTip&) = delete;
  ~SkinToolTip();

  bool Create(HWND owner);
  // The whole control; the tool's owner is the control's parent.
  bool AddWindowTool(HWND control, const std::wstring& text);
  // A rectangle in the window's client coordinates, under the given tool id.
  bool AddRectTool(HWND window, const std::wstring& text, const RECT& rect, UINT_PTR toolId);

  HWND hwnd() const { return hwnd_; }
  explicit operator bool() const { return hwnd_ != nullptr; }

 private:
  HWND hwnd_ = nullptr;
};

}  // namespace deck::skin
