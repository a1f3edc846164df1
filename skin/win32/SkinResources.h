#pragma once
// What the skinned controls take from the program's resources: bitmaps by name (as
// device-independent sections), strings and cursors by number, palettes and fonts.

#include <windows.h>

#include <functional>
#include <string>

namespace deck::skin {

// Loads a skin bitmap; the caller owns it. Null when there is no such bitmap.
HBITMAP LoadSkinBitmap(const std::string& name);
// Whether there is such a bitmap, without making it (from the resources).
bool SkinBitmapExists(const std::string& name);

// Replaces where bitmaps come from (tests and the screens tool paint their own); an
// empty function restores the program's resources.
using BitmapSource = std::function<HBITMAP(const std::string& name)>;
void SetBitmapSource(BitmapSource source);

SIZE BitmapSize(HBITMAP bitmap);  // 0 × 0 for null

std::wstring LoadResString(int id);
HCURSOR LoadResCursor(int id);  // shared; null when missing

bool ScreenHasPalette();
// A palette for drawing the bitmap on a palette screen: from its colour table when it has
// 256 colours or fewer, a halftone palette otherwise. Null on screens without a palette.
HPALETTE BuildPalette(HBITMAP bitmap);

// The display font rule: the largest point size that fits heightPixels at the screen's
// vertical resolution. The caller owns the font.
HFONT CreateRuleFont(const std::wstring& face, int heightPixels, bool bold);
// The face the displays use, from the string table.
std::wstring DisplayFontFace();

// Owns a GDI object and deletes it when replaced or destroyed.
template <typename H>
class GdiHandle {
 public:
  GdiHandle() = default;
  explicit GdiHandle(H h) : h_(h) {}
  GdiHandle(GdiHandle&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  GdiHandle& operator=(GdiHandle&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  GdiHandle(const GdiHandle&) = delete;
  GdiHandle& operator=(const GdiHandle&) = delete;
  ~GdiHandle() { reset(); }
  void reset(H h = nullptr) {
    if (h_) DeleteObject(h_);
    h_ = h;
  }
  H release() {
    H h = h_;
    h_ = nullptr;
    return h;
  }
  H get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  H h_ = nullptr;
};

}  // namespace deck::skin
