#include "player/Layout.h"

#include <string_view>

#include "player/CommandIds.h"

namespace deck::player::layout {

namespace {

constexpr ButtonLayout kNormal[] = {
    {cmd::Exit, 16, 1, 29, 19, "PowBtnBmp", 124, 0},
    {cmd::Minimise, 244, 1, 18, 19, "SmallBtnBmp", 125, 0},
    {cmd::MiniLayout, 263, 1, 19, 19, "SizeMiniBmp", 184, 0},
    {cmd::Help, 283, 1, 18, 19, "HelpBtnBmp", 131, cmd::HelpButton},
    {cmd::DriveButtonId, 281, 28, 32, 17, "DriveBtnBmp", 132, cmd::DriveSelect},
    {cmd::DisplayModeButtonId, 281, 48, 32, 17, "DispBtnBmp", 126, cmd::DisplayModeButton},
    {cmd::RepeatButtonId, 281, 68, 32, 17, "RepeatBtnBmp", 114, cmd::RepeatButton},
    {cmd::IntroButtonId, 281, 88, 32, 17, "IntroBtnBmp", 113, cmd::IntroButton},
    {cmd::PlayOrderButtonId, 281, 108, 32, 17, "ModeBtnBmp", 115, cmd::PlayOrderButton},
    {cmd::RewindButton, 15, 138, 31, 13, "RewBtnBmp", 123, cmd::Rewind},
    {cmd::FastForwardButton, 221, 138, 31, 13, "FfBtnBmp", 120, cmd::FastForward},
    {cmd::OptionsButtonId, 269, 138, 44, 16, "ToolBtnBmp", 133, cmd::OptionsButton},
    {cmd::Play, 15, 156, 37, 16, "PlayBtnBmp", 117, 0},
    {cmd::Pause, 55, 156, 37, 16, "PauseBtnBmp", 118, 0},
    {cmd::Stop, 95, 156, 37, 16, "StopBtnBmp", 116, 0},
    {cmd::Previous, 135, 156, 37, 16, "BackBtnBmp", 119, 0},
    {cmd::Next, 175, 156, 37, 16, "NextBtnBmp", 122, 0},
    {cmd::Eject, 215, 156, 37, 16, "EjectBtnBmp", 121, 0},
    {cmd::TrackSelectButton, 269, 156, 44, 16, "TrackBtnBmp", 130, cmd::TrackSelect},
};

constexpr ButtonLayout kMini[] = {
    {cmd::Exit, 5, 1, 13, 13, "MiniPow", 124, 0},
    {cmd::Minimise, 95, 1, 13, 12, "MiniIcon", 125, 0},
    {cmd::NormalLayout, 107, 1, 13, 13, "SizeNormal", 185, 0},
    {cmd::Help, 119, 1, 13, 13, "MiniHelp", 131, cmd::HelpButton},
    {cmd::Play, 6, 25, 22, 22, "MiniPlayBtn", 117, 0},
    {cmd::Pause, 28, 25, 22, 22, "MiniPauseBtn", 118, 0},
    {cmd::Stop, 50, 25, 22, 22, "MiniStopBtn", 116, 0},
    {cmd::Eject, 72, 25, 22, 22, "MiniEjectBtn", 121, 0},
    {cmd::TrackSelectButton, 97, 25, 32, 21, "MiniTrack", 130, cmd::TrackSelect},
};

constexpr ItemLayout kNormalItems[] = {
    {Item::Line1, true, 3, 0, 14, true, kWhite, nullptr},
    {Item::Line2, true, 3, 20, 14, true, kWhite, nullptr},
    {Item::Line3, true, 3, 37, 14, true, kWhite, nullptr},
    {Item::TrackLabel, false, 95, 68, 0, false, 0, kTrackLabelInactive},
    {Item::TimeLabel, false, 146, 68, 0, false, 0, kTimeLabelInactive},
    {Item::Status, false, 35, 71, 0, false, 0, "StatusNotReady"},
    {Item::TrackNumber, true, 96, 76, 22, false, kCyan, nullptr},
    {Item::Time, true, 151, 80, 16, false, kCyan, nullptr},
};

constexpr ItemLayout kMiniItems[] = {
    {Item::Status, false, 7, 7, 0, false, 0, "StatusNotReadyMini"},
    {Item::TrackNumber, true, 21, 6, 15, false, kCyan, nullptr},
    {Item::Time, true, 40, 9, 12, false, kWhite, nullptr},
};

const PanelLayout kNormalPanel{22, 29, "SpriteFrame", 216, 98, kNormalItems};
const PanelLayout kMiniPanel{18, 1, "SpriteFrameMini", 77, 24, kMiniItems};

}  // namespace

std::span<const ButtonLayout> NormalButtons() { return kNormal; }
std::span<const ButtonLayout> MiniButtons() { return kMini; }
const PanelLayout& NormalDisplay() { return kNormalPanel; }
const PanelLayout& MiniDisplay() { return kMiniPanel; }

bool LabelsActiveFor(const char* statusName) {
  std::string_view s = statusName ? statusName : "";
  return s == "StatusStop" || s == "StatusPlay" || s == "StatusPause";
}

}  // namespace deck::player::layout
