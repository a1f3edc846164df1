#include "skin/Geometry.h"

#include <algorithm>

namespace deck::skin {

Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  return r.empty() ? Rect{} : r;
}

Rect Uncovered(const Rect& a, const Rect& b) {
  if (a.empty()) return {};
  Rect i = Intersect(a, b);
  if (i.empty()) return a;
  if (i == a) return {};
  bool fullWidth = i.left == a.left && i.right == a.right;
  bool fullHeight = i.top == a.top && i.bottom == a.bottom;
  if (fullWidth) {
    if (i.top == a.top) return {a.left, i.bottom, a.right, a.bottom};
    if (i.bottom == a.bottom) return {a.left, a.top, a.right, i.top};
  }
  if (fullHeight) {
    if (i.left == a.left) return {i.right, a.top, a.right, a.bottom};
    if (i.right == a.right) return {a.left, a.top, i.left, a.bottom};
  }
  return a;
}

}  // namespace deck::skin
