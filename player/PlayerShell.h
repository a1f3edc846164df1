#pragma once
// What only the player window can do when a command asks for it: its layouts, the help
// and about boxes, topmost, and the modal dialogs. The model decides when and on what
// they run (polling stopped, a copy of the disc); the window shows them. Native tests
// answer the dialogs themselves.

#include <cstdint>
#include <string>
#include <vector>

#include "cdrom/CdEngine.h"
#include "discinfo/DiscInfo.h"

namespace deck {

// What the track-list dialog edits: the album's texts and a copy of the track list whose
// title and artist the user may change.
struct TitleEdit {
  std::string albumTitle;
  std::string albumArtist;
  std::vector<TrackInfo> tracks;
};

// What the options dialog edits.
struct OptionValues {
  bool alwaysOnTop = false;
  bool restorePosition = false;
  bool autoPlay = false;
  bool stopOnExit = true;
  std::int32_t introTime = 10;
  bool digitalPlayback = false;
  // Saving tracks: the read offset correction (none: the drive's known one) and secure reading.
  bool haveReadOffset = false;
  std::int32_t readOffset = 0;
  bool secureRip = false;
  bool operator==(const OptionValues&) const = default;
};

class PlayerShell {
 public:
  virtual ~PlayerShell() = default;

  virtual void ShowAbout() {}
  virtual void ShowHelp() {}
  virtual void SwitchLayout(bool mini) {}
  virtual void Minimise() {}
  virtual void Close() {}
  virtual void SetTopmost(bool on) {}
  // A message box over the window with its caption, a warning sign and OK.
  virtual void ShowWarning(const std::u16string& text) {}

  // The dialogs; those with a result return true when closed with OK.
  virtual bool EditTitles(const DiscInfo& working, TitleEdit& edit) { return false; }
  virtual bool EditPlayOrder(CdEngine& engine, const DiscInfo& working, PlayList& program) { return false; }
  // The WAV export on a working copy. folder comes in as the stored save path and goes
  // out as the dialog's destination folder, however the dialog closed.
  virtual void ExportWav(CdEngine& engine, DiscInfo& working, std::string& folder) {}
  // The CD-TEXT viewer works on the player's own disc: the block it applies stays.
  virtual void ShowCdText(DiscInfo& disc) {}
  virtual bool EditOptions(OptionValues& values) { return false; }
};

}  // namespace deck
