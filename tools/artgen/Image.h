#pragma once
// Pixel canvas and drawing primitives for the skin generator. Everything is drawn on the
// pixel grid; the only soft edges come from Coverage(), used for round shapes in icons.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace artgen {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(Rgb, Rgb) = default;
};

constexpr Rgb Mix(Rgb a, Rgb b, double t) {
  auto m = [t](uint8_t x, uint8_t y) { return uint8_t(x + (y - x) * t + 0.5); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  int Right() const { return x + w; }   // exclusive
  int Bottom() const { return y + h; }  // exclusive
  Rect Inset(int d) const { return {x + d, y + d, w - 2 * d, h - 2 * d}; }
  Rect Moved(int dx, int dy) const { return {x + dx, y + dy, w, h}; }
};

// RGB picture with an alpha channel (0 transparent .. 255 opaque); skin bitmaps stay opaque.
class Image {
 public:
  Image() = default;
  Image(int w, int h, Rgb fill = {}, uint8_t alpha = 255)
      : w_(w), h_(h), px_(size_t(w) * h, fill), a_(size_t(w) * h, alpha) {}

  int Width() const { return w_; }
  int Height() const { return h_; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
  Rgb At(int x, int y) const { return px_[size_t(y) * w_ + x]; }
  uint8_t AlphaAt(int x, int y) const { return a_[size_t(y) * w_ + x]; }

  void Set(int x, int y, Rgb c) {
    if (Inside(x, y)) { px_[size_t(y) * w_ + x] = c; a_[size_t(y) * w_ + x] = 255; }
  }
  // Paints c over the pixel with coverage t (0..1), keeping alpha as "over" compositing.
  void Blend(int x, int y, Rgb c, double t);
  void Clear(int x, int y) { if (Inside(x, y)) a_[size_t(y) * w_ + x] = 0; }

  void Fill(Rect r, Rgb c);
  void HLine(int x0, int x1, int y, Rgb c);  // inclusive ends
  void VLine(int x, int y0, int y1, Rgb c);
  void Frame(Rect r, Rgb c);
  // Vertical gradient from top to bottom colour over the rectangle's height.
  void VGradient(Rect r, Rgb top, Rgb bottom);
  // Bevel: top/left edge in `light`, bottom/right in `dark`, `depth` pixels wide.
  void Bevel(Rect r, Rgb light, Rgb dark, int depth = 1);
  void Blit(const Image& src, int x, int y);
  Image Crop(Rect r) const;
  Image Scaled(int factor) const;

 private:
  int w_ = 0, h_ = 0;
  std::vector<Rgb> px_;
  std::vector<uint8_t> a_;
};

// A mask drawn in text: one string per row; characters map to colours through `ink`,
// and characters without ink ('.', ' ') leave the pixel alone.
using Ink = std::function<bool(char, Rgb&)>;
void DrawMask(Image& img, const std::vector<std::string>& rows, int x, int y, const Ink& ink);
// Single-colour mask: every character other than '.' and ' ' is painted.
void DrawMask(Image& img, const std::vector<std::string>& rows, int x, int y, Rgb c);
int MaskWidth(const std::vector<std::string>& rows);

// Fraction of the pixel (x, y) inside the shape, by 4x4 supersampling.
double Coverage(int x, int y, const std::function<bool(double, double)>& inside);
void FillShape(Image& img, Rect bounds, Rgb c, const std::function<bool(double, double)>& inside);

// Bitmap fonts. Glyphs are masks of a fixed height; Text() returns the width drawn.
struct Font {
  int height = 0;
  int spacing = 1;
  std::vector<std::string> (*glyph)(char) = nullptr;
};
extern const Font kSmallFont;  // 5 rows, narrow capitals and digits (button legends)
extern const Font kLcdFont;    // 7 rows, 5-wide capitals and digits (labels)
extern const Font kTitleFont;  // 9 rows, bold capitals for the name plate
int TextWidth(const Font& f, const std::string& s);
int DrawText(Image& img, const Font& f, const std::string& s, int x, int y, Rgb c, bool bold = false);

}  // namespace artgen
