// The player window's dialogs: each runs modally over the window on what the model
// handed it.
#include "player/win32/OptionsDialog.h"
#include "discinfo/win32/CdTextDialog.h"
#include "discinfo/win32/PlayOrderDialog.h"
#include "discinfo/win32/TrackListDialog.h"
#include "player/win32/CCDPlayWnd.h"
#include "resources/resource.h"
#include "ui/win32/MessageBox.h"

namespace deck {

bool CCDPlayWnd::EditTitles(const DiscInfo& working, TitleEdit& edit) {
  TrackListDialog dialog(working);
  dialog.albumTitle = edit.albumTitle;
  dialog.albumArtist = edit.albumArtist;
  if (!dialog.Run(hwnd())) return false;
  edit.albumTitle = dialog.albumTitle;
  edit.albumArtist = dialog.albumArtist;
  edit.tracks = dialog.tracks;
  return true;
}

bool CCDPlayWnd::EditPlayOrder(CdEngine& engine, const DiscInfo& working, PlayList& program) {
  PlayOrderDialog dialog(&engine, working);
  if (!dialog.Run(hwnd())) return false;
  program = dialog.program;
  return true;
}

void CCDPlayWnd::ShowCdText(DiscInfo& disc) { CdTextDialog(disc).Run(hwnd()); }

void CCDPlayWnd::ShowWarning(const std::u16string& text) {
  ui::ShowMessage(hwnd(), std::wstring(text.begin(), text.end()), ui::LoadText(IDS_CAPTION), MB_OK | MB_ICONEXCLAMATION);
}

bool CCDPlayWnd::EditOptions(OptionValues& values) { return OptionsDialog(values).Run(hwnd()); }

}  // namespace deck
