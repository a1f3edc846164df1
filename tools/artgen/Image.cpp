/*
 * Holds the drawing operations on an Image and the three bitmap fonts. Pixels lie row by row in
 * two parallel arrays, colour in px_ and alpha in a_, both indexed by y * width + x. Lines,
 * frames, gradients and text masks go through Set, while soft-edged shapes and copied pictures go
 * through Blend, which mixes with what is already there. Coverage supplies the blend strength for
 * shapes. Text is drawn by fetching each letter as a small mask from its font's table and passing
 * it to DrawMask.
 */
#include "tools/artgen/Image.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace artgen {

// Lays colour c with strength t over the pixel. Points outside the picture and strengths of zero
// or less change nothing, so callers may draw across the edges.
void Image::Blend(int x, int y, Rgb c, double t) {
  if (!Inside(x, y) || t <= 0) return;
  t = std::min(t, 1.0);
  size_t i = size_t(y) * w_ + x;
  double a0 = a_[i] / 255.0;
  // The new layer covers t, and the old one shows through the rest. Half strength over nothing
  // gives 0.5, and again over that about 0.75. Since t is above zero here, so is a, and the
  // division below is valid.
  double a = t + a0 * (1 - t);
  // A fully transparent pixel has no visible colour, so c is taken whole; mixing would let the
  // hidden colour tint soft edges.
  if (a0 == 0) {
    px_[i] = c;
  } else {
    // Colour weighted by what each layer contributes to the result.
    px_[i] = Mix(px_[i], c, t / a);
  }
  a_[i] = uint8_t(std::lround(a * 255));
}

void Image::Fill(Rect r, Rgb c) {
  for (int y = r.y; y < r.Bottom(); ++y)
    for (int x = r.x; x < r.Right(); ++x) Set(x, y, c);
}

// Both end points are drawn, unlike a Rect, whose Right() and Bottom() lie one past the last
// pixel. Callers with a Rect therefore subtract 1. If x1 is less than x0, nothing is drawn.
void Image::HLine(int x0, int x1, int y, Rgb c) {
  for (int x = x0; x <= x1; ++x) Set(x, y, c);
}

void Image::VLine(int x, int y0, int y1, Rgb c) {
  for (int y = y0; y <= y1; ++y) Set(x, y, c);
}

void Image::Frame(Rect r, Rgb c) {
  HLine(r.x, r.Right() - 1, r.y, c);
  HLine(r.x, r.Right() - 1, r.Bottom() - 1, c);
  VLine(r.x, r.y, r.Bottom() - 1, c);
  VLine(r.Right() - 1, r.y, r.Bottom() - 1, c);
}

void Image::VGradient(Rect r, Rgb top, Rgb bottom) {
  for (int y = r.y; y < r.Bottom(); ++y) {
    // The first row gets `top` and the last exactly `bottom`: with five rows t is 0, 0.25, 0.5,
    // 0.75 and 1. A single row takes `top`, which avoids dividing zero by zero.
    double t = r.h > 1 ? double(y - r.y) / (r.h - 1) : 0;
    HLine(r.x, r.Right() - 1, y, Mix(top, bottom, t));
  }
}

// Draws `depth` nested one-pixel rings, each one pixel further in. The dark lines start one pixel
// late, so the top right and bottom left corners stay light and the bottom right one is dark.
void Image::Bevel(Rect r, Rgb light, Rgb dark, int depth) {
  for (int d = 0; d < depth; ++d) {
    Rect q = r.Inset(d);
    HLine(q.x, q.Right() - 1, q.y, light);
    VLine(q.x, q.y, q.Bottom() - 1, light);
    HLine(q.x + 1, q.Right() - 1, q.Bottom() - 1, dark);
    VLine(q.Right() - 1, q.y + 1, q.Bottom() - 1, dark);
  }
}

// Uses the source's own alpha as the blend strength, so soft edges mix with the picture below.
// Parts that fall outside the target are dropped by Blend.
void Image::Blit(const Image& src, int x, int y) {
  for (int j = 0; j < src.h_; ++j)
    for (int i = 0; i < src.w_; ++i)
      if (src.AlphaAt(i, j)) Blend(x + i, y + j, src.At(i, j), src.AlphaAt(i, j) / 255.0);
}

// Copies colour and alpha unchanged instead of blending. Where r reaches past the source, the
// result keeps the values a new Image starts with.
Image Image::Crop(Rect r) const {
  Image out(r.w, r.h);
  for (int j = 0; j < r.h; ++j)
    for (int i = 0; i < r.w; ++i)
      if (Inside(r.x + i, r.y + j)) {
        out.px_[size_t(j) * r.w + i] = At(r.x + i, r.y + j);
        out.a_[size_t(j) * r.w + i] = AlphaAt(r.x + i, r.y + j);
      }
  return out;
}

// Enlarges by a whole number without smoothing: each pixel becomes an f x f block, as with f = 2,
// where columns 4 and 5 both read source column 2.
Image Image::Scaled(int f) const {
  Image out(w_ * f, h_ * f);
  for (int y = 0; y < out.h_; ++y)
    for (int x = 0; x < out.w_; ++x) {
      out.px_[size_t(y) * out.w_ + x] = At(x / f, y / f);
      out.a_[size_t(y) * out.w_ + x] = AlphaAt(x / f, y / f);
    }
  return out;
}

// The longest row counts, so rows may be cut short on the right. No rows give 0.
int MaskWidth(const std::vector<std::string>& rows) {
  size_t w = 0;
  for (auto& r : rows) w = std::max(w, r.size());
  return int(w);
}

// `ink` decides for each character whether to draw and with which colour. It must fill in the
// colour before returning true; on false the pixel is left as it was.
void DrawMask(Image& img, const std::vector<std::string>& rows, int x, int y, const Ink& ink) {
  for (size_t j = 0; j < rows.size(); ++j)
    for (size_t i = 0; i < rows[j].size(); ++i) {
      Rgb c;
      if (ink(rows[j][i], c)) img.Set(x + int(i), y + int(j), c);
    }
}

// One colour for every character except '.' and the space, which leave the picture untouched.
void DrawMask(Image& img, const std::vector<std::string>& rows, int x, int y, Rgb c) {
  DrawMask(img, rows, x, y, [c](char ch, Rgb& out) {
    if (ch == '.' || ch == ' ') return false;
    out = c;
    return true;
  });
}

// Tests a 4 x 4 grid of points, at 1/8, 3/8, 5/8 and 7/8 of the pixel each way, and returns the
// share that lies inside. A shape covering the left half gives 8 / 16 = 0.5. Details thinner than
// a quarter pixel can fall between the points.
double Coverage(int x, int y, const std::function<bool(double, double)>& inside) {
  int n = 0;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      if (inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4)) ++n;
  return n / 16.0;
}

// Tests only the pixels in b, so any part of the shape outside it is cut off. `inside` runs 16
// times per pixel, so a tight b saves work.
void FillShape(Image& img, Rect b, Rgb c, const std::function<bool(double, double)>& inside) {
  for (int y = b.y; y < b.Bottom(); ++y)
    for (int x = b.x; x < b.Right(); ++x) img.Blend(x, y, c, Coverage(x, y, inside));
}

namespace {

using Glyph = std::vector<std::string>;

// Five rows per letter, with widths that differ: ':' is 1 wide, 'N' 4 and 'M' 5, while all digits
// are 3. The table is built on the first call and then kept.
Glyph SmallGlyph(char ch) {
  static const std::map<char, Glyph> g = {
      {'A', {".#.", "#.#", "###", "#.#", "#.#"}},
      {'B', {"##.", "#.#", "##.", "#.#", "##."}},
      {'C', {".##", "#..", "#..", "#..", ".##"}},
      {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
      {'E', {"###", "#..", "##.", "#..", "###"}},
      {'F', {"###", "#..", "##.", "#..", "#.."}},
      {'G', {".##", "#..", "#.#", "#.#", ".##"}},
      {'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
      {'I', {"###", ".#.", ".#.", ".#.", "###"}},
      {'J', {"..#", "..#", "..#", "#.#", ".#."}},
      {'K', {"#.#", "#.#", "##.", "#.#", "#.#"}},
      {'L', {"#..", "#..", "#..", "#..", "###"}},
      {'M', {"#...#", "##.##", "#.#.#", "#...#", "#...#"}},
      {'N', {"#..#", "##.#", "#.##", "#..#", "#..#"}},
      {'O', {".##.", "#..#", "#..#", "#..#", ".##."}},
      {'P', {"##.", "#.#", "##.", "#..", "#.."}},
      {'Q', {".##.", "#..#", "#..#", "#.#.", ".#.#"}},
      {'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
      {'S', {".##", "#..", ".#.", "..#", "##."}},
      {'T', {"###", ".#.", ".#.", ".#.", ".#."}},
      {'U', {"#.#", "#.#", "#.#", "#.#", "###"}},
      {'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
      {'W', {"#...#", "#...#", "#.#.#", "##.##", "#...#"}},
      {'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}},
      {'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}},
      {'Z', {"###", "..#", ".#.", "#..", "###"}},
      {'0', {"###", "#.#", "#.#", "#.#", "###"}},
      {'1', {".#.", "##.", ".#.", ".#.", "###"}},
      {'2', {"##.", "..#", ".#.", "#..", "###"}},
      {'3', {"##.", "..#", ".#.", "..#", "##."}},
      {'4', {"#.#", "#.#", "###", "..#", "..#"}},
      {'5', {"###", "#..", "##.", "..#", "##."}},
      {'6', {".##", "#..", "###", "#.#", "###"}},
      {'7', {"###", "..#", ".#.", ".#.", ".#."}},
      {'8', {"###", "#.#", "###", "#.#", "###"}},
      {'9', {"###", "#.#", "###", "..#", "##."}},
      {'-', {"...", "...", "###", "...", "..."}},
      {':', {".", "#", ".", "#", "."}},
      {' ', {"..", "..", "..", "..", ".."}},
  };
  auto it = g.find(ch);
  // A character without an entry, such as a lower-case letter, is drawn as a space. The ' ' entry
  // must therefore stay, or `at` would throw.
  return it == g.end() ? g.at(' ') : it->second;
}

// Seven rows per letter. All digits are 5 wide, so a number keeps its width as its digits change.
// J, Q, W, X, Z and '-' have no entry and come out blank.
Glyph LcdGlyph(char ch) {
  static const std::map<char, Glyph> g = {
      {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
      {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
      {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
      {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
      {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
      {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
      {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
      {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
      {'I', {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}},
      {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
      {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
      {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
      {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
      {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
      {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
      {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
      {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
      {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
      {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
      {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
      {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
      {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
      {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
      {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
      {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
      {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
      {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
      {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
      {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
      {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
      {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
      {':', {".", ".", "#", ".", "#", ".", "."}},
      {' ', {"...", "...", "...", "...", "...", "...", "..."}},
  };
  auto it = g.find(ch);
  return it == g.end() ? g.at(' ') : it->second;
}

// Holds just the letters C, O, R, V, A, N and E and the space, nine rows each. A title with other
// letters needs new entries first.
Glyph TitleGlyph(char ch) {
  static const std::map<char, Glyph> g = {
      {'C', {".#####.", "##...##", "##.....", "##.....", "##.....", "##.....", "##.....", "##...##",
             ".#####."}},
      {'O', {".#####.", "##...##", "##...##", "##...##", "##...##", "##...##", "##...##", "##...##",
             ".#####."}},
      {'R', {"######.", "##...##", "##...##", "##...##", "######.", "##.##..", "##..##.", "##...##",
             "##...##"}},
      {'V', {"##...##", "##...##", "##...##", "##...##", ".##.##.", ".##.##.", "..###..", "..###..",
             "...#..."}},
      {'A', {"..###..", ".##.##.", "##...##", "##...##", "##...##", "#######", "##...##", "##...##",
             "##...##"}},
      {'N', {"##...##", "###..##", "###..##", "####.##", "##.####", "##..###", "##..###", "##...##",
             "##...##"}},
      {'E', {"#######", "##.....", "##.....", "##.....", "######.", "##.....", "##.....", "##.....",
             "#######"}},
      {' ', {"....", "....", "....", "....", "....", "....", "....", "....", "...."}},
  };
  auto it = g.find(ch);
  return it == g.end() ? g.at(' ') : it->second;
}

}  // namespace

// The first number matches the row count of the font's table and the second is the gap between
// letters in pixels. Change the first together with the glyphs.
const Font kSmallFont{5, 1, SmallGlyph};
const Font kLcdFont{7, 1, LcdGlyph};
const Font kTitleFont{9, 2, TitleGlyph};

// Adds a gap between letters but none after the last: "AB" in the small font is 3 + 1 + 3 = 7.
// This is the width of plain text; bold text is one pixel wider per letter.
int TextWidth(const Font& f, const std::string& s) {
  int w = 0;
  for (size_t i = 0; i < s.size(); ++i) w += MaskWidth(f.glyph(s[i])) + (i + 1 < s.size() ? f.spacing : 0);
  return w;
}

// Returns how far the text advanced, which for plain text equals TextWidth. "AB" in bold small
// letters gives 4 + 1 + 4 = 9.
int DrawText(Image& img, const Font& f, const std::string& s, int x, int y, Rgb c, bool bold) {
  int x0 = x;
  for (size_t i = 0; i < s.size(); ++i) {
    Glyph g = f.glyph(s[i]);
    DrawMask(img, g, x, y, c);
    // Bold is the same mask drawn again one pixel to the right, which is why each letter then
    // advances one pixel more.
    if (bold) DrawMask(img, g, x + 1, y, c);
    x += MaskWidth(g) + (bold ? 1 : 0) + (i + 1 < s.size() ? f.spacing : 0);
  }
  return x - x0;
}

}  // namespace artgen
