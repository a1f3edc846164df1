#pragma once
// A player window that records what the model asks of it, one line per call.

#include <map>
#include <string>
#include <vector>

#include "player/PlayerView.h"
#include "resources/resource.h"

namespace deck::test {

class RecordingView : public PlayerView {
 public:
  std::vector<std::string> calls;
  std::map<int, std::string> lines;           // line -> text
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
  void SetTextLine(int line, const std::string& text, std::uint32_t colour) override {
    lines[line] = text;
    if (colour != kKeepColour) lineColours[line] = colour;
    calls.push_back("line " + std::to_string(line) + " " + text);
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
      default: return "";
    }
  }
  void StartPollTimer() override { timerRunning = true; }
  void StopPollTimer() override { timerRunning = false; }
  void SetWaitCursor(bool on) override { waitDepth += on ? 1 : -1; }
};

}  // namespace deck::test
