/*
 * Draws the whole player skin in code and assembles preview pictures from the result. BuildSkin
 * paints the two faces and their displays first, then cuts every key, indicator, label and status
 * symbol out of those backgrounds before drawing on it, so each piece blends in when placed back
 * at the same coordinates. Symbols are text masks, built from bars, triangles and font text, then
 * centred and inked by the drawing helpers. Finished images are stored by name, and key positions
 * go into two placement lists. The Compose functions look pieces up by those names and lay them
 * over copies of the faces, so they need a fully built skin.
 */
#include "tools/artgen/Skin.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <set>
#include <stdexcept>

namespace artgen {
namespace {

using Glyph = std::vector<std::string>;

// Colours of the face. Light comes from the top left; wells and panels are sunken.
namespace col {
constexpr Rgb outline{8, 9, 12};
constexpr Rgb bodyTop{86, 94, 107}, bodyBottom{54, 60, 70};
constexpr Rgb bodyEdgeLight{124, 134, 148}, bodyEdgeDark{36, 40, 47};
constexpr Rgb plateTop{38, 42, 49}, plateBottom{25, 28, 33};
constexpr Rgb grooveDark{13, 15, 18}, grooveLight{108, 117, 130};
constexpr Rgb sunkDark{24, 27, 32}, sunkLight{126, 136, 150};
constexpr Rgb panelTop{46, 51, 59}, panelBottom{40, 44, 51};
constexpr Rgb glass{3, 4, 6};
constexpr Rgb lcdTop{13, 28, 39}, lcdBottom{4, 10, 16};
constexpr Rgb lcdRule{0, 58, 72};
constexpr Rgb black{0, 0, 0};

constexpr Rgb cyan{0, 238, 255}, cyanGlow{0, 66, 84}, cyanDim{0, 84, 104};
// The ghost shades do double duty: as the halo behind a lit symbol, and as the ink of an indicator
// or label that is off, which stays faintly visible instead of vanishing.
constexpr Rgb green{40, 255, 60}, greenGhost{0, 46, 12}, greenRule{0, 34, 10};
constexpr Rgb amber{255, 176, 48}, amberGhost{46, 32, 12};
constexpr Rgb silver{226, 232, 240}, steel{120, 128, 140};
}  // namespace col

// ---- glyph building -------------------------------------------------------------------

Glyph Bar(int w, int h) { return Glyph(size_t(h), std::string(size_t(w), '#')); }
// Blank rows still count towards a glyph's size, so a gap stacked above a bar pushes the bar below
// the centre of its key.
Glyph Gap(int w, int h) { return Glyph(size_t(h), std::string(size_t(w), '.')); }

// Triangle pointing right or left, h rows tall (odd), (h + 1) / 2 wide.
Glyph Tri(bool right, int h) {
  int w = (h + 1) / 2;
  Glyph g;
  for (int j = 0; j < h; ++j) {
    // Row length grows to the middle and shrinks again: for h = 9 the rows hold 1, 2, 3, 4, 5, 4,
    // 3, 2, 1 marks in a width of 5.
    int n = std::min(j, h - 1 - j) + 1;
    std::string row = std::string(size_t(n), '#') + std::string(size_t(w - n), '.');
    if (!right) std::reverse(row.begin(), row.end());
    g.push_back(row);
  }
  return g;
}

// Triangle pointing up, w columns wide (odd).
Glyph TriUp(int w) {
  Glyph g;
  for (int j = 0; j < (w + 1) / 2; ++j) {
    // Row j has 2j + 1 marks, so an odd w keeps both pads equal: for w = 11 there are six rows,
    // from 1 mark with pads of 5 up to 11 with none.
    int n = 2 * j + 1, pad = (w - n) / 2;
    g.push_back(std::string(size_t(pad), '.') + std::string(size_t(n), '#') + std::string(size_t(pad), '.'));
  }
  return g;
}

// Joins glyphs side by side, each centred against the tallest; an odd spare row falls below the
// part. Gap columns go between parts, not after the last one.
Glyph HCat(const std::vector<Glyph>& parts, int gap) {
  int h = 0;
  for (auto& p : parts) h = std::max(h, int(p.size()));
  Glyph out(static_cast<size_t>(h));
  for (size_t k = 0; k < parts.size(); ++k) {
    const Glyph& p = parts[k];
    int w = MaskWidth(p), top = (h - int(p.size())) / 2;
    for (int j = 0; j < h; ++j) {
      // Rows above or below a shorter part start empty and are padded to its full width, which
      // keeps the following parts aligned. A 3-row arrow beside a 5-row legend has top = 1 and
      // fills rows 1 to 3.
      std::string row = j >= top && j < top + int(p.size()) ? p[size_t(j - top)] : "";
      row.resize(size_t(w), '.');
      out[size_t(j)] += row;
      if (k + 1 < parts.size()) out[size_t(j)] += std::string(size_t(gap), '.');
    }
  }
  return out;
}

// Stacks glyphs from top to bottom, each centred on the widest; an odd spare column falls on the
// right. An 11-wide triangle over a two-row bar with gap 1 gives 6 + 1 + 2 = 9 rows.
Glyph VCat(const std::vector<Glyph>& parts, int gap) {
  int w = 0;
  for (auto& p : parts) w = std::max(w, MaskWidth(p));
  Glyph out;
  for (size_t k = 0; k < parts.size(); ++k) {
    int pw = MaskWidth(parts[k]), left = (w - pw) / 2;
    for (auto row : parts[k]) {
      row.resize(size_t(pw), '.');
      out.push_back(std::string(size_t(left), '.') + row + std::string(size_t(w - pw - left), '.'));
    }
    if (k + 1 < parts.size())
      for (int g = 0; g < gap; ++g) out.push_back(std::string(size_t(w), '.'));
  }
  return out;
}

// Turns font text into a mask by drawing it on a fully transparent canvas and reading the alpha
// back. The white ink has no effect on the result, and the mask can then be combined with other
// glyphs.
Glyph TextGlyph(const Font& f, const std::string& s) {
  Image tmp(TextWidth(f, s), f.height, {}, 0);
  DrawText(tmp, f, s, 0, 0, {255, 255, 255});
  Glyph g(size_t(f.height), std::string(size_t(tmp.Width()), '.'));
  for (int y = 0; y < tmp.Height(); ++y)
    for (int x = 0; x < tmp.Width(); ++x)
      if (tmp.AlphaAt(x, y)) g[size_t(y)][size_t(x)] = '#';
  return g;
}

// One pixel of glow around a mask, so lit LCD glyphs bleed softly into the glass.
Glyph Dilate(const Glyph& g) {
  // The result is two cells larger each way, with the source shifted by (1, 1), so it must be
  // drawn one pixel up and left of the original to line up.
  int w = MaskWidth(g) + 2, h = int(g.size()) + 2;
  Glyph out(size_t(h), std::string(size_t(w), '.'));
  for (int y = 0; y < int(g.size()); ++y)
    for (int x = 0; x < int(g[size_t(y)].size()); ++x)
      if (g[size_t(y)][size_t(x)] != '.')
        for (int dy = 0; dy <= 2; ++dy)
          for (int dx = 0; dx <= 2; ++dx)
            if (std::abs(dx - 1) + std::abs(dy - 1) <= 1) out[size_t(y + dy)][size_t(x + dx)] = '#';
  return out;
}

const Glyph kMenuArrow = {"#####", ".###.", "..#.."};
const Glyph kHelp = {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."};
const Glyph kPower = {"....#....", ".##.#.##.", "#...#...#", "#...#...#", "#.......#",
                      "#.......#", "#.......#", ".#.....#.", "..#####.."};
const Glyph kPowerMini = {"...#...", ".#.#.#.", "#..#..#", "#.....#", "#.....#", ".#...#.", "..###.."};
const Glyph kSmallWindow = {"#####", "#####", "#...#", "#####"};
const Glyph kLargeWindow = {"#######", "#######", "#.....#", "#.....#", "#.....#", "#######"};

Glyph Legend(const std::string& s) { return TextGlyph(kSmallFont, s); }
// The downward arrow marks a key as opening a menu; HCat centres its three rows against the
// legend.
Glyph MenuLegend(const std::string& s) { return HCat({Legend(s), kMenuArrow}, 3); }

// ---- face ----------------------------------------------------------------------------

bool InRound(double px, double py, Rect r, double rad) {
  // Finds the nearest point of the rectangle shrunk by rad and tests the distance to it, so
  // straight edges pass and corners are cut round. The rectangle must be at least 2 * rad wide and
  // high, or the clamp bounds cross. With the body at (1, 1) and rad 6.5, pixel centre (1.5, 1.5)
  // is 6 away on both axes: 72 exceeds 42.25, so it stays outside.
  double cx = std::clamp(px, r.x + rad, r.Right() - rad);
  double cy = std::clamp(py, r.y + rad, r.Bottom() - rad);
  double dx = px - cx, dy = py - cy;
  return px >= r.x && py >= r.y && px <= r.Right() && py <= r.Bottom() && dx * dx + dy * dy <= rad * rad;
}

// Sunken box: shadow on the top and left edge, light on the bottom and right.
void Sunken(Image& img, Rect r, Rgb dark, Rgb light) {
  // The light lines start one pixel in, which leaves the top-right and bottom-left corners dark.
  img.HLine(r.x, r.Right() - 1, r.y, dark);
  img.VLine(r.x, r.y, r.Bottom() - 1, dark);
  img.HLine(r.x + 1, r.Right() - 1, r.Bottom() - 1, light);
  img.VLine(r.Right() - 1, r.y + 1, r.Bottom() - 1, light);
}

// Liquid-crystal glass: a deep vertical gradient with faint scan lines.
void Glass(Image& img, Rect r) {
  for (int y = r.y; y < r.Bottom(); ++y) {
    // Runs from 0 on the first row to 1 on the last; the height test avoids dividing by zero for a
    // single row.
    double t = r.h > 1 ? double(y - r.y) / (r.h - 1) : 0;
    Rgb c = Mix(col::lcdTop, col::lcdBottom, t);
    // Scan lines are counted from the top of the rectangle, not of the image, so a display drawn
    // at (0, 0) matches the same glass drawn inside the face.
    if ((y - r.y) % 2) c = Mix(c, col::black, 0.12);
    img.HLine(r.x, r.Right() - 1, y, c);
  }
}

// Body colour by row of the normal face: a sunken top rail, the metal face, a sunken
// deck plate for the transport keys, separated by engraved grooves.
Rgb NormalRow(int y) {
  // Expects rows 1 to 172, the span of the body. Row 1 gives 0 and row 21 gives 1; row 0 would
  // give a negative mix factor.
  if (y <= 21) return Mix(col::plateTop, col::plateBottom, (y - 1) / 20.0);
  if (y == 22) return col::grooveDark;
  if (y == 23) return col::grooveLight;
  if (y <= 130) {
    // Brushed metal: each row a shade lighter or darker, in a fixed pseudo-random pattern.
    Rgb c = Mix(col::bodyTop, col::bodyBottom, (y - 24) / 106.0);
    static const int grain[] = {0, 3, -2, 1, -3, 2, 0, -1, 3, -2, 1, 0, -3, 2, -1};
    // 7 and 15 share no factor, so any 15 consecutive rows use each grain entry once before the
    // pattern repeats. No random source is involved, and every run draws the same metal.
    int g = grain[(y * 7) % 15];
    // Clamped before narrowing, since the sum could otherwise wrap around in eight bits.
    auto add = [g](uint8_t v) { return uint8_t(std::clamp(v + g, 0, 255)); };
    return {add(c.r), add(c.g), add(c.b)};
  }
  if (y == 131) return col::grooveDark;
  if (y == 132) return col::grooveLight;
  return Mix(col::plateTop, col::plateBottom, (y - 133) / 40.0);
}

// A countersunk screw head in the rail: a dark seat and a dome lit from the top left.
void DrawScrew(Image& img, int cx, int cy) {
  const std::vector<std::string> screw = {".ddd.", "dhmmd", "dmmmd", "dmmld", ".ddd."};
  DrawMask(img, screw, cx - 2, cy - 2, [](char ch, Rgb& c) {
    switch (ch) {
      case 'd': c = {16, 18, 22}; return true;
      case 'h': c = {150, 158, 170}; return true;
      case 'm': c = {92, 100, 112}; return true;
      case 'l': c = {64, 70, 80}; return true;
    }
    return false;
  });
}

Image NormalFace() {
  const Rect all{0, 0, 328, 175};
  Image f(all.w, all.h, col::outline);
  // The outline is two pixels on the right and bottom, so it still shows when the window
  // region leaves out the last column and row.
  const Rect body{1, 1, all.w - 3, all.h - 3};
  for (int y = 0; y < all.h; ++y)
    for (int x = 0; x < all.w; ++x)
      if (InRound(x + 0.5, y + 0.5, body, 6.5)) f.Set(x, y, NormalRow(y));
  // Edge light on the metal face only; the plates are sunken and stay flat.
  for (int y = 24; y <= 130; ++y) {
    // Rows 24 to 130 are the metal band of NormalRow; keep the two ranges in step when the layout
    // changes.
    f.Set(1, y, col::bodyEdgeLight);
    f.Set(body.Right() - 1, y, col::bodyEdgeDark);
  }

  // Display window.
  Sunken(f, {20, 27, 220, 102}, col::sunkDark, col::sunkLight);
  // Bevel, black frame and glass are nested one pixel apart, leaving 216 by 98 of glass at (22,
  // 29). DisplayBackground has that size, and BuildSkin and the Compose functions use that corner.
  f.Frame({21, 28, 218, 100}, col::glass);
  Glass(f, {22, 29, 216, 98});

  // Mode panel: indicator glass on the left, the mode keys on the right.
  Sunken(f, {251, 25, 66, 104}, col::sunkDark, col::sunkLight);
  f.VGradient({252, 26, 64, 102}, col::panelTop, col::panelBottom);
  f.Frame({254, 28, 22, 99}, col::glass);
  f.Fill({255, 29, 20, 97}, col::black);
  // The rules divide the strip into slots 20 rows apart. Indicators start two rows below a rule
  // and are 16 high, so the one at 50 ends on row 65 and leaves the next rule at 68 clear.
  for (int y : {48, 68, 88, 108}) f.HLine(256, 273, y, col::greenRule);

  DrawScrew(f, 8, 11);
  DrawScrew(f, 319, 11);
  return f;
}

Rgb MiniRow(int y) { return Mix(col::bodyTop, col::bodyBottom, (y - 1) / 48.0); }

Image MiniFace() {
  Image f(138, 50, col::outline);
  // Stops short of columns 136 and 137 and rows 48 and 49, giving the same two-pixel outline on
  // the right and bottom as the normal face.
  for (int y = 1; y < 48; ++y)
    for (int x = 1; x < 136; ++x) f.Set(x, y, MiniRow(y));
  f.VLine(1, 1, 47, col::bodyEdgeLight);
  f.HLine(1, 135, 1, col::bodyEdgeLight);
  f.VLine(135, 2, 47, col::bodyEdgeDark);
  f.HLine(2, 135, 47, col::bodyEdgeDark);
  // Sunken tray under the transport keys.
  Sunken(f, {4, 24, 92, 24}, col::sunkDark, col::sunkLight);
  // The interior spans columns 5 to 94. Four 22-pixel keys starting at 6 cover 6 to 93, leaving
  // one column of tray at either end.
  f.Fill({5, 25, 90, 22}, col::plateBottom);
  // The dark copy goes down first, one pixel right and below, and becomes the shadow of the
  // lighter text.
  DrawText(f, kSmallFont, "CORVANE", 98, 17, {40, 44, 51});
  DrawText(f, kSmallFont, "CORVANE", 97, 16, {150, 158, 170});
  return f;
}

// ---- keys ----------------------------------------------------------------------------

enum State { kNormal = 1, kPressed = 2, kHover = 3, kDisabled = 4 };

// Gradient ends, highlight, shade and outline of one key cap. DrawCap mixes hi and lo with the
// gradient for the side edges, so those look softer than the top and bottom.
struct CapLook {
  Rgb top, bottom, hi, lo, edge;
};

CapLook LookFor(State s) {
  switch (s) {
    case kNormal: return {{112, 121, 135}, {74, 81, 93}, {158, 167, 180}, {54, 59, 68}, {10, 11, 14}};
    case kHover: return {{134, 144, 159}, {88, 96, 109}, {190, 199, 212}, {62, 68, 78}, {0, 150, 180}};
    // Pressed reverses the lighting: the gradient runs from dark to light and the top line is
    // darker than the bottom one, so the cap looks pushed in.
    case kPressed: return {{54, 59, 68}, {76, 83, 95}, {30, 33, 38}, {86, 94, 107}, {6, 7, 9}};
    case kDisabled: return {{66, 72, 82}, {62, 68, 78}, {74, 80, 91}, {56, 61, 70}, {26, 29, 34}};
  }
  return {};
}

// Expects img to hold the background under the key already, because the four corner pixels are
// mixed half and half with what is there.
void DrawCap(Image& img, State s) {
  const CapLook k = LookFor(s);
  int w = img.Width(), h = img.Height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool ex = x == 0 || x == w - 1, ey = y == 0 || y == h - 1;
      if (ex && ey) img.Set(x, y, Mix(img.At(x, y), k.edge, 0.5));  // rounded corner
      else if (ex || ey) img.Set(x, y, k.edge);
    }
  img.VGradient({1, 1, w - 2, h - 2}, k.top, k.bottom);
  img.HLine(1, w - 2, 1, k.hi);
  img.VLine(1, 1, h - 2, Mix(k.hi, k.top, 0.5));
  img.HLine(1, w - 2, h - 2, k.lo);
  // Starts at row 2 so the highlight keeps the top-right corner, and is drawn after the bottom
  // line, whose last pixel it replaces.
  img.VLine(w - 2, 2, h - 2, Mix(k.lo, k.bottom, 0.5));
}

// Has no disabled colour: DrawKeyGlyph uses the same fixed pair of greys for every disabled key.
struct GlyphInk {
  Rgb normal, hover, pressed;
};
constexpr GlyphInk kPlainInk{{226, 232, 240}, {150, 242, 255}, {96, 222, 248}};
constexpr GlyphInk kPowerInk{{240, 100, 80}, {255, 160, 136}, {255, 120, 100}};

void DrawKeyGlyph(Image& img, const Glyph& g, State s, const GlyphInk& ink, int dy = 0) {
  // Centres with whole-pixel division: a 5 by 9 triangle on a 37 by 16 key lands at (16, 3), the
  // odd spare row falling below.
  int gx = (img.Width() - MaskWidth(g)) / 2, gy = (img.Height() - int(g.size())) / 2 + dy;
  switch (s) {
    case kNormal:
      DrawMask(img, g, gx, gy + 1, {34, 37, 43});
      DrawMask(img, g, gx, gy, ink.normal);
      break;
    case kHover:
      DrawMask(img, g, gx, gy + 1, {34, 37, 43});
      DrawMask(img, g, gx, gy, ink.hover);
      break;
    // The symbol moves one pixel right and down with the cap and loses its shadow.
    case kPressed: DrawMask(img, g, gx + 1, gy + 1, ink.pressed); break;
    case kDisabled:
      // A light copy offset behind a dark one makes the symbol look etched into the cap.
      DrawMask(img, g, gx + 1, gy + 1, {84, 91, 103});
      DrawMask(img, g, gx, gy, {40, 44, 51});
      break;
  }
}

// One key of a face. The stem plus a state digit from 1 to 4 forms the bitmap name, and rect, in
// face coordinates, is both the area cut out as background and the place where the key goes back.
struct KeyArt {
  const char* stem;
  Rect rect;
  Glyph glyph;
  const GlyphInk* ink = &kPlainInk;
  int dy = 0;
};

std::vector<KeyArt> NormalKeys() {
  // The skip symbols mirror each other: a two-column bar and two five-column triangles with no
  // gap, 12 columns in all.
  const Glyph play = Tri(true, 9), back = HCat({Bar(2, 9), Tri(false, 9), Tri(false, 9)}, 0);
  const Glyph next = HCat({Tri(true, 9), Tri(true, 9), Bar(2, 9)}, 0);
  return {
      {"PowBtnBmp", {16, 1, 29, 19}, kPower, &kPowerInk},
      {"SmallBtnBmp", {244, 1, 18, 19}, VCat({Gap(7, 5), Bar(7, 2)}, 0)},
      {"SizeMiniBmp", {263, 1, 19, 19}, kSmallWindow},
      {"HelpBtnBmp", {283, 1, 18, 19}, kHelp},
      {"DriveBtnBmp", {281, 28, 32, 17}, Legend("DRIVE")},
      {"DispBtnBmp", {281, 48, 32, 17}, Legend("DISP")},
      {"RepeatBtnBmp", {281, 68, 32, 17}, Legend("REPEAT")},
      {"IntroBtnBmp", {281, 88, 32, 17}, Legend("INTRO")},
      {"ModeBtnBmp", {281, 108, 32, 17}, Legend("MODE")},
      {"RewBtnBmp", {15, 138, 31, 13}, HCat({Tri(false, 7), Tri(false, 7)}, 0)},
      {"FfBtnBmp", {221, 138, 31, 13}, HCat({Tri(true, 7), Tri(true, 7)}, 0)},
      {"ToolBtnBmp", {269, 138, 44, 16}, MenuLegend("OPTION")},
      {"PlayBtnBmp", {15, 156, 37, 16}, play},
      {"PauseBtnBmp", {55, 156, 37, 16}, HCat({Bar(3, 9), Bar(3, 9)}, 2)},
      {"StopBtnBmp", {95, 156, 37, 16}, Bar(8, 8)},
      {"BackBtnBmp", {135, 156, 37, 16}, back},
      {"NextBtnBmp", {175, 156, 37, 16}, next},
      {"EjectBtnBmp", {215, 156, 37, 16}, VCat({TriUp(11), Bar(11, 2)}, 1)},
      {"TrackBtnBmp", {269, 156, 44, 16}, MenuLegend("TRACK")},
  };
}

// The top row leaves columns 18 to 94 free between the power and icon keys, exactly the 77 columns
// of the mini display placed at x = 18.
std::vector<KeyArt> MiniKeys() {
  return {
      {"MiniPow", {5, 1, 13, 13}, kPowerMini, &kPowerInk},
      {"MiniIcon", {95, 1, 13, 12}, VCat({Gap(5, 4), Bar(5, 2)}, 0)},
      {"SizeNormal", {107, 1, 13, 13}, kLargeWindow},
      {"MiniHelp", {119, 1, 13, 13}, kHelp},
      {"MiniPlayBtn", {6, 25, 22, 22}, Tri(true, 11)},
      {"MiniPauseBtn", {28, 25, 22, 22}, HCat({Bar(3, 11), Bar(3, 11)}, 2)},
      {"MiniStopBtn", {50, 25, 22, 22}, Bar(9, 9)},
      {"MiniEjectBtn", {72, 25, 22, 22}, VCat({TriUp(11), Bar(11, 2)}, 2)},
      {"MiniTrack", {97, 25, 32, 21}, MenuLegend("TRACK")},
  };
}

// ---- liquid-crystal items --------------------------------------------------------------

void DrawLit(Image& img, const Glyph& g, int x, int y, Rgb lit, Rgb glow) {
  // The halo must go first, or it would cover the lit pixels. The offset of one undoes the shift
  // made by Dilate.
  DrawMask(img, Dilate(g), x - 1, y - 1, glow);
  DrawMask(img, g, x, y, lit);
}

void DrawCentredLit(Image& img, const Glyph& g, Rgb lit, Rgb glow) {
  DrawLit(img, g, (img.Width() - MaskWidth(g)) / 2, (img.Height() - int(g.size())) / 2, lit, glow);
}

void DrawRing(Image& img, double cx, double cy, double r, double width, Rgb c) {
  // The canvas is scanned in full and the width is measured inwards, so r is the outer radius;
  // FillShape gives soft edges from partial coverage.
  FillShape(img, {0, 0, img.Width(), img.Height()}, c, [=](double x, double y) {
    double d = std::hypot(x - cx, y - cy);
    return d <= r && d >= r - width;
  });
}

// Mode indicators: a symbol over a short legend, lit green on black.
Image Indicator(const Image& face, int y, const Glyph& symbol, const std::string& legend, bool lit) {
  // The background comes from the face strip at x = 256, so y must be the slot's own row for the
  // bitmap to fit there.
  Image img = face.Crop({256, y, 16, 16});
  // A 7-row symbol, two blank rows and the 5-row legend make 14 rows, which leaves exactly one row
  // above and below for the halo. A taller symbol would lose part of it.
  Glyph g = VCat({symbol, Legend(legend)}, 2);
  if (lit) DrawCentredLit(img, g, col::green, col::greenGhost);
  else DrawMask(img, g, (16 - MaskWidth(g)) / 2, (16 - int(g.size())) / 2, col::greenGhost);
  return img;
}

const Glyph kElapsed = {"#.....#..", "#.....##.", "#########", "#.....##.", "#.....#.."};
const Glyph kRemaining = {"..#.....#", ".##.....#", "#########", ".##.....#", "..#.....#"};
const Glyph kToEnd = {"....#...#", "....##..#", "#######.#", "....##..#", "....#...#"};
const Glyph kLoop = {"........#..", ".#########.", "#.......#..", "#.........#",
                     "..#.......#", ".#########.", "..#........"};
const Glyph kStraight = {"......#...", "......##..", "#########.", "......##..", "......#..."};
const Glyph kShuffle = {".........#.", "###...#####", "...#.#...#.", "....#......",
                        "...#.#...#.", "###...#####", ".........#."};
const Glyph kList = {"#.######", "........", "#.######", "........", "#.######"};
// Built at start-up from bars and triangles alone, so it does not depend on font objects defined
// elsewhere being ready.
const Glyph kIntro = HCat({Tri(true, 7), Bar(1, 7)}, 1);

// Title plate: the player's name engraved in the top rail, lit while the window is active.
Image TitlePlate(const Image& face, bool active) {
  Image img = face.Crop({49, 1, 186, 19});
  const std::string name = "CORVANE", model = "CD PLAYER";
  int logoW = 11, gap1 = 6, gap2 = 7;
  int nameW = TextWidth(kTitleFont, name), modelW = TextWidth(kLcdFont, model);
  // Logo, name and model are centred as one group; x then moves along it from left to right as
  // each part is drawn.
  int x = (img.Width() - (logoW + gap1 + nameW + gap2 + modelW)) / 2;
  int top = 5;

  // Disc logo.
  double cx = x + 5.5, cy = top + 4.5;
  Rgb discOuter = active ? Rgb{200, 208, 220} : Rgb{96, 104, 116};
  Rgb sheen = active ? col::cyan : Rgb{120, 128, 140};
  // The bounds must enclose the disc: centre x + 5.5 and radius 5.6 reach from x - 0.1 to x +
  // 11.1, within x - 1 to x + 13. The inner radius leaves the spindle hole open.
  FillShape(img, {x - 1, top - 2, 14, 14}, discOuter, [=](double px, double py) {
    double d = std::hypot(px - cx, py - cy);
    return d <= 5.6 && d >= 1.6;
  });
  // A narrower ring limited to the upper right quarter reads as light reflected from the disc.
  FillShape(img, {x - 1, top - 2, 14, 14}, sheen, [=](double px, double py) {
    double d = std::hypot(px - cx, py - cy);
    return d <= 4.4 && d >= 2.4 && px > cx && py < cy;
  });
  x += logoW + gap1;

  Rgb nameInk = active ? Rgb{176, 186, 200} : Rgb{100, 108, 120};
  Rgb modelInk = active ? col::cyan : Rgb{70, 96, 108};
  DrawText(img, kTitleFont, name, x, top + 1, col::black);
  // The name is struck in metal: bright along the top of the letters, duller below.
  Image letters(nameW, kTitleFont.height, {}, 0);
  DrawText(letters, kTitleFont, name, 0, 0, nameInk);
  // Over the nine rows the mix towards nameInk runs from 0.2 to 0.8 when active and from 0.4 to
  // 1.0 when inactive, so the lit plate keeps more of its bright tone.
  for (int y = 0; y < letters.Height(); ++y)
    for (int lx = 0; lx < letters.Width(); ++lx)
      if (letters.AlphaAt(lx, y))
        letters.Set(lx, y, Mix(active ? Rgb{255, 255, 255} : Rgb{132, 140, 152}, nameInk, y / 8.0 * 0.6 + (active ? 0.2 : 0.4)));
  img.Blit(letters, x, top);
  x += nameW + gap2;
  DrawText(img, kLcdFont, model, x, top + 3, col::black);
  DrawText(img, kLcdFont, model, x, top + 2, modelInk);
  return img;
}

Image DisplayBackground() {
  Image d(216, 98);
  Glass(d, {0, 0, 216, 98});
  // The rule separates the text lines above from the labels, status symbol and numbers below,
  // which start at row 68.
  d.HLine(3, 212, 59, col::lcdRule);
  return d;
}

Image MiniDisplayBackground() {
  Image d(77, 24);
  d.Frame({0, 0, 77, 24}, col::glass);
  Glass(d, {1, 1, 75, 22});
  return d;
}

Image Label(const Image& display, Rect r, const std::string& text, int dx, bool active) {
  // Cropping from the display at r keeps gradient and scan lines continuous when the label is
  // placed back at that position. dx shifts the text inside the crop, and r must be as high as the
  // 7-row font.
  Image img = display.Crop(r);
  DrawText(img, kLcdFont, text, dx, 0, active ? col::amber : col::amberGhost);
  return img;
}

// Draws one player state in a large or a small version, chosen by width. The area must be square,
// since c serves as the centre on both axes. Any kind not named in the tests ends up as the data
// disc.
Image Status(const Image& display, Rect r, const std::string& kind) {
  Image img = display.Crop(r);
  bool big = r.w > 12;
  double c = r.w / 2.0;
  if (kind == "Play") DrawCentredLit(img, Tri(true, big ? 13 : 7), col::cyan, col::cyanGlow);
  else if (kind == "Pause")
    DrawCentredLit(img, big ? HCat({Bar(4, 13), Bar(4, 13)}, 3) : HCat({Bar(2, 7), Bar(2, 7)}, 2),
                   col::amber, col::amberGhost);
  else if (kind == "Stop") DrawCentredLit(img, Bar(big ? 11 : 6, big ? 11 : 6), col::cyan, col::cyanGlow);
  else if (kind == "NotReady") {
    // An empty tray: the outline of a disc in dashes.
    double r = big ? 11.5 : 4.8, wd = big ? 1.4 : 1.2;
    // Zero dashes means a solid ring, used for the 10-pixel version.
    int dashes = big ? 16 : 0;
    FillShape(img, {0, 0, img.Width(), img.Height()}, col::cyanDim, [=](double x, double y) {
      // Adding pi moves the angle into 0 to 2 pi. It is then split into 32 equal sectors of which
      // the even ones are painted, giving 16 dashes with gaps of the same length.
      double d = std::hypot(x - c, y - c), a = std::atan2(y - c, x - c) + std::numbers::pi;
      return d <= r && d >= r - wd && (!dashes || int(a / (2 * std::numbers::pi) * dashes * 2) % 2 == 0);
    });
  } else {  // DataDisc
    DrawRing(img, c, c, big ? 11.5 : 4.8, big ? 1.6 : 1.4, col::amber);
    // Five rows starting at row 10 cover 10 to 14, the middle of the 25-pixel square.
    if (big) DrawMask(img, Legend("DATA"), 5, 10, col::amber);
    else img.Fill({4, 4, 2, 2}, col::amber);
  }
  return img;
}

// Position bar: a groove uniform along its length, so the square thumb's corners always
// match the bar under them.
Image SliderBar(const Image& face) {
  // Taken from the lower plate, whose colour changes by row and not by column; with the groove set
  // across the full width, all columns of the bar are identical.
  Image bar = face.Crop({65, 138, 137, 10});
  for (int x = 0; x < bar.Width(); ++x) {
    bar.Set(x, 3, col::grooveDark);
    bar.Set(x, 4, {6, 7, 9});
    bar.Set(x, 5, {10, 12, 15});
    bar.Set(x, 6, {62, 68, 78});
  }
  return bar;
}

Image SliderThumb(const Image& bar) {
  // The corners outside the circle keep these bar pixels. Since every column is the same, the crop
  // at 60 fits any position along the bar.
  Image t = bar.Crop({60, 0, 10, 10});
  auto inside = [](double x, double y) { return std::hypot(x - 5, y - 5) <= 4.9; };
  FillShape(t, {0, 0, 10, 10}, {8, 9, 12}, inside);
  FillShape(t, {0, 0, 10, 10}, {100, 108, 121}, [](double x, double y) { return std::hypot(x - 5, y - 5) <= 3.9; });
  // Three discs are painted from large to small: dark rim, body, then a highlight whose centre
  // sits 0.6 up and left to suggest a light from that side.
  FillShape(t, {0, 0, 10, 10}, {178, 187, 200}, [](double x, double y) { return std::hypot(x - 4.4, y - 4.4) <= 2.6; });
  t.Fill({4, 4, 2, 2}, col::cyan);
  return t;
}

void AddKeys(Skin& s, const Image& face, const std::vector<KeyArt>& keys, std::vector<Placement>& out) {
  for (const KeyArt& k : keys) {
    for (State st : {kNormal, kPressed, kHover, kDisabled}) {
      // A fresh crop for each state, so the corner mixing in DrawCap starts from the bare face and
      // not from the previous state's cap.
      Image img = face.Crop(k.rect);
      DrawCap(img, st);
      DrawKeyGlyph(img, k.glyph, st, *k.ink, k.dy);
      // The digit is the State value, so the enum numbers are part of the names: a pressed play
      // key is stored as PlayBtnBmp2. The Compose functions build the same names.
      s.bitmaps[std::string(k.stem) + char('0' + st)] = img;
    }
    out.push_back({k.stem, k.rect});
  }
}

}  // namespace

// Order matters here: the display and slider bar are blitted into the faces before these are
// stored and before pieces are cut from them. Keys are not painted into the stored faces; they
// exist as separate bitmaps with placements.
Skin BuildSkin() {
  Skin s;
  Image face = NormalFace(), mini = MiniFace();
  Image display = DisplayBackground(), miniDisplay = MiniDisplayBackground();
  face.Blit(display, 22, 29);
  mini.Blit(miniDisplay, 18, 1);

  // The bar is cut from the face, given its groove and put back in the same place, so the stored
  // face and the separate bar bitmap agree.
  Image bar = SliderBar(face);
  face.Blit(bar, 65, 138);

  s.bitmaps["MAINFRAMEBMP"] = face;
  s.bitmaps["MainFrameMini"] = mini;
  s.bitmaps["SpriteFrame"] = display;
  s.bitmaps["SpriteFrameMini"] = miniDisplay;
  s.bitmaps["SliderFrameBmp"] = bar;
  s.bitmaps["SliderSumBmp"] = SliderThumb(bar);
  s.bitmaps["BmpActive1"] = TitlePlate(face, true);
  s.bitmaps["BmpActive2"] = TitlePlate(face, false);

  AddKeys(s, face, NormalKeys(), s.normalButtons);
  AddKeys(s, mini, MiniKeys(), s.miniButtons);

  // Bitmaps sharing a row value, 50, 70, 90 or 110, are alternatives for one slot, and one of them
  // is shown at a time.
  s.bitmaps["BmpDmTrack"] = Indicator(face, 50, kElapsed, "TRK", true);
  s.bitmaps["BmpDmTotal"] = Indicator(face, 50, kElapsed, "ALL", true);
  s.bitmaps["BmpDmRTrack"] = Indicator(face, 50, kRemaining, "TRK", true);
  s.bitmaps["BmpDmRTotal"] = Indicator(face, 50, kRemaining, "ALL", true);
  s.bitmaps["BmpRpmNon"] = Indicator(face, 70, kToEnd, "OFF", true);
  s.bitmaps["BmpRpmTrack"] = Indicator(face, 70, kLoop, "1", true);
  s.bitmaps["BmpRpmAll"] = Indicator(face, 70, kLoop, "ALL", true);
  s.bitmaps["BmpIntroOff"] = Indicator(face, 90, kIntro, "INT", false);
  s.bitmaps["BmpIntroOn"] = Indicator(face, 90, kIntro, "INT", true);
  s.bitmaps["BmpPmNormal"] = Indicator(face, 110, kStraight, "123", true);
  s.bitmaps["BmpPmRandom"] = Indicator(face, 110, kShuffle, "RND", true);
  s.bitmaps["BmpPmProgram"] = Indicator(face, 110, kList, "PGM", true);

  // The corner of each rectangle is also where ComposeNormal places the label on the display;
  // change both together.
  s.bitmaps["TitleTrackAct"] = Label(display, {95, 68, 33, 7}, "TRACK", 1, true);
  s.bitmaps["TitleTrackUnAct"] = Label(display, {95, 68, 33, 7}, "TRACK", 1, false);
  s.bitmaps["TitleTimeAct"] = Label(display, {146, 68, 26, 7}, "TIME", 5, true);
  s.bitmaps["TitleTimeUnAct"] = Label(display, {146, 68, 26, 7}, "TIME", 5, false);
  for (const char* k : {"NotReady", "Stop", "Play", "Pause", "DataDisc"}) {
    // Each state is stored twice, the small version with the suffix Mini and cut from the mini
    // display at (7, 7).
    s.bitmaps[std::string("Status") + k] = Status(display, {35, 71, 25, 25}, k);
    s.bitmaps[std::string("Status") + k + "Mini"] = Status(miniDisplay, {7, 7, 10, 10}, k);
  }
  return s;
}

// ---- review sheets ---------------------------------------------------------------------

namespace {

// Throws on an unknown name, so a misspelt or unbuilt piece stops the run instead of leaving a
// hole in a sheet. The reference points into the skin and is valid as long as that entry is.
const Image& Get(const Skin& s, const std::string& name) {
  auto it = s.bitmaps.find(name);
  if (it == s.bitmaps.end()) throw std::runtime_error("no bitmap " + name);
  return it->second;
}

// Stand-in for the display's text so legibility can be judged; the program draws its own.
void SampleText(Image& img, const std::string& text, int x, int y, Rgb c, int scale) {
  // Reserves one extra column per character plus one as room for bold text, which is used at scale
  // 1; larger scales enlarge the plain letters.
  Image t(TextWidth(kLcdFont, text) + int(text.size()) + 1, kLcdFont.height, {}, 0);
  DrawText(t, kLcdFont, text, 0, 0, c, scale == 1);
  img.Blit(scale > 1 ? t.Scaled(scale) : t, x, y);
}

}  // namespace

Image ComposeNormal(const Skin& s, int st) {
  // Works on a copy, so the skin stays unchanged and can be composed again with another state.
  Image img = Get(s, "MAINFRAMEBMP");
  // st must be 1 to 4, matching the State values; another number forms a name that Get rejects.
  for (const Placement& p : s.normalButtons) img.Blit(Get(s, p.name + char('0' + st)), p.rect.x, p.rect.y);
  img.Blit(Get(s, "BmpActive1"), 49, 1);
  // Clears the slot above the first rule, rows 30 to 47, for the sample drive letter.
  img.Fill({256, 30, 18, 18}, col::black);
  SampleText(img, "E", 261, 35, {0, 255, 0}, 1);
  img.Blit(Get(s, "BmpDmTrack"), 256, 50);
  img.Blit(Get(s, "BmpRpmAll"), 256, 70);
  img.Blit(Get(s, "BmpIntroOff"), 256, 90);
  img.Blit(Get(s, "BmpPmRandom"), 256, 110);
  img.Blit(Get(s, "SliderFrameBmp"), 65, 138);
  img.Blit(Get(s, "SliderSumBmp"), 65 + 48, 138);
  // Display items are placed on a copy in display coordinates and moved as one block: the status
  // symbol at (35, 71) ends up at (57, 100) on the face.
  Image d = Get(s, "SpriteFrame");
  SampleText(d, "THE QUIET HOURS", 3, 3, {255, 255, 255}, 1);
  SampleText(d, "07 NIGHT TRAIN", 3, 23, {255, 255, 255}, 1);
  SampleText(d, "HARBOUR LIGHTS", 3, 40, {255, 255, 255}, 1);
  d.Blit(Get(s, "TitleTrackAct"), 95, 68);
  d.Blit(Get(s, "TitleTimeAct"), 146, 68);
  d.Blit(Get(s, "StatusPlay"), 35, 71);
  SampleText(d, " 7", 96, 79, {0, 255, 255}, 2);
  SampleText(d, " 3:27", 151, 81, {0, 255, 255}, 2);
  img.Blit(d, 22, 29);
  return img;
}

Image ComposeNormalNotReady(const Skin& s) {
  // No disc: everything but the window keys, the mode keys and Eject is disabled.
  const std::set<std::string> off = {"PlayBtnBmp", "PauseBtnBmp", "StopBtnBmp", "BackBtnBmp", "NextBtnBmp",
                                     "RewBtnBmp",  "FfBtnBmp",    "TrackBtnBmp"};
  Image img = Get(s, "MAINFRAMEBMP");
  for (const Placement& p : s.normalButtons)
    img.Blit(Get(s, p.name + (off.count(p.name) ? '4' : '1')), p.rect.x, p.rect.y);
  img.Blit(Get(s, "BmpActive2"), 49, 1);
  img.Fill({256, 30, 18, 18}, col::black);
  SampleText(img, "E", 261, 35, {0, 255, 0}, 1);
  img.Blit(Get(s, "BmpDmTrack"), 256, 50);
  img.Blit(Get(s, "BmpRpmNon"), 256, 70);
  img.Blit(Get(s, "BmpIntroOff"), 256, 90);
  img.Blit(Get(s, "BmpPmNormal"), 256, 110);
  // The thumb rests at the left end; the groove is already part of the face.
  img.Blit(Get(s, "SliderSumBmp"), 65, 138);
  Image d = Get(s, "SpriteFrame");
  d.Blit(Get(s, "TitleTrackUnAct"), 95, 68);
  d.Blit(Get(s, "TitleTimeUnAct"), 146, 68);
  d.Blit(Get(s, "StatusNotReady"), 35, 71);
  img.Blit(d, 22, 29);
  return img;
}

// Follows the same steps as ComposeNormal with the mini key list, and st has the same range.
Image ComposeMini(const Skin& s, int st) {
  Image img = Get(s, "MainFrameMini");
  for (const Placement& p : s.miniButtons) img.Blit(Get(s, p.name + char('0' + st)), p.rect.x, p.rect.y);
  Image d = Get(s, "SpriteFrameMini");
  d.Blit(Get(s, "StatusPlayMini"), 7, 7);
  SampleText(d, " 7", 21, 8, {0, 255, 255}, 1);
  SampleText(d, " 3:27", 40, 9, {0, 255, 255}, 1);
  img.Blit(d, 18, 1);
  return img;
}

Image ComposeButtonSheet(const Skin& s) {
  std::vector<Placement> all = s.normalButtons;
  all.insert(all.end(), s.miniButtons.begin(), s.miniButtons.end());
  const int cellW = 50, cellH = 26;
  // The 19 normal and 9 mini keys take 28 rows of 26 pixels, and 128 more are kept for the loose
  // pieces: 8 + 728 + 128 = 864 high.
  Image img(8 + 4 * cellW, 8 + int(all.size()) * cellH + 128, {30, 33, 38});
  for (size_t i = 0; i < all.size(); ++i)
    for (int st = 1; st <= 4; ++st)
      img.Blit(Get(s, all[i].name + char('0' + st)), 4 + (st - 1) * cellW, 4 + int(i) * cellH);
  int y = 8 + int(all.size()) * cellH, x = 4;
  for (const char* n : {"BmpDmTrack", "BmpDmTotal", "BmpDmRTrack", "BmpDmRTotal", "BmpRpmNon", "BmpRpmTrack",
                        "BmpRpmAll", "BmpIntroOff", "BmpIntroOn", "BmpPmNormal", "BmpPmRandom", "BmpPmProgram"}) {
    img.Blit(Get(s, n), x, y);
    // Twelve 16-pixel indicators at a pitch of 17 end at column 206, just inside the 208-pixel
    // sheet.
    x += 17;
  }
  y += 20;
  x = 4;
  for (const char* n : {"StatusNotReady", "StatusStop", "StatusPlay", "StatusPause", "StatusDataDisc"}) {
    img.Blit(Get(s, n), x, y);
    // An offset of 7 centres the 10-pixel symbol under the 25-pixel one.
    img.Blit(Get(s, std::string(n) + "Mini"), x + 7, y + 28);
    x += 27;
  }
  img.Blit(Get(s, "TitleTrackAct"), x, y);
  img.Blit(Get(s, "TitleTrackUnAct"), x, y + 9);
  img.Blit(Get(s, "TitleTimeAct"), x + 35, y);
  img.Blit(Get(s, "TitleTimeUnAct"), x + 35, y + 9);
  img.Blit(Get(s, "SliderSumBmp"), x, y + 20);
  img.Blit(Get(s, "BmpActive1"), 4, y + 42);
  img.Blit(Get(s, "BmpActive2"), 4, y + 62);
  return img;
}

}  // namespace artgen
