#pragma once
// Where everything of the player window's face sits in the two layouts, with its ids,
// bitmaps, tooltip strings and notification messages.

#include <cstdint>
#include <span>

#include "player/CommandIds.h"

namespace deck::player::layout {

inline constexpr uint32_t Rgb(int r, int g, int b) {
  return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
}
inline constexpr uint32_t kWhite = Rgb(255, 255, 255);
inline constexpr uint32_t kCyan = Rgb(0, 255, 255);
inline constexpr uint32_t kYellow = Rgb(255, 255, 0);
inline constexpr uint32_t kGreen = Rgb(0, 255, 0);

struct Frame {
  const char* bitmap;
  int width, height;
  int cornerEllipse;  // width and height of the ellipse that cuts the region's corners
};
inline constexpr Frame kNormalFrame{"MAINFRAMEBMP", 328, 175, 15};
inline constexpr Frame kMiniFrame{"MainFrameMini", 138, 50, 1};

struct ButtonLayout {
  int id;
  int x, y;
  int width, height;  // of image 1 in the artwork; the button takes the bitmap's real size
  const char* stem;   // images stem1 .. stem4: normal, pressed, pointer over, disabled
  int toolTip;        // string id
  unsigned notify;    // posted mouse states; 0 = none
};

std::span<const ButtonLayout> NormalButtons();  // 19
std::span<const ButtonLayout> MiniButtons();    // 9

struct SpriteLayout {
  int id;
  int x, y, width, height;
  const char* bitmap;  // the first image
  int toolTip;
};

inline constexpr SpriteLayout kTitleImage{1134, 49, 1, 186, 19, "BmpActive1", 102};
inline constexpr const char* kTitleActive = "BmpActive1";
inline constexpr const char* kTitleInactive = "BmpActive2";
inline constexpr SpriteLayout kDisplayModeIndicator{1094, 256, 50, 16, 16, "BmpDmTrack", 126};
inline constexpr SpriteLayout kRepeatIndicator{1114, 256, 70, 16, 16, "BmpRpmNon", 128};
inline constexpr SpriteLayout kIntroIndicator{1104, 256, 90, 16, 16, "BmpIntroOff", 127};
inline constexpr SpriteLayout kPlayOrderIndicator{1124, 256, 110, 16, 16, "BmpPmNormal", 129};

struct TextLabelLayout {
  int id;
  int x, y, width, height;
  uint32_t color;
  bool bold;
  int toolTip;
};
inline constexpr TextLabelLayout kDriveLabel{1034, 256, 30, 18, 18, kGreen, true, 106};

struct BarLayout {
  int id;
  int x, y;
  const char* bar;
  const char* thumb;
  int toolTip;
  unsigned notify;
};
inline constexpr BarLayout kPositionBar{0, 65, 138, "SliderFrameBmp", "SliderSumBmp", 180, cmd::PositionBarDrag};

enum class Item { Line1, Line2, Line3, TrackLabel, TimeLabel, Status, TrackNumber, Time };

struct ItemLayout {
  Item item;
  bool text;        // text or image
  int x, y;
  int fontHeight;   // text: pixel height of the font
  bool bold;
  uint32_t color;
  const char* image;  // image: the first bitmap
};

struct PanelLayout {
  int x, y;
  const char* background;
  int width, height;
  std::span<const ItemLayout> items;
};

const PanelLayout& NormalDisplay();
const PanelLayout& MiniDisplay();

// Status sprites: the mini display's name is the normal one with "Mini" appended; the
// track and time labels are active with these three only.
inline constexpr const char* kStatusNames[] = {"StatusNotReady", "StatusStop", "StatusPlay", "StatusPause",
                                               "StatusDataDisc"};
bool LabelsActiveFor(const char* statusName);

inline constexpr const char* kTrackLabelActive = "TitleTrackAct";
inline constexpr const char* kTrackLabelInactive = "TitleTrackUnAct";
inline constexpr const char* kTimeLabelActive = "TitleTimeAct";
inline constexpr const char* kTimeLabelInactive = "TitleTimeUnAct";

inline constexpr int kCursorHand = 129;  // over buttons and the bar, and while a menu is open
inline constexpr int kCursorGrab = 130;  // over the face
inline constexpr int kStringCaption = 102;
inline constexpr int kStringFontFace = 134;

// Pixels a long line moves per poll.
inline constexpr int kScrollStep[3] = {1, 2, 2};

}  // namespace deck::player::layout
