#pragma once
// The items of a display panel and how they move, scroll and get repainted. The drawing
// itself is the canvas's: the panel keeps a clean copy of its background and a composed
// picture, and the canvas erases from one into the other, draws, and repaints rectangles.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "skin/Geometry.h"

namespace deck::skin {

struct Size {
  int width = 0, height = 0;
};

class PanelCanvas {
 public:
  virtual ~PanelCanvas() = default;
  // font: an opaque handle of the canvas, 0 = the current font.
  virtual std::optional<Size> MeasureText(const std::string& text, uintptr_t font) = 0;
  virtual std::optional<Size> MeasureImage(const std::string& name) = 0;
  // Copies the clean background over r in the composed picture.
  virtual void Erase(const Rect& r) = 0;
  virtual void DrawText(const std::string& text, uintptr_t font, uint32_t color, int x, int y) = 0;
  // Loads the image; copies it to r only when draw is set. False when it cannot be loaded.
  virtual bool DrawImage(const std::string& name, const Rect& r, bool draw) = 0;
  // Brings r of the screen up to date from the composed picture, at once.
  virtual void Repaint(const Rect& r) = 0;
};

enum class ItemKind { Text = 0, Image = 1 };

struct DisplayItem {
  ItemKind kind = ItemKind::Text;
  std::string text;  // the text in UTF-8, or the image's bitmap name
  bool wrap = false;  // scrolls as an endless marquee
  uint32_t color = 0;  // 0x00bbggrr
  uintptr_t font = 0;
  int originX = 0, originY = 0;
  bool visible = true;
  Rect rect{};       // where the item is now
  Rect drawnRect{};  // what it covered when last drawn
};

class DisplayItems {
 public:
  DisplayItems(PanelCanvas& canvas, int clientWidth, int clientHeight)
      : canvas_(canvas), clientWidth_(clientWidth), clientHeight_(clientHeight) {}

  // Measures the item and appends it, visible and not yet drawn; −1 when measuring failed.
  int AddItem(DisplayItem item);
  // Text items only. Brings the item back to its origin; tooWide tells whether it is as
  // wide or as high as the panel. Nothing is drawn.
  bool SetItemText(int index, const std::string& text, bool* tooWide = nullptr,
                   std::optional<uint32_t> color = std::nullopt);
  bool SetItemImage(int index, const std::string& name);
  // Returns the previous flag; a change redraws the item in place.
  bool ShowItem(int index, bool visible);
  bool HomeItem(int index);
  // Moves the item and brings the screen up to date; (0, 0) redraws it.
  void MoveItem(int index, int dx, int dy);

  const DisplayItem* item(int index) const;
  int count() const { return static_cast<int>(items_.size()); }
  int clientWidth() const { return clientWidth_; }
  int clientHeight() const { return clientHeight_; }

 private:
  bool Measure(DisplayItem& item, bool* tooWide);
  void DrawTextItem(DisplayItem& item);
  DisplayItem* at(int index);

  PanelCanvas& canvas_;
  int clientWidth_;
  int clientHeight_;
  std::vector<DisplayItem> items_;
};

}  // namespace deck::skin
