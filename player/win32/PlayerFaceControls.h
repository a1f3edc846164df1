#pragma once
// The controls of the player window's face, for the face itself and for its tests.

#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "player/Layout.h"
#include "player/win32/PlayerFace.h"
#include "skin/win32/DisplayPanel.h"
#include "skin/win32/PositionBar.h"
#include "skin/win32/SkinButton.h"
#include "skin/win32/SpriteLabel.h"

namespace deck::player {

struct PanelItems {
  skin::DisplayPanel panel;
  std::array<int, 8> index;  // by layout::Item; −1 when the item is missing
  int of(layout::Item i) const { return index[static_cast<size_t>(i)]; }
};

struct PlayerFace::Controls {
  HWND window = nullptr;
  bool mini = false;
  skin::GdiHandle<HBITMAP> frame;
  SIZE frameSize{};
  skin::GdiHandle<HPALETTE> palette;
  std::vector<skin::GdiHandle<HFONT>> fonts;

  std::vector<std::unique_ptr<skin::SkinButton>> normalButtons;
  std::vector<std::unique_ptr<skin::SkinButton>> miniButtons;  // made when the mini layout is first shown
  bool miniButtonsMade = false;
  std::vector<int> disabledButtons;  // command ids, also for mini buttons made later
  bool tipsQuiet = false;
  skin::PositionBar bar;
  skin::TextLabel driveLabel;
  std::array<skin::SpriteLabel, 4> indicators;  // by Indicator
  skin::SpriteLabel title;
  PanelItems normal;
  PanelItems miniPanel;

  struct Line {
    std::u16string text;
    COLORREF color = layout::kWhite;
    bool tooWide = false;
  };
  std::array<Line, 3> lines;
  std::string trackText, timeText;
  bool trackAndTimeShown = true;  // false while the disc has no audio

  const skin::SkinButton* button(bool inMini, int id) const;
};

}  // namespace deck::player
