#include "player/win32/PlayerFace.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <span>

#include "player/CommandIds.h"
#include "player/PlayerView.h"
#include "player/win32/PlayerFaceControls.h"
#include "platform/TextCodec.h"
#include "ui/win32/Calls.h"

namespace deck::player {

using namespace deck::skin;
namespace L = deck::player::layout;

namespace {

constexpr COLORREF kKeepColour = 0xFFFFFFFF;
constexpr int kMainIcon = 128;

void SetShown(HWND h, bool show) {
  if (h) ShowWindow(h, show ? SW_SHOWNA : SW_HIDE);
}

bool MakeButtons(std::span<const L::ButtonLayout> specs, HWND window,
                 std::vector<std::unique_ptr<SkinButton>>& into) {
  bool ok = true;
  for (const L::ButtonLayout& s : specs) {
    auto b = std::make_unique<SkinButton>();
    ok &= b->Create({.x = s.x, .y = s.y, .images = SkinButton::ImagesOf(s.stem), .parent = window, .id = s.id,
                     .toolTipId = s.toolTip});
    b->SetHoverCursor(L::kCursorHand);
    if (s.notify) b->SetNotifyTarget(window, s.notify);
    into.push_back(std::move(b));
  }
  return ok;
}

bool BuildPanel(PanelItems& p, const L::PanelLayout& layout, HWND window, std::vector<GdiHandle<HFONT>>& fonts) {
  p.index.fill(-1);
  if (!p.panel.Create(layout.x, layout.y, LoadSkinBitmap(layout.background), window, 0)) return false;
  std::wstring face = DisplayFontFace();
  for (const L::ItemLayout& is : layout.items) {
    DisplayItem item{.kind = is.text ? ItemKind::Text : ItemKind::Image,
                     .text = is.text ? "" : is.image,
                     .wrap = is.item == L::Item::Line1 || is.item == L::Item::Line2 || is.item == L::Item::Line3,
                     .color = is.color,
                     .originX = is.x,
                     .originY = is.y};
    if (is.text) {
      fonts.emplace_back(CreateRuleFont(face, is.fontHeight, is.bold));
      item.font = reinterpret_cast<uintptr_t>(fonts.back().get());
    }
    p.index[static_cast<size_t>(is.item)] = p.panel.AddItem(std::move(item));
  }
  return true;
}

// Sets a text item and redraws it from its origin.
void ShowText(PanelItems& p, L::Item which, const std::string& text, std::optional<COLORREF> color,
              bool* tooWide = nullptr) {
  int i = p.of(which);
  if (i < 0) return;
  p.panel.SetItemText(i, text, tooWide, color);
  p.panel.HomeItem(i);
  p.panel.MoveItem(i, 0, 0);
}

void ShowImage(PanelItems& p, L::Item which, const std::string& name) {
  int i = p.of(which);
  if (i < 0) return;
  p.panel.SetItemImage(i, name);
  p.panel.MoveItem(i, 0, 0);
}

std::string TimeText(int minutes, int seconds) {
  if (minutes == kNoTime || seconds == kNoTime) return {};
  char buf[32];
  // The panel takes UTF-8; the separator is the full-width colon.
  std::snprintf(buf, sizeof buf, "%2d\xEF\xBC\x9A%02d", minutes, seconds);
  return buf;
}

void PrintChild(HDC dc, HWND child, HWND window) {
  // By style, not IsWindowVisible: the player window itself may be hidden.
  if (!child || !(ui::GetLong(child, GWL_STYLE) & WS_VISIBLE)) return;
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  // Each control prints into a picture of its own: controls clip to their client
  // rectangle in device units, which a shifted origin would defeat.
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP pic = CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ old = SelectObject(mem, pic);
  BitBlt(mem, 0, 0, w, h, dc, r.left, r.top, SRCCOPY);
  ui::Send(child, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT);
  BitBlt(dc, r.left, r.top, w, h, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteObject(pic);
  DeleteDC(mem);
}

}  // namespace

const skin::SkinButton* PlayerFace::Controls::button(bool inMini, int id) const {
  for (const auto& b : inMini ? miniButtons : normalButtons)
    if (GetDlgCtrlID(b->hwnd()) == id) return b.get();
  return nullptr;
}

PlayerFace::PlayerFace() : c_(std::make_unique<Controls>()) {}
PlayerFace::~PlayerFace() = default;

bool PlayerFace::mini() const { return c_->mini; }

bool PlayerFace::Create(HWND window, bool mini) {
  Controls& c = *c_;
  c.window = window;  // SwitchLayout loads the frame of the layout

  bool ok = MakeButtons(L::NormalButtons(), window, c.normalButtons);

  std::wstring barTip = LoadResString(L::kPositionBar.toolTip);
  ok &= c.bar.Create({.orient = PositionBar::kHorizontal,
                      .x = L::kPositionBar.x,
                      .y = L::kPositionBar.y,
                      .barImageName = L::kPositionBar.bar,
                      .thumbImageName = L::kPositionBar.thumb,
                      .parent = window,
                      .id = L::kPositionBar.id,
                      .toolTipText = &barTip,
                      .notify = L::kPositionBar.notify});
  c.bar.SetCursorId(L::kCursorHand);

  const L::TextLabelLayout& d = L::kDriveLabel;
  ok &= c.driveLabel.Create(window, 0, {d.x, d.y, d.x + d.width, d.y + d.height}, d.id, d.toolTip);
  c.driveLabel.textColor = d.color;
  c.driveLabel.SetFont(DisplayFontFace(), d.bold);

  const L::SpriteLayout* sprites[4] = {&L::kDisplayModeIndicator, &L::kRepeatIndicator, &L::kIntroIndicator,
                                     &L::kPlayOrderIndicator};
  for (size_t i = 0; i < 4; ++i)
    ok &= c.indicators[i].Create({.parent = window, .x = sprites[i]->x, .y = sprites[i]->y,
                                  .bitmapName = sprites[i]->bitmap, .id = sprites[i]->id,
                                  .toolTipId = sprites[i]->toolTip});
  ok &= c.title.Create({.parent = window, .x = L::kTitleImage.x, .y = L::kTitleImage.y,
                        .bitmapName = L::kTitleImage.bitmap, .id = L::kTitleImage.id,
                        .toolTipId = L::kTitleImage.toolTip});

  ok &= BuildPanel(c.normal, L::NormalDisplay(), window, c.fonts);
  ok &= BuildPanel(c.miniPanel, L::MiniDisplay(), window, c.fonts);
  // The mini layout's buttons are made when that layout is first shown: most starts never
  // show it, and each button is a window with four bitmaps.
  if (mini) ok &= MakeMiniButtons();

  SwitchLayout(mini);
  return ok && c.frame;
}

bool PlayerFace::MakeMiniButtons() {
  Controls& c = *c_;
  if (c.miniButtonsMade || !c.window) return true;
  c.miniButtonsMade = true;
  const bool ok = MakeButtons(L::MiniButtons(), c.window, c.miniButtons);
  // What was told to every button before these existed.
  for (const auto& b : c.miniButtons) {
    if (std::ranges::count(c.disabledButtons, GetDlgCtrlID(b->hwnd()))) EnableWindow(b->hwnd(), FALSE);
    if (c.tipsQuiet && b->hasToolTip()) b->tip().SetQuiet(true);
  }
  return ok;
}

void PlayerFace::SwitchLayout(bool mini) {
  Controls& c = *c_;
  if (mini) MakeMiniButtons();
  c.mini = mini;
  if (onLayoutChanged) onLayoutChanged(mini);

  for (const auto& b : c.miniButtons) SetShown(b->hwnd(), mini);
  SetShown(c.miniPanel.panel.hwnd(), mini);
  for (const auto& b : c.normalButtons) SetShown(b->hwnd(), !mini);
  SetShown(c.driveLabel.hwnd(), !mini);
  for (const auto& i : c.indicators) SetShown(i.hwnd(), !mini);
  SetShown(c.title.hwnd(), !mini);
  SetShown(c.bar.hwnd(), !mini);
  SetShown(c.normal.panel.hwnd(), !mini);
  // A disc without audio keeps them hidden in either layout.
  for (L::Item i : {L::Item::TrackNumber, L::Item::Time})
    c.miniPanel.panel.ShowItem(c.miniPanel.of(i), mini && c.trackAndTimeShown);

  if (!c.window) return;
  const L::Frame& f = mini ? L::kMiniFrame : L::kNormalFrame;
  c.frame.reset(LoadSkinBitmap(f.bitmap));
  c.frameSize = BitmapSize(c.frame.get());
  c.palette.reset(BuildPalette(c.frame.get()));
  int w = c.frameSize.cx, h = c.frameSize.cy;

  // The corner stays where it is; a minimised window keeps it in its restored placement.
  if (IsIconic(c.window)) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(c.window, &wp);
    wp.rcNormalPosition.right = wp.rcNormalPosition.left + w;
    wp.rcNormalPosition.bottom = wp.rcNormalPosition.top + h;
    SetWindowPlacement(c.window, &wp);
  } else {
    RECT r;
    GetWindowRect(c.window, &r);
    // A window made at the frame's size is left as it is (under Wine a move to where the
    // window already is costs as much as a real one).
    if (r.right - r.left != w || r.bottom - r.top != h)
      SetWindowPos(c.window, nullptr, r.left, r.top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The region's right and bottom edges are exclusive, so it spans the whole bitmap.
  HRGN region = CreateRoundRectRgn(0, 0, w + 1, h + 1, f.cornerEllipse, f.cornerEllipse);
  if (!SetWindowRgn(c.window, region, TRUE)) DeleteObject(region);
  InvalidateRect(c.window, nullptr, FALSE);
}

bool PlayerFace::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  Controls& c = *c_;
  HWND h = c.window;
  switch (msg) {
    case WM_NCHITTEST:
      result = HTCAPTION;
      return true;
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONDOWN:
      RelayToLabelTips(msg, lp);
      return false;
    case WM_NCLBUTTONDBLCLK:
      if (wp != HTCAPTION) return false;
      OnNcLButtonDblClk();
      result = ui::DefProc(h, msg, wp, lp);
      return true;
    case WM_ACTIVATE:
      OnActivate(LOWORD(wp) != WA_INACTIVE);
      return false;
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
      QuietToolTips(msg == WM_ENTERMENULOOP);
      return false;
    case WM_SETCURSOR:
      if (!OnSetCursor(menuOpen)) return false;
      result = TRUE;
      return true;
    case WM_SIZE:
      if (OnSize(static_cast<UINT>(wp)) && onMinimised) onMinimised();
      return false;
    case WM_ERASEBKGND:
      result = TRUE;
      return true;
    case WM_PAINT:
      OnPaint();
      result = 0;
      return true;
    case WM_PRINTCLIENT:
      PaintFrame(reinterpret_cast<HDC>(wp));
      result = 0;
      return true;
    case WM_PALETTECHANGED:
      result = ui::DefProc(h, msg, wp, lp);
      OnPaletteChanged(reinterpret_cast<HWND>(wp));
      return true;
    case WM_QUERYNEWPALETTE:
      OnQueryNewPalette();
      result = ui::DefProc(h, msg, wp, lp);
      return true;
    case WM_COMMAND:
      if (lp && HIWORD(wp) != BN_CLICKED) return false;
      switch (LOWORD(wp)) {
        case cmd::MiniLayout:
          SwitchLayout(true);
          break;
        case cmd::NormalLayout:
          SwitchLayout(false);
          break;
        case cmd::Minimise:
          ShowWindow(h, SW_MINIMIZE);
          break;
        case cmd::Exit:
          ui::Post(h, WM_CLOSE, 0, 0);
          break;
        default:
          return false;
      }
      result = 0;
      return true;
    default:
      return false;
  }
}

void PlayerFace::OnNcLButtonDblClk() { SwitchLayout(!c_->mini); }

// The whole face answers the hit test as caption, so the labels' tooltips, registered as
// rectangles of the window, never see a client mouse message of their own.
void PlayerFace::RelayToLabelTips(UINT ncMsg, LPARAM screenPoint) {
  Controls& c = *c_;
  if (c.mini || !c.window) return;
  UINT msg = ncMsg == WM_NCMOUSEMOVE ? WM_MOUSEMOVE : ncMsg == WM_NCLBUTTONDOWN ? WM_LBUTTONDOWN : 0;
  if (msg == 0) return;
  POINT pt{GET_X_LPARAM(screenPoint), GET_Y_LPARAM(screenPoint)};
  ScreenToClient(c.window, &pt);
  MSG relayed{c.window, msg, 0, MAKELPARAM(pt.x, pt.y), static_cast<DWORD>(GetMessageTime()), pt};
  auto relay = [&](const SkinToolTip& tip) {
    if (tip) ui::Send(tip.hwnd(), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
  };
  relay(c.title.tip());
  relay(c.driveLabel.tip());
  for (const auto& i : c.indicators) relay(i.tip());
}

void PlayerFace::QuietToolTips(bool quiet) {
  Controls& c = *c_;
  c.tipsQuiet = quiet;
  auto quieten = [quiet](SkinToolTip& tip) { tip.SetQuiet(quiet); };
  for (auto* buttons : {&c.normalButtons, &c.miniButtons})
    for (auto& b : *buttons)
      if (b && b->hasToolTip()) quieten(b->tip());
  quieten(c.bar.tip());
  quieten(c.title.tip());
  quieten(c.driveLabel.tip());
  for (auto& i : c.indicators) quieten(i.tip());
}

void PlayerFace::OnActivate(bool active) { c_->title.SetImage(active ? L::kTitleActive : L::kTitleInactive); }

bool PlayerFace::OnSetCursor(bool open) {
  HCURSOR cursor = LoadResCursor(open ? L::kCursorHand : L::kCursorGrab);
  if (!cursor) return false;
  SetCursor(cursor);
  return true;
}

bool PlayerFace::OnSize(UINT sizeType) {
  if (sizeType == SIZE_MINIMIZED) return true;
  if (sizeType == SIZE_RESTORED || sizeType == SIZE_MAXIMIZED) {
    std::wstring caption = LoadResString(L::kStringCaption);
    if (!caption.empty() && c_->window) ui::SetTitle(c_->window, caption);
  }
  return false;
}

void PlayerFace::OnPaint() {
  Controls& c = *c_;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(c.window, &ps);
  if (IsIconic(c.window)) {
    RECT r;
    GetClientRect(c.window, &r);
    HICON icon = ui::LoadIconResource(kMainIcon);
    int x = (r.right - GetSystemMetrics(SM_CXICON) + 1) / 2;
    int y = (r.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2;
    if (icon) DrawIcon(dc, x, y, icon);
  } else if (c.frame) {
    HPALETTE oldPalette = nullptr;
    if (c.palette) {
      oldPalette = SelectPalette(dc, c.palette.get(), FALSE);
      RealizePalette(dc);
    }
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, c.frame.get());
    const RECT& r = ps.rcPaint;
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, mem, r.left, r.top, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    if (oldPalette) SelectPalette(dc, oldPalette, FALSE);
  }
  EndPaint(c.window, &ps);
}

void PlayerFace::OnPaletteChanged(HWND changedBy) {
  if (changedBy != c_->window) InvalidateRect(c_->window, nullptr, FALSE);
}

void PlayerFace::OnQueryNewPalette() { InvalidateRect(c_->window, nullptr, FALSE); }

void PlayerFace::SetTextLine(int line, const std::u16string& text, COLORREF color) {
  if (line < 1 || line > 3) return;
  Controls::Line& l = c_->lines[static_cast<size_t>(line - 1)];
  COLORREF next = color == kKeepColour ? l.color : color;
  if (text == l.text && next == l.color) return;
  l.text = text;
  l.color = next;
  static constexpr L::Item kLines[3] = {L::Item::Line1, L::Item::Line2, L::Item::Line3};
  std::u32string characters;
  DecodeUtf16(text, characters);
  ShowText(c_->normal, kLines[line - 1], Utf8FromCodePoints(characters), next, &l.tooWide);
}

void PlayerFace::SetTrackNumber(int number) {
  std::string text;
  if (number != 0) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%2d", number);
    text = buf;
  }
  c_->trackText = text;
  ShowText(c_->normal, L::Item::TrackNumber, text, L::kCyan);
  ShowText(c_->miniPanel, L::Item::TrackNumber, text, L::kCyan);
}

void PlayerFace::SetTime(int minutes, int seconds, COLORREF color) {
  std::string text = TimeText(minutes, seconds);
  c_->timeText = text;
  std::optional<COLORREF> col;
  if (color != kKeepColour) col = color;
  ShowText(c_->normal, L::Item::Time, text, col);
  ShowText(c_->miniPanel, L::Item::Time, text, col);
}

void PlayerFace::ShowTrackAndTime(bool show) {
  c_->trackAndTimeShown = show;
  for (PanelItems* p : {&c_->normal, &c_->miniPanel})
    for (L::Item i : {L::Item::TrackNumber, L::Item::Time}) p->panel.ShowItem(p->of(i), show);
}

void PlayerFace::SetStatus(const std::string& statusName) {
  ShowImage(c_->normal, L::Item::Status, statusName);
  ShowImage(c_->miniPanel, L::Item::Status, statusName + "Mini");
  bool active = L::LabelsActiveFor(statusName.c_str());
  ShowImage(c_->normal, L::Item::TrackLabel, active ? L::kTrackLabelActive : L::kTrackLabelInactive);
  ShowImage(c_->normal, L::Item::TimeLabel, active ? L::kTimeLabelActive : L::kTimeLabelInactive);
}

void PlayerFace::SetIndicator(Indicator which, const std::string& bitmapName) {
  c_->indicators[static_cast<size_t>(which)].SetImage(bitmapName);
}

void PlayerFace::SetDriveLabel(const std::string& text) { c_->driveLabel.SetText(text); }

void PlayerFace::ScrollLines() {
  static constexpr L::Item kLines[3] = {L::Item::Line1, L::Item::Line2, L::Item::Line3};
  for (size_t i = 0; i < 3; ++i)
    if (c_->lines[i].tooWide) c_->normal.panel.MoveItem(c_->normal.of(kLines[i]), -L::kScrollStep[i], 0);
}

void PlayerFace::EnableButton(int commandId, bool enabled) {
  std::vector<int>& off = c_->disabledButtons;
  std::erase(off, commandId);
  if (!enabled) off.push_back(commandId);
  for (auto* list : {&c_->normalButtons, &c_->miniButtons})
    for (const auto& b : *list)
      if (GetDlgCtrlID(b->hwnd()) == commandId) EnableWindow(b->hwnd(), enabled);
}

void PlayerFace::EnablePositionBar(bool enabled) { EnableWindow(c_->bar.hwnd(), enabled); }
void PlayerFace::SetBarRange(int maximum) { c_->bar.SetRange(0, maximum, true); }
void PlayerFace::SetBarPos(int value) { c_->bar.SetPos(value, true); }
void PlayerFace::CancelBarDrag() { c_->bar.CancelDrag(); }
bool PlayerFace::BarDragging() const { return c_->bar.isDragging(); }

RECT PlayerFace::ButtonScreenRect(int commandId) const {
  RECT r{};
  if (const SkinButton* b = c_->button(c_->mini, commandId)) GetWindowRect(b->hwnd(), &r);
  return r;
}

void PlayerFace::PaintFrame(HDC dc) const {
  const Controls& c = *c_;
  if (!c.frame) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, c.frame.get());
  BitBlt(dc, 0, 0, c.frameSize.cx, c.frameSize.cy, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

void PlayerFace::Render(HDC dc) const {
  const Controls& c = *c_;
  PaintFrame(dc);
  // Bottom of the sibling order first, as the screen stacks them.
  std::vector<HWND> children;
  for (HWND child = GetWindow(c.window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  for (auto it = children.rbegin(); it != children.rend(); ++it) PrintChild(dc, *it, c.window);
}

}  // namespace deck::player
