#include "skin/win32/SkinResources.h"

#include <optional>
#include <vector>

#include "platform/win32/SystemTextForm.h"
#include "skin/FontRule.h"
#include "skin/Palette.h"
#include "ui/win32/Calls.h"
#include "ui/win32/JapaneseFont.h"
#include "ui/win32/MessageBox.h"

namespace deck::skin {

namespace {

BitmapSource& Source() {
  static BitmapSource source;
  return source;
}

}  // namespace

void SetBitmapSource(BitmapSource source) { Source() = std::move(source); }

HBITMAP LoadSkinBitmap(const std::string& name) {
  if (name.empty()) return nullptr;
  if (Source()) return Source()(name);
  return static_cast<HBITMAP>(ui::LoadNamedImage(name.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

bool SkinBitmapExists(const std::string& name) {
  if (name.empty()) return false;
  if (Source()) {
    HBITMAP b = Source()(name);
    if (b) DeleteObject(b);
    return b != nullptr;
  }
  return FindResourceA(ui::Module(), name.c_str(), reinterpret_cast<LPCSTR>(RT_BITMAP)) != nullptr;
}

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP bm{};
  if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm)) return {0, 0};
  return {bm.bmWidth, bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight};
}

std::wstring LoadResString(int id) {
  return ui::LoadText(static_cast<UINT>(id));
}

HCURSOR LoadResCursor(int id) { return ui::LoadCursorResource(static_cast<UINT>(id)); }

bool ScreenHasPalette() {
  // Asked once: every skin bitmap asks, and under Wine each screen DC is a round trip. A
  // change of the display's colours while the program runs is not followed anyway (what
  // was loaded keeps its palette or none).
  static const bool palette = [] {
    HDC dc = GetDC(nullptr);
    const bool p = (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0;
    ReleaseDC(nullptr, dc);
    return p;
  }();
  return palette;
}

HPALETTE BuildPalette(HBITMAP bitmap) {
  if (!bitmap || !ScreenHasPalette()) return nullptr;
  DIBSECTION ds{};
  long colours = 0;
  if (GetObjectA(bitmap, sizeof ds, &ds) == sizeof ds)
    colours = ColourTableSize(ds.dsBmih.biClrUsed, ds.dsBmih.biBitCount);
  else {
    BITMAP bm{};
    GetObjectA(bitmap, sizeof bm, &bm);
    colours = ColourTableSize(0, bm.bmBitsPixel);
  }
  HDC screen = GetDC(nullptr);
  HPALETTE palette = nullptr;
  if (PaletteFromColourTable(colours)) {
    std::vector<RGBQUAD> table(static_cast<size_t>(colours));
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bitmap);
    UINT got = GetDIBColorTable(mem, 0, static_cast<UINT>(colours), table.data());
    SelectObject(mem, old);
    DeleteDC(mem);
    if (got > 0) {
      std::vector<unsigned char> buf(sizeof(LOGPALETTE) + got * sizeof(PALETTEENTRY));
      auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
      lp->palVersion = 0x300;
      lp->palNumEntries = static_cast<WORD>(got);
      for (UINT i = 0; i < got; ++i)
        lp->palPalEntry[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
      palette = CreatePalette(lp);
    }
  }
  if (!palette) palette = CreateHalftonePalette(screen);
  ReleaseDC(nullptr, screen);
  return palette;
}

HFONT CreateRuleFont(const std::wstring& face, int heightPixels, bool bold) {
  // Asked once, as the palette: the displays' fonts are made together, and the program
  // does not follow a change of the resolution while it runs.
  static const int dpi = [] {
    HDC screen = GetDC(nullptr);
    const int d = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return d;
  }();
  int points = PointSizeForHeight(heightPixels, dpi);
  LOGFONTW lf{};
  lf.lfHeight = -PixelsForPoints(points, dpi);
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lf.lfQuality = DEFAULT_QUALITY;
  face.copy(lf.lfFaceName, LF_FACESIZE - 1);
  return ui::CreateFontFrom(lf);
}

std::wstring DisplayFontFace() {
  // Asked once per text form (tests switch it): the answer depends only on the string table
  // and the system's fonts, and the question makes fonts, where the face is missing lists
  // them too, at every asking.
  static std::optional<std::wstring> chosen[2];
  std::optional<std::wstring>& known = chosen[SystemTextForm() == TextForm::Wide];
  if (!known) {
    std::wstring face = LoadResString(134);
    // The string table names the face; a build without it still gets the same font.
    if (face.empty()) face = L"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF";
    LOGFONTW named{};
    named.lfHeight = -12;
    named.lfCharSet = DEFAULT_CHARSET;
    face.copy(named.lfFaceName, LF_FACESIZE - 1);
    const std::wstring instead = ui::JapaneseFaceInstead(named);
    known = instead.empty() ? face : instead;
  }
  return *known;
}

}  // namespace deck::skin
