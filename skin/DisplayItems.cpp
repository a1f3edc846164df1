#include "skin/DisplayItems.h"

namespace deck::skin {

DisplayItem* DisplayItems::at(int index) {
  if (index < 0 || index >= count()) return nullptr;
  return &items_[static_cast<size_t>(index)];
}

const DisplayItem* DisplayItems::item(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  return &items_[static_cast<size_t>(index)];
}

bool DisplayItems::Measure(DisplayItem& item, bool* tooWide) {
  std::optional<Size> s = item.kind == ItemKind::Text ? canvas_.MeasureText(item.text, item.font)
                                                      : canvas_.MeasureImage(item.text);
  if (!s) return false;
  item.rect = {item.originX, item.originY, item.originX + s->width, item.originY + s->height};
  if (tooWide) *tooWide = !(s->width < clientWidth_ && s->height < clientHeight_);
  return true;
}

int DisplayItems::AddItem(DisplayItem item) {
  item.visible = true;
  if (!Measure(item, nullptr)) return -1;
  item.drawnRect = item.rect;
  items_.push_back(std::move(item));
  return count() - 1;
}

bool DisplayItems::SetItemText(int index, const std::string& text, bool* tooWide, std::optional<uint32_t> color) {
  DisplayItem* it = at(index);
  if (!it || it->kind != ItemKind::Text) return false;
  if (color) it->color = *color;
  it->text = text;
  return Measure(*it, tooWide);
}

bool DisplayItems::SetItemImage(int index, const std::string& name) {
  DisplayItem* it = at(index);
  if (!it || it->kind != ItemKind::Image) return false;
  it->text = name;
  return Measure(*it, nullptr);
}

bool DisplayItems::ShowItem(int index, bool visible) {
  DisplayItem* it = at(index);
  if (!it) return false;
  bool was = it->visible;
  if (was != visible) {
    it->visible = visible;
    MoveItem(index, 0, 0);
  }
  return was;
}

bool DisplayItems::HomeItem(int index) {
  DisplayItem* it = at(index);
  if (!it) return false;
  it->rect = it->rect.offset(it->originX - it->rect.left, it->originY - it->rect.top);
  return true;
}

void DisplayItems::DrawTextItem(DisplayItem& it) {
  canvas_.DrawText(it.text, it.font, it.color, it.rect.left, it.rect.top);
  it.drawnRect = it.rect;
  if (!it.wrap) return;
  // The marquee: a second copy follows half a panel behind, and once the first copy has
  // left the panel the second one becomes the item, so the line never jumps.
  int half = clientWidth_ / 2;
  Rect vis = Intersect(it.rect, {0, 0, clientWidth_, clientHeight_});
  bool atLeftEdge = vis.empty() || vis.left == 0;
  if (atLeftEdge && vis.width() < half) {
    canvas_.DrawText(it.text, it.font, it.color, it.rect.right + half, it.rect.top);
    it.drawnRect.right = it.drawnRect.left + 2 * it.rect.width() + half;
  }
  if (vis.empty()) it.rect = it.rect.offset(it.rect.right + half - it.rect.left, 0);
}

void DisplayItems::MoveItem(int index, int dx, int dy) {
  DisplayItem* it = at(index);
  if (!it) return;
  Rect old = it->drawnRect;
  canvas_.Erase(old);
  it->rect = it->rect.offset(dx, dy);
  if (it->kind == ItemKind::Text) {
    if (it->visible) DrawTextItem(*it);
  } else {
    if (!canvas_.DrawImage(it->text, it->rect, it->visible)) return;
    it->drawnRect = it->rect;
  }
  // Only what lies on the panel: a scrolling line's picture reaches far past its edges,
  // and each repaint of nothing would still cost the system a round trip.
  const Rect panel{0, 0, clientWidth_, clientHeight_};
  auto repaint = [&](const Rect& r) {
    const Rect shown = Intersect(r, panel);
    if (!shown.empty()) canvas_.Repaint(shown);
  };
  if (!it->visible) {
    repaint(old);
    return;
  }
  repaint(it->drawnRect);
  repaint(Uncovered(old, it->drawnRect));
}

}  // namespace deck::skin
