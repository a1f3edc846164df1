/*
 * Draws the icons at 16, 32 and 48 pixels and the two hand cursors at 32 x 32, each on a
 * transparent Image. Most icon shapes go through Canvas, which turns a test in design units into
 * pixels with soft edges. Later shapes cover earlier ones, so the order of the calls is part of
 * the design. Where smooth edges would blur at 16 pixels, text masks are used instead, and the
 * cursors come from masks as well.
 */
#include "tools/artgen/Icons.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace artgen {
namespace {

constexpr int kSizes[] = {16, 32, 48};

// Distance from a point to a stretch of line. Clamping t to 0..1 measures past the ends from the
// end points, which gives strokes round ends. The two ends must differ, since their squared
// distance is the divisor.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  double vx = bx - ax, vy = by - ay;
  double t = std::clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
  return std::hypot(px - ax - t * vx, py - ay - t * vy);
}

// Shapes are laid out in units of 1/16 of the icon, so every size shares one design.
struct Canvas {
  Image img;
  double k;
  explicit Canvas(int size) : img(size, size, {}, 0), k(size / 16.0) {}
  // FillShape passes pixel positions; dividing by k turns them into design units. At 48 pixels k
  // is 3, so pixel position 24 becomes 8, the middle.
  void Shape(Rgb c, const std::function<bool(double, double)>& inside) {
    FillShape(img, {0, 0, img.Width(), img.Height()}, c,
              [&](double x, double y) { return inside(x / k, y / k); });
  }
  void Ring(double cx, double cy, double r0, double r1, Rgb c) {
    Shape(c, [=](double x, double y) {
      double d = std::hypot(x - cx, y - cy);
      return d <= r1 && d >= r0;
    });
  }
  // The right and bottom edges are left out, so boxes that share an edge do not overlap.
  void Box(double x0, double y0, double x1, double y1, Rgb c) {
    Shape(c, [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; });
  }
};

Rgb Iridescent(double angle) {
  // Sheen of a disc's surface, going round twice.
  const Rgb stops[] = {{170, 236, 255}, {196, 170, 255}, {255, 214, 160}, {170, 255, 214}, {170, 236, 255}};
  // Adding 4 pi makes the negative angles from atan2 positive before fmod. The remainder by pi
  // gives two rounds per turn, spread over the four gaps between stops: -pi/2 becomes pi/2, so t =
  // 2 and the third stop. The last stop equals the first, which hides the seam.
  double t = std::fmod(angle + 4 * std::numbers::pi, std::numbers::pi) / std::numbers::pi * 4;
  // The clamp keeps i + 1 inside the table if rounding brings t up to 4.
  int i = std::clamp(int(t), 0, 3);
  return Mix(stops[i], stops[i + 1], t - i);
}

Image DrawApp(int size) {
  Canvas c(size);
  const double cx = 7.5, cy = 7.5;
  // A dark disc for a base. The sheen then covers radii 2.7 to 6.6, which leaves a dark rim from
  // 6.6 to 7.5.
  c.Ring(cx, cy, 1.2, 7.5, {52, 58, 70});
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      double ux = (x + 0.5) / c.k, uy = (y + 0.5) / c.k;
      Rgb sheen = Mix({236, 240, 246}, Iridescent(std::atan2(uy - cy, ux - cx)), 0.6);
      // Coverage is called directly because the colour changes from pixel to pixel, while Shape
      // takes a single one.
      c.img.Blend(x, y, sheen, Coverage(x, y, [&](double px, double py) {
                    double d = std::hypot(px / c.k - cx, py / c.k - cy);
                    return d <= 6.6 && d >= 2.7;
                  }));
    }
  c.Ring(cx, cy, 1.2, 2.7, {150, 158, 172});
  // Clears whole pixels whose centre lies in the hole, so no half-covered edge from the rings
  // remains there. At 16 pixels these are the pixel at (7, 7) and its four direct neighbours. This
  // must come after the rings, which also touch those pixels.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (std::hypot((x + 0.5) / c.k - cx, (y + 0.5) / c.k - cy) < 1.2) c.img.Clear(x, y);
  // Play badge at the bottom right.
  c.Shape({8, 9, 12}, [](double x, double y) { return std::hypot(x - 12, y - 12) <= 4.0; });
  // A triangle pointing right: its left side at x = 10.6 reaches 4 * 0.62 = 2.48 units above and
  // below the middle, and it narrows to a tip at x = 14.6.
  c.Shape({0, 238, 255}, [](double x, double y) {
    return x >= 10.6 && x <= 14.6 && std::abs(y - 12) <= (14.6 - x) * 0.62;
  });
  return c.img;
}

// At 16 pixels the notes are placed pixel by pixel; smooth curves that small go soft.
const std::vector<std::string> kNotes16 = {
    "................", ".....#########..", ".....#########..", ".....#.......#..",
    ".....#.......#..", ".....#.......#..", ".....#.......#..", ".....#.......#..",
    ".....#.......#..", ".....#....####..", "..####...#o###..", ".#o###...#####..",
    ".#####....###...", "..###...........",
};

Image DrawAudioTrack(int size) {
  Canvas c(size);
  const Rgb ink{40, 70, 170}, hi{130, 160, 255};
  if (size == 16) {
    DrawMask(c.img, kNotes16, 0, 1, [&](char ch, Rgb& out) {
      if (ch == '.') return false;
      out = ch == 'o' ? hi : ink;
      return true;
    });
    return c.img;
  }
  // Returns the test for a note head: an ellipse with half-axes 2.5 and 1.8, turned by about 20
  // degrees. The centre is captured by copy, because the test is used after this call has
  // returned.
  auto head = [](double cx, double cy) {
    return [=](double x, double y) {
      double a = -0.35, dx = x - cx, dy = y - cy;
      double u = dx * std::cos(a) - dy * std::sin(a), v = dx * std::sin(a) + dy * std::cos(a);
      return (u * u) / (2.5 * 2.5) + (v * v) / (1.8 * 1.8) <= 1;
    };
  };
  c.Shape(ink, head(4.0, 12.6));
  c.Shape(ink, head(11.5, 11.0));
  c.Box(5.6, 3.5, 7.0, 12.4, ink);
  c.Box(13.0, 2.0, 14.4, 10.8, ink);
  // The beam's top edge rises from y = 3.5 at x = 5.6 to y = 2.0 at x = 14.4, the same heights at
  // which the two stems begin. Move the stems and the beam together.
  c.Shape(ink, [](double x, double y) {
    double top = 3.5 - (x - 5.6) * (1.5 / 8.8);
    return x >= 5.6 && x <= 14.4 && y >= top && y <= top + 2.4;
  });
  c.Shape(hi, [](double x, double y) { return std::hypot(x - 3.3, y - 12.0) <= 0.8; });
  c.Shape(hi, [](double x, double y) { return std::hypot(x - 10.8, y - 10.4) <= 0.8; });
  return c.img;
}

Image DrawDataTrack(int size) {
  Canvas c(size);
  const Rgb edge{70, 78, 92}, paper{250, 252, 255}, fold{200, 208, 220}, line{60, 120, 200};
  // The last condition reduces to x - y <= 9 and cuts off the top right corner, from (10, 1) to
  // (13, 4). The paper uses its own cut further in, so a border stays visible along the slope.
  auto page = [](double x, double y) { return x >= 3 && x < 13 && y >= 1 && y < 15 && (x - 10) + (1 + 3 - y) <= 3; };
  c.Shape(edge, page);
  c.Shape(paper, [](double x, double y) {
    return x >= 4 && x < 12 && y >= 2 && y < 14 && (x - 9.3) + (2 + 3 - y) <= 3;
  });
  c.Shape(fold, [](double x, double y) { return x >= 10 && x < 12.4 && y >= 1.6 && y < 4.4 && x - 10 <= y - 1.6; });
  c.Shape(edge, [](double x, double y) { return std::abs((x - 10) - (y - 1)) <= 0.55 && x >= 10 && x <= 13; });
  for (double y : {5.0, 7.0, 9.0, 11.0}) c.Box(5, y, y == 11.0 ? 9 : 11, y + 1, line);
  return c.img;
}

const std::vector<std::string> kTick = {
    "......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#....",
};

Image DrawCheck(int size, bool ticked) {
  Image img(size, size, {}, 0);
  // Whole-number scale, 1, 2 or 3 for the sizes in use. It is also the thickness of the frame left
  // by the inset below.
  int f = size / 16;
  Rect box{2 * f, 2 * f, 13 * f, 13 * f};
  img.Fill(box, {78, 86, 100});
  img.VGradient(box.Inset(f), {236, 240, 246}, {255, 255, 255});
  if (!ticked) return img;
  const Rgb ink{20, 120, 40};
  if (f == 1) {
    // At 16 pixels the tick is drawn pixel by pixel; a smooth stroke would blur.
    DrawMask(img, kTick, box.x + 3, box.y + 3, ink);
    return img;
  }
  const double k = size / 16.0, half = 0.95;
  FillShape(img, box, ink, [=](double x, double y) {
    // FillShape works in pixels, so the point is first scaled to design units, in which the two
    // strokes and `half` are given.
    x /= k, y /= k;
    return SegmentDistance(x, y, 5.0, 8.6, 7.3, 11.0) <= half || SegmentDistance(x, y, 7.3, 11.0, 12.0, 5.0) <= half;
  });
  return img;
}

std::vector<Image> AllSizes(Image (*draw)(int)) {
  std::vector<Image> out;
  for (int s : kSizes) out.push_back(draw(s));
  return out;
}

// Cursor masks: 'X' black, 'o' white, anything else transparent.
Image CursorFrom(const std::vector<std::string>& rows) {
  Image img(32, 32, {}, 0);
  DrawMask(img, rows, 0, 0, [](char ch, Rgb& c) {
    if (ch == 'X') c = {0, 0, 0};
    else if (ch == 'o') c = {255, 255, 255};
    else return false;
    return true;
  });
  return img;
}

}  // namespace

std::vector<Image> AppIcon() { return AllSizes(DrawApp); }
std::vector<Image> AudioTrackIcon() { return AllSizes(DrawAudioTrack); }
std::vector<Image> DataTrackIcon() { return AllSizes(DrawDataTrack); }
// Lists the sizes itself because AllSizes takes a function of the size alone. Keep it in step with
// kSizes.
std::vector<Image> CheckIcon(bool ticked) {
  return {DrawCheck(16, ticked), DrawCheck(32, ticked), DrawCheck(48, ticked)};
}

// The finger tip's outline covers columns 7 and 8 of the top row, where the hot spot (8, 0) lies.
// Shifting the rows would move the tip away from it.
Image PointingHand() {
  return CursorFrom({
      ".......XX",
      "......XooX",
      "......XooX",
      "......XooX",
      "......XooXXX",
      "......XooXooXXX",
      "......XooXooXooXX",
      "......XooXooXooXoX",
      ".XX...XooXooXooXoX",
      "XooX..XooooooooooX",
      "XoooX.XooooooooooX",
      ".XoooXXooooooooooX",
      ".XoooooooooooooooX",
      "..XooooooooooooooX",
      "..XooooooooooooooX",
      "...XoooooooooooooX",
      "....XoooooooooooX",
      "....XoooooooooooX",
      "....XXXXXXXXXXXXX",
  });
}

// Also has outline pixels at columns 7 and 8 of the top row, so it fits the same hot spot as the
// pointing hand.
Image GrabbingHand() {
  return CursorFrom({
      ".......XX.XX",
      "....XXXooXooXXX",
      "...XooXooXooXooX",
      "...XooXooXooXooX",
      "...XooXooXooXooX",
      ".XXXooooooooooooX",
      "XooXooooooooooooX",
      "XooXooooooooooooX",
      "XoooooooooooooooX",
      ".XoooooooooooooooX",
      "..XooooooooooooooX",
      "...XoooooooooooooX",
      "...XooooooooooooX",
      "...XooooooooooooX",
      "...XXXXXXXXXXXXXX",
  });
}

}  // namespace artgen
