#pragma once
// The display area: a background bitmap with text and image items composed onto it in
// memory. Each change erases and redraws only its item and repaints only the rectangles
// involved, so the display never flickers.

#include <windows.h>

#include <optional>
#include <string>

#include "skin/DisplayItems.h"
#include "skin/win32/SkinResources.h"
#include "ui/win32/Window.h"

namespace deck::skin {

class DisplayPanel : public ui::Window, private PanelCanvas {
 public:
  DisplayPanel() = default;
  ~DisplayPanel() override;

  // Takes ownership of the background. The panel is created hidden and disabled, so the
  // mouse acts on the window beneath it.
  bool Create(int x, int y, HBITMAP background, HWND parent, int id);

  // item.font is an HFONT the caller keeps alive; 0 = the context's current font.
  int AddItem(DisplayItem item) { return items_ ? items_->AddItem(std::move(item)) : -1; }
  bool SetItemText(int index, const std::string& text, bool* tooWide = nullptr,
                   std::optional<COLORREF> color = std::nullopt) {
    return items().SetItemText(index, text, tooWide, color);
  }
  bool SetItemImage(int index, const std::string& name) { return items().SetItemImage(index, name); }
  bool ShowItem(int index, bool visible) { return items().ShowItem(index, visible); }
  bool HomeItem(int index) { return items().HomeItem(index); }
  void MoveItem(int index, int dx, int dy) { items().MoveItem(index, dx, dy); }
  const DisplayItem* item(int index) const { return items_ ? items_->item(index) : nullptr; }

  HDC composed() const { return composeDc; }  // what the panel shows

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  DisplayItems& items();
  void FreeDcs();

  std::optional<Size> MeasureText(const std::string& text, uintptr_t font) override;
  std::optional<Size> MeasureImage(const std::string& name) override;
  void Erase(const Rect& r) override;
  void DrawText(const std::string& text, uintptr_t font, uint32_t color, int x, int y) override;
  bool DrawImage(const std::string& name, const Rect& r, bool draw) override;
  void Repaint(const Rect& r) override;

  HBITMAP cleanBitmap = nullptr;
  HDC cleanDc = nullptr;
  HDC composeDc = nullptr;
  std::optional<DisplayItems> items_;

  HBITMAP background_ = nullptr;
  HGDIOBJ cleanOld_ = nullptr;
  HGDIOBJ composeOld_ = nullptr;
  DisplayItems empty_{static_cast<PanelCanvas&>(*this), 0, 0};
};

}  // namespace deck::skin
