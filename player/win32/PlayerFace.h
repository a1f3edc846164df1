#pragma once
// The face of the player window: every skinned control of both layouts, the frame
// bitmap with its region and palette, and the window messages that belong to the look
// (hit test, double-click, activation, cursor, size, paint, palette). The player window
// forwards those messages here and drives the displays through the setters.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

namespace deck::player {

enum class Indicator { DisplayMode, Repeat, Intro, PlayOrder };

class PlayerFace {
 public:
  PlayerFace();
  ~PlayerFace();
  PlayerFace(const PlayerFace&) = delete;
  PlayerFace& operator=(const PlayerFace&) = delete;

  // Called whenever the layout changes (buttons, double-click, Create), so the owner can
  // keep the setting.
  std::function<void(bool mini)> onLayoutChanged;
  // Called when the window is minimised: the owner forgets the caption it set last, so
  // the next poll sets the minimised caption.
  std::function<void()> onMinimised;
  // While a popup menu of the window is open the cursor is the pointing hand.
  bool menuOpen = false;

  // Creates the controls as children of the player window and shows the given layout;
  // the mini layout's buttons come when that layout is first shown. The window should be
  // a borderless popup.
  bool Create(HWND window, bool mini);
  void SwitchLayout(bool mini);
  bool mini() const;

  // The face's share of the player window's messages: hit test, double-click, activation,
  // menu loop, cursor, size, paint, palette and the layout, minimise and exit commands. True when the
  // message is done with result; false when the window goes on with its own handling
  // (the face may have acted, as on activation and size).
  bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

  // The same, one message at a time, for a window that dispatches them itself.
  LRESULT OnNcHitTest() const { return HTCAPTION; }
  void OnNcLButtonDblClk();  // switches layout; then default handling
  // WM_NCMOUSEMOVE and WM_NCLBUTTONDOWN (screen point): handed to the labels' tooltips as
  // the client mouse messages they would see without the caption hit test.
  void RelayToLabelTips(UINT ncMsg, LPARAM screenPoint);
  void OnActivate(bool active);
  bool OnSetCursor(bool menuOpen);  // true: cursor set, return TRUE
  // Restored or maximised: the plain caption comes back. Returns true when minimised:
  // the owner then forgets the caption it set last, so the next poll sets it again.
  bool OnSize(UINT sizeType);
  void OnPaint();
  void OnPaletteChanged(HWND changedBy);  // after default handling
  void OnQueryNewPalette();               // before default handling

  // Displays. Texts are code page 932 bytes. Lines are 1 to 3 (normal layout only); a
  // line is redrawn only when its text or colour differs from what it shows.
  // kKeepColour (0xFFFFFFFF) keeps the line's colour.
  void SetTextLine(int line, const std::u16string& text, COLORREF color);
  void SetTrackNumber(int number);                     // both displays; 0 shows nothing
  void SetTime(int minutes, int seconds, COLORREF color);  // both displays; 100 shows nothing
  void ShowTrackAndTime(bool show);                    // both displays
  // "StatusPlay" and the like: the mini display takes the name with "Mini" appended; the
  // track and time labels follow (active with stop, play and pause).
  void SetStatus(const std::string& statusName);
  void SetIndicator(Indicator which, const std::string& bitmapName);
  void SetDriveLabel(const std::string& text);
  // One step of the marquee of every long line (line 1 by 1 pixel, lines 2 and 3 by 2).
  void ScrollLines();

  // Buttons with this command id in both layouts; the position bar is the Previous/Next
  // row's companion and has its own setter.
  void EnableButton(int commandId, bool enabled);
  void EnablePositionBar(bool enabled);
  void SetBarRange(int maximum);  // minimum 0, redrawn
  void SetBarPos(int value);      // ignored during a drag
  void CancelBarDrag();           // posts phase 4 when a drag is running
  bool BarDragging() const;

  // While a menu of the window is open every tooltip is hidden and kept from showing, so
  // none covers the menu's items; false lets them show again. The menu loop's enter and
  // exit messages call it.
  void QuietToolTips(bool quiet);

  // Screen rectangle of the visible button with this id (popup menus open at its right
  // edge); empty when there is none in the current layout.
  RECT ButtonScreenRect(int commandId) const;

  // Paints the face with every visible control into dc (window coordinates), as the
  // screen would show it; for review pictures and tests.
  void Render(HDC dc) const;

  struct Controls;
  const Controls& controls() const { return *c_; }
  Controls& controls() { return *c_; }

 private:
  void PaintFrame(HDC dc) const;
  bool MakeMiniButtons();  // once, with what was set on every button before

  std::unique_ptr<Controls> c_;
};

}  // namespace deck::player
