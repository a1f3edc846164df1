#pragma once
// A player window that records what the model asks of it, one line per call.

#include <map>
#include <string>
#include <vector>

#include "platform/TextCodec.h"
#include "player/PlayerView.h"
#include "resources/resource.h"

namespace deck::test {

class RecordingView : public PlayerView {
 public:
  std::vector<std::string> calls;
  std::map<int, std::string> lines;           // line -> text, as code page 932
  std::map<int, std::u16string> shownLines;   // line -> text as shown
  std::map<int, std::uint32_t> lineColours;   // line -> colour
  std::map<int, bool> checked, enabled;       // menu command -> state
  std::map<ModeIndicator, std::string> indicators;
  std::string driveLabel;
  std::int32_t barRange = -1;
  bool timerRunning = false;
  int waitDepth = 0;

  void SetIndicator(ModeIndicator which, const std::string& name) override {
    indicators[which] = name;
    calls.push_back("indicator " + name);
  }
  void CheckMenuCommand(int id, bool on) override {
    checked[id] = on;
    calls.push_back((on ? "check " : "uncheck ") + std::to_string(id));
  }
  void EnableMenuCommand(int id, bool on) override {
    enabled[id] = on;
    calls.push_back((on ? "enable " : "grey ") + std::to_string(id));
  }
  void SetTextLine(int line, const std::u16string& text, std::uint32_t colour) override {
    std::u32string characters;
    DecodeUtf16(text, characters);
    lines[line] = Cp932FromCodePoints(characters);
    shownLines[line] = text;
    if (colour != kKeepColour) lineColours[line] = colour;
    calls.push_back("line " + std::to_string(line) + " " + lines[line]);
  }
  void SetDriveLabel(const std::string& text) override {
    driveLabel = text;
    calls.push_back("drive " + text);
  }
  void SetBarRange(std::int32_t maximum) override { barRange = maximum; }
  std::string LoadText(int id) override {
    switch (id) {
      case IDS_DRIVE_LETTER_LINE: return "DRIVE %c\x81\x46";  // "DRIVE %c：" in code page 932
      case IDS_DRIVE_NUMBER_LINE: return "DRIVE No.%d";
      case IDS_NO_AUDIO_TRACKS: return "no audio";
      case IDS_NO_SOUND_DEVICE: return "no sound device";
      case IDS_NOT_READY: return "NOT READY";
      case IDS_CAPTION: return "Corvane CD PLAYER";
      case IDS_DRIVE_MENU_LETTER: return "drive %c";
      case IDS_DRIVE_MENU_NUMBER: return "drive %d";
      case IDS_TRACK_MENU_GROUP: return "%d - %d";
      case IDS_TRACK_MENU_ITEM: return "T%2d [ %s ]";
      case IDS_DB_NOT_SAVED: return "[%s] not saved: %s";
      case IDS_DB_REFUSED: return "read-only";
      case IDS_DB_IN_USE: return "in use";
      case IDS_DB_FOREIGN: return "foreign";
      case IDS_DB_DAMAGED: return "damaged at %u";
      case IDS_DB_DISK_FULL: return "disk full";
      default: return "";
    }
  }
  std::string status;
  int trackNumber = -1, minutes = -1, seconds = -1;
  std::uint32_t timeColour = 0;
  bool trackAndTimeShown = false, minimised = false, barEnabled = false;
  std::int32_t barPos = -1;
  std::map<int, bool> buttons;
  std::string captionText;
  int scrolls = 0, barCancels = 0;
  void SetStatus(const std::string& name) override {
    status = name;
    calls.push_back("status " + name);
  }
  void SetTrackNumber(int n) override { trackNumber = n; }
  void SetTime(int m, int s, std::uint32_t colour) override {
    minutes = m;
    seconds = s;
    timeColour = colour;
  }
  void ShowTrackAndTime(bool show) override { trackAndTimeShown = show; }
  void EnableButton(int id, bool on) override { buttons[id] = on; }
  void EnablePositionBar(bool on) override { barEnabled = on; }
  void SetBarPos(std::int32_t v) override { barPos = v; }
  void CancelBarDrag() override { ++barCancels; }
  void ScrollLines() override { ++scrolls; }
  bool IsMinimised() override { return minimised; }
  void SetCaption(const std::string& text) override {
    captionText = text;
    calls.push_back("caption " + text);
  }
  void StartPollTimer() override { timerRunning = true; }
  void StopPollTimer() override { timerRunning = false; }
  void SetWaitCursor(bool on) override { waitDepth += on ? 1 : -1; }
};

}  // namespace deck::test
