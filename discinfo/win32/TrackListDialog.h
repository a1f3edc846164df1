#pragma once
// The title dialogs: the album's texts and every track in a list (TrackListDialog), and
// one track's title and artist (TrackInfoDialog). They edit copies; the caller takes the
// results after OK.

#include <windows.h>

#include <string>
#include <vector>

#include "discinfo/DiscInfo.h"
#include "ui/win32/Dialog.h"

namespace deck {

class TrackInfoDialog : public ui::Dialog {
 public:
  bool Run(HWND owner);

  std::string caption;  // the group box's text
  std::string title;
  std::string artist;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
};

class TrackListDialog : public ui::Dialog {
 public:
  // Copies the disc's track list; the caller sets the album texts before running it.
  explicit TrackListDialog(const DiscInfo& disc) : tracks(disc.tracks), disc_(disc) {}
  bool Run(HWND owner);

  std::vector<TrackInfo> tracks;
  std::string albumTitle;
  std::string albumArtist;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) override;

 private:
  void MakeImageLists();
  void MakeColumns();
  void FitColumns();
  // The position in tracks of the selected row's element; -1 for none.
  int SelectedTrack() const;
  void EditSelected();
  void TakeOverCdText();
  void ShowRowTexts(int row, const TrackInfo& t);

  const DiscInfo& disc_;
};

}  // namespace deck
