#pragma once
// What the player model asks of the player window. The window implements it over its
// face and menus; tests implement it with a recorder. Texts are code page 932 bytes but
// the text lines, which may show CD-TEXT of any character code.

#include <cstdint>
#include <string>

namespace deck {

// Minutes or seconds of a time not to be shown.
inline constexpr int kNoTime = 100;

// Colours as the platform's COLORREF: 0x00BBGGRR.
inline constexpr std::uint32_t kWhite = 0x00FFFFFF;
inline constexpr std::uint32_t kYellow = 0x0000FFFF;
inline constexpr std::uint32_t kCyan = 0x00FFFF00;
inline constexpr std::uint32_t kKeepColour = 0xFFFFFFFF;  // the line keeps the colour it has

enum class ModeIndicator { DisplayMode, Repeat, Intro, PlayOrder };

class PlayerView {
 public:
  virtual ~PlayerView() = default;

  virtual void SetIndicator(ModeIndicator which, const std::string& bitmapName) = 0;
  virtual void CheckMenuCommand(int commandId, bool checked) = 0;
  virtual void EnableMenuCommand(int commandId, bool enabled) = 0;
  // Lines 1 to 3 of the normal display.
  virtual void SetTextLine(int line, const std::u16string& text, std::uint32_t colour) = 0;
  virtual void SetDriveLabel(const std::string& text) = 0;
  virtual void SetBarRange(std::int32_t maximum) = 0;
  // A string of the program's string table by id, empty when there is none.
  virtual std::string LoadText(int id) = 0;

  // The displays of both layouts. Status sprite by name ("StatusPlay" ...); the track
  // number shows "%2d" in cyan (0 shows nothing); the time "%2d：%02d" (kNoTime shows nothing).
  virtual void SetStatus(const std::string& statusName) = 0;
  virtual void SetTrackNumber(int number) = 0;
  virtual void SetTime(int minutes, int seconds, std::uint32_t colour) = 0;
  virtual void ShowTrackAndTime(bool show) = 0;
  // Skin buttons by command id (both layouts), and the position bar.
  virtual void EnableButton(int commandId, bool enabled) = 0;
  virtual void EnablePositionBar(bool enabled) = 0;
  virtual void SetBarPos(std::int32_t value) = 0;  // ignored while the user drags
  virtual void CancelBarDrag() = 0;
  // One marquee step of the long text lines.
  virtual void ScrollLines() = 0;
  virtual bool IsMinimised() = 0;
  virtual void SetCaption(const std::string& text) = 0;

  // The 200 ms poll. Starting a running timer or stopping a stopped one does nothing.
  virtual void StartPollTimer() = 0;
  virtual void StopPollTimer() = 0;
  virtual void SetWaitCursor(bool on) = 0;
};

}  // namespace deck
