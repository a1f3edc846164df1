// Renders the player window's face in both layouts and its states into BMP pictures, so
// the look can be reviewed without a drive. Run through tools/screens/render, which turns
// them into PNG files under build/screens.
#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "player/CommandIds.h"
#include "player/Layout.h"
#include "player/win32/PlayerFace.h"
#include "player/win32/PlayerFaceControls.h"
#include "ui/win32/Window.h"

namespace {

namespace L = deck::player::layout;
using deck::player::Indicator;

class Host : public deck::ui::Window {
 public:
  deck::player::PlayerFace face;
  bool Open(bool mini) {
    Register({.name = L"DeckScreensWindow", .style = CS_DBLCLKS});
    if (!Create({.className = L"DeckScreensWindow", .style = WS_POPUP, .x = 50, .y = 50, .width = 10, .height = 10}))
      return false;
    return face.Create(hwnd(), mini);
  }

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override {
    LRESULT r = 0;
    if (face.HandleMessage(msg, wp, lp, r)) return r;
    return Default(msg, wp, lp);
  }
};

// Writes what the face shows as a 24-bit BMP; pixels outside the window region become
// magenta, which the script makes transparent.
bool Save(Host& host, const std::wstring& path) {
  RECT wr;
  GetWindowRect(host.hwnd(), &wr);
  int w = wr.right - wr.left, h = wr.bottom - wr.top;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP pic = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, pic);
  host.face.Render(dc);
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  bool hasRegion = GetWindowRgn(host.hwnd(), rgn) != ERROR;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (hasRegion && !PtInRegion(rgn, x, y)) SetPixel(dc, x, y, RGB(255, 0, 255));
  DeleteObject(rgn);
  GdiFlush();
  int stride = (w * 3 + 3) & ~3;
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof(BITMAPINFOHEADER);
  fh.bfSize = fh.bfOffBits + stride * h;
  bool ok = false;
  if (FILE* f = _wfopen(path.c_str(), L"wb")) {
    ok = fwrite(&fh, sizeof fh, 1, f) == 1 && fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f) == 1 &&
         fwrite(bits, static_cast<size_t>(stride) * h, 1, f) == 1;
    fclose(f);
  }
  SelectObject(dc, old);
  DeleteObject(pic);
  DeleteDC(dc);
  return ok;
}

// Sample texts; the long title is wider than the display, so it scrolls.
const std::u16string kAlbum = u"秋のアルバム";
const std::u16string kLongTitle = u"第三楽章　アレグロ・ヴィヴァーチェ（長いタイトルの例）";
const std::u16string kArtist = u"山田花子＆オーケストラ";

void Playing(deck::player::PlayerFace& f) {
  f.SetStatus("StatusPlay");
  f.SetTextLine(1, kAlbum, L::kWhite);
  f.SetTextLine(2, kLongTitle, L::kWhite);
  f.SetTextLine(3, kArtist, L::kWhite);
  f.SetTrackNumber(3);
  f.SetTime(1, 23, L::kCyan);
  f.SetDriveLabel("Q");
  f.SetIndicator(Indicator::DisplayMode, "BmpDmTrack");
  f.SetIndicator(Indicator::Repeat, "BmpRpmAll");
  f.SetIndicator(Indicator::Intro, "BmpIntroOn");
  f.SetIndicator(Indicator::PlayOrder, "BmpPmRandom");
  f.SetBarRange(75 * 200);
  f.SetBarPos(75 * 83);
}

void EachButton(Host& h, const std::function<void(HWND)>& fn) {
  const auto& c = h.face.controls();
  for (const auto& b : h.face.mini() ? c.miniButtons : c.normalButtons) fn(b->hwnd());
}

// Only one button can hold the pointer at a time; for the review every button shows the
// image it has under the pointer.
void HoverAll(Host& h) {
  auto& c = h.face.controls();
  for (auto& b : h.face.mini() ? c.miniButtons : c.normalButtons) {
    const std::string& stem = b->slotName(deck::skin::SkinButton::kNormal);
    std::string base = stem.substr(0, stem.size() - 1);
    b->LoadImages(base + "3", base + "2", base + "3", base + "4");
  }
}

}  // namespace

// The export dialogs' pictures (ExportDialogs.cpp); the number that could not be made.
int RenderExportDialogs(const std::wstring& dir);
// The title, play-order, CD-TEXT and options dialogs (TitleDialogs.cpp).
int RenderTitleDialogs(const std::wstring& dir);

namespace {

struct Shot {
  const char* name;
  bool mini;
  std::function<void(Host&)> set;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring dir = argc > 1 ? argv[1] : L".";
  std::vector<Shot> shots = {
      {"normal-notready", false, [](Host& h) {
         h.face.SetStatus("StatusNotReady");
         h.face.SetDriveLabel("Q");
       }},
      {"normal-playing", false, [](Host& h) { Playing(h.face); }},
      {"normal-scrolled", false, [](Host& h) {
         Playing(h.face);
         for (int i = 0; i < 150; ++i) h.face.ScrollLines();
       }},
      {"normal-scrolled-more", false, [](Host& h) {
         Playing(h.face);
         for (int i = 0; i < 230; ++i) h.face.ScrollLines();
       }},
      {"normal-dragging", false, [](Host& h) {
         Playing(h.face);
         h.face.SetTime(2, 48, L::kYellow);
       }},
      {"normal-datadisc", false, [](Host& h) {
         h.face.SetStatus("StatusDataDisc");
         h.face.SetTextLine(1, u"CD-ROM", L::kWhite);
         const std::wstring w = deck::skin::LoadResString(181);
         h.face.SetTextLine(2, std::u16string(w.begin(), w.end()), L::kYellow);
         h.face.ShowTrackAndTime(false);
       }},
      {"normal-inactive", false, [](Host& h) {
         Playing(h.face);
         SendMessageW(h.hwnd(), WM_ACTIVATE, WA_INACTIVE, 0);
       }},
      {"normal-hover", false, [](Host& h) {
         Playing(h.face);
         HoverAll(h);
       }},
      {"normal-pressed", false, [](Host& h) {
         Playing(h.face);
         EachButton(h, [](HWND b) { SendMessageW(b, BM_SETSTATE, TRUE, 0); });
       }},
      {"normal-disabled", false, [](Host& h) {
         h.face.SetStatus("StatusNotReady");
         EachButton(h, [](HWND b) { EnableWindow(b, FALSE); });
         h.face.EnablePositionBar(false);
       }},
      {"mini-notready", true, [](Host& h) { h.face.SetStatus("StatusNotReady"); }},
      {"mini-playing", true, [](Host& h) { Playing(h.face); }},
      {"mini-hover", true, [](Host& h) {
         Playing(h.face);
         HoverAll(h);
       }},
      {"mini-pressed", true, [](Host& h) {
         Playing(h.face);
         EachButton(h, [](HWND b) { SendMessageW(b, BM_SETSTATE, TRUE, 0); });
       }},
      {"mini-disabled", true, [](Host& h) {
         h.face.SetStatus("StatusNotReady");
         EachButton(h, [](HWND b) { EnableWindow(b, FALSE); });
       }},
  };
  int failed = 0;
  for (const Shot& s : shots) {
    Host host;
    if (!host.Open(s.mini)) std::fprintf(stderr, "%s: some controls or bitmaps are missing\n", s.name);
    s.set(host);
    std::string n = s.name;
    std::wstring path = dir + L"\\face-" + std::wstring(n.begin(), n.end()) + L".bmp";
    if (!Save(host, path)) {
      std::fprintf(stderr, "%s: cannot write\n", s.name);
      ++failed;
    }
  }
  std::printf("%d pictures\n", static_cast<int>(shots.size()) - failed);
  failed += RenderExportDialogs(dir);
  failed += RenderTitleDialogs(dir);
  return failed ? 1 : 0;
}
#else
#include <cstdio>
int main() {
  std::puts("screens renders the Windows face; run tools/screens/render");
  return 0;
}
#endif
