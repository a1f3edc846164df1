#include "discinfo/win32/CdTextDialog.h"

#include "discinfo/CdTextView.h"
#include "resources/resource.h"
#include "ui/TextFormat.h"
#include "ui/win32/Calls.h"
#include "ui/win32/Controls.h"

namespace deck {

namespace {
constexpr LPARAM kAlbumLine = 256;
}  // namespace

void CdTextDialog::Run(HWND owner) { RunModal(owner, IDD_CDTEXT); }

bool CdTextDialog::OnInitDialog() {
  HWND blocks = Item(IDC_CDT_BLOCK);
  const std::string blockFormat = ui::LoadString932(IDS_CDTEXT_BLOCK);
  for (int b = 0; b < 8; ++b)
    if (disc_.cdTextBlocks & (1 << b)) ui::AddComboLine(blocks, Format(blockFormat.c_str(), b), b);
  if (ui::Send(blocks, CB_GETCOUNT, 0, 0) < 2) {
    ::EnableWindow(blocks, FALSE);
    ::EnableWindow(Item(IDC_CDT_BLOCK_GROUP), FALSE);
  }

  HWND tracks = Item(IDC_CDT_TRACKS);
  const std::string album = ui::LoadString932(IDS_CDTEXT_ALBUM), trackFormat = ui::LoadString932(IDS_CDTEXT_TRACK);
  ui::AddListLine(tracks, album, kAlbumLine);
  for (std::size_t i = 0; i < disc_.tracks.size(); ++i) {
    const int number = disc_.tracks[i].number;
    ui::AddListLine(tracks, number == 0 ? album : Format(trackFormat.c_str(), number), static_cast<LPARAM>(i));
  }
  if (ui::Send(tracks, LB_GETCOUNT, 0, 0) == 0) {
    End(IDCANCEL);
    return true;
  }
  ui::Send(blocks, CB_SETCURSEL, 0, 0);
  ui::Send(tracks, LB_SETCURSEL, 0, 0);
  Show();
  return true;
}

void CdTextDialog::Show() {
  HWND blocks = Item(IDC_CDT_BLOCK), tracks = Item(IDC_CDT_TRACKS);
  const LRESULT blockLine = ui::Send(blocks, CB_GETCURSEL, 0, 0);
  const LRESULT trackLine = ui::Send(tracks, LB_GETCURSEL, 0, 0);
  if (blockLine == CB_ERR || trackLine == LB_ERR) return;

  const int block = static_cast<int>(ui::Send(blocks, CB_GETITEMDATA, blockLine, 0));
  if (block != appliedBlock) {
    disc_.ApplyCdTextBlock(block);
    appliedBlock = block;
  }
  const LPARAM data = ui::Send(tracks, LB_GETITEMDATA, trackLine, 0);
  const CdTextFields* fields = &disc_.albumCdText;
  if (data != kAlbumLine) {
    if (data < 0 || static_cast<std::size_t>(data) >= disc_.tracks.size()) return;
    fields = &disc_.tracks[static_cast<std::size_t>(data)].cdText;
  }
  CdTextLabels labels;
  const UINT ids[6] = {IDS_CDTEXT_TITLE,    IDS_CDTEXT_PERFORMER, IDS_CDTEXT_SONGWRITER,
                       IDS_CDTEXT_COMPOSER, IDS_CDTEXT_ARRANGER,  IDS_CDTEXT_MESSAGE};
  for (std::size_t i = 0; i < labels.size(); ++i) labels[i] = ui::LoadString932(ids[i]);
  ui::SetUnicodeText(Item(IDC_CDT_TEXT), CdTextFieldsText(disc_, block, *fields, labels));
}

bool CdTextDialog::OnCommand(int id, int code, HWND control) {
  if ((id == IDC_CDT_BLOCK && code == CBN_SELCHANGE) || (id == IDC_CDT_TRACKS && code == LBN_SELCHANGE)) {
    Show();
    return true;
  }
  return Dialog::OnCommand(id, code, control);
}

}  // namespace deck
