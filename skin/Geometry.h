#pragma once
// Rectangles of the skinned controls, in pixels; right and bottom are exclusive.

namespace deck::skin {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;

  constexpr Rect() = default;
  constexpr Rect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  Rect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  bool operator==(const Rect&) const = default;
};

// Empty when the two do not overlap.
Rect Intersect(const Rect& a, const Rect& b);

// The part of a that b leaves uncovered when that part is a rectangle; a itself when it
// is not (b cuts a hole or a corner), empty when b covers a.
Rect Uncovered(const Rect& a, const Rect& b);

}  // namespace deck::skin
