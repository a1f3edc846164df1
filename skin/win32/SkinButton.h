#pragma once
// A push button drawn from four bitmaps (normal, pressed, pointer over, disabled) that
// lights up under the pointer, shows a hand cursor, has its own tooltip and can report
// every change of the mouse state to a window by posted messages.

#include <windows.h>

#include <array>
#include <string>

#include "skin/win32/SkinResources.h"
#include "skin/win32/SkinToolTip.h"
#include "ui/win32/Window.h"

namespace deck::skin {

// Mouse states posted to the notify target in wParam.
enum ButtonMouse : WPARAM {
  kMouseEnded = 0,     // pointer outside with no button held; tracking ends
  kMousePressed = 1,   // left button down on the button
  kMouseReleased = 2,  // left button up, wherever the pointer is
  kMouseReturned = 3,  // back inside while held
  kMouseLeft = 4,      // left while held
};

class SkinButton : public ui::Window {
 public:
  enum Slot { kNormal, kPressed, kFocused, kDisabled };
  using Names = std::array<std::string, 4>;

  SkinButton() = default;
  ~SkinButton() override;

  struct Params {
    int x = 0, y = 0;
    Names images;  // stem + "1" .. "4" (ImagesOf)
    HWND parent = nullptr;
    int id = 0;
    int toolTipId = 0;  // 0 = no tooltip
    bool show = false;
  };
  bool Create(const Params& p);
  static Names ImagesOf(const std::string& stem);

  void SetNotifyTarget(HWND target, UINT message) {
    notifyTarget = target;
    notifyMessage = message;
  }
  void SetHoverCursor(int id) { cursorId = id; }
  // Empty names leave their slot empty, and so do names of no bitmap. True when every
  // named image is there.
  bool LoadImages(const std::string& normal, const std::string& pressed, const std::string& focused,
                  const std::string& disabled);

  // Which image each slot holds now (for drawing and for tests).
  const std::string& slotName(Slot s) const { return slotNames_[s]; }
  bool hasToolTip() const { return static_cast<bool>(toolTip); }
  const SkinToolTip& tip() const { return toolTip; }
  SkinToolTip& tip() { return toolTip; }
  bool isTracking() const { return tracking != 0; }

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
  bool OnReflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

 private:
  void SetHoverImage(int h);
  void SetTracking(int t);
  void Post(WPARAM code);
  void EndPress();
  bool PointInside(LPARAM clientPoint) const;
  void Draw(const DRAWITEMSTRUCT& dis);
  HBITMAP Image(Slot s);  // the slot's bitmap, made on first use
  void FreeImages();

  int inside = 1;
  GdiHandle<HPALETTE> palette;
  SkinToolTip toolTip;
  int hoverShown = 0;
  Names imageNames;
  int cursorId = 0;
  UINT notifyMessage = 0;
  HWND notifyTarget = nullptr;
  int tracking = 0;
  bool pressed_ = false;  // left button went down here and has not come up

  std::array<HBITMAP, 4> slots_{};
  Names slotNames_;
};

}  // namespace deck::skin
