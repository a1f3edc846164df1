#pragma once
// The skinned slider: a bar bitmap with a thumb bitmap moving along it. Clicking and
// dragging move the thumb and post the drag phases to the parent.

#include <windows.h>

#include <string>

#include "skin/BarGeometry.h"
#include "skin/win32/SkinResources.h"
#include "skin/win32/SkinToolTip.h"
#include "ui/win32/Window.h"

namespace deck::skin {

enum BarPhase : WPARAM {
  kDragBegins = 0,
  kDragging = 1,
  kDropped = 2,
  kCancelledByUser = 3,    // right button during the drag, or the capture taken away
  kCancelledByParent = 4,  // CancelDrag
};

class PositionBar : public ui::Window {
 public:
  enum Orientation { kKeep = 0, kHorizontal = 1, kVertical = 2 };

  PositionBar() = default;
  ~PositionBar() override;

  struct Params {
    int orient = kKeep;
    int x = 0, y = 0;
    std::string barImageName, thumbImageName;
    HWND parent = nullptr;
    int id = 0;
    const std::wstring* toolTipText = nullptr;  // none: no tooltip
    UINT notify = 0;                            // 0 keeps the message it has
  };
  virtual bool Create(const Params& p);

  void SetRange(int minimum, int maximum, bool redraw);
  void SetPos(int value, bool redraw);  // ignored during a drag
  int GetPos() const { return geometry.ValueFromPixel(thumbPos); }
  void SetCursorId(int id) { cursorId = id; }
  void CancelDrag() { EndDrag(kCancelledByParent); }

  bool isDragging() const { return dragging != 0; }
  int thumbPixel() const { return thumbPos; }
  const BarGeometry& barGeometry() const { return geometry; }
  const SkinToolTip& tip() const { return toolTip; }
  SkinToolTip& tip() { return toolTip; }

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void EndDrag(WPARAM phase);
  void ThumbFromPointer(LPARAM lp);
  void Redraw();
  void Paint(HDC dc, const RECT& area);
  void Post(WPARAM phase);

  GdiHandle<HPALETTE> palette;
  // Loaded once: the clean bar, the picture the thumb is put on, and the thumb.
  GdiHandle<HBITMAP> cleanBar, composed, thumb;
  int cursorId = 0;
  UINT notifyMessage = 0;
  SkinToolTip toolTip;
  int thumbPos = 0;
  BarGeometry geometry;  // halfThumb, span, range, direction, maximum, minimum
  int orientation = kHorizontal;
  int dragging = 0;
  std::string thumbImage;
  std::string barImage;
};

}  // namespace deck::skin
