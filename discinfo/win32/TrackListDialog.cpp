#include "discinfo/win32/TrackListDialog.h"

#include <commctrl.h>

#include "resources/resource.h"
#include "ui/TextFormat.h"
#include "ui/win32/Calls.h"
#include "ui/win32/Controls.h"

namespace deck {

namespace {
constexpr int kColumns = 3;

std::string TrackName(int number) { return Format(ui::LoadString932(IDS_TRACK_NAME).c_str(), number); }

// The row's data: the position of its element in tracks; -1 for no row.
int RowData(HWND list, int row) {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (row < 0 || !ui::Send(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return -1;
  return static_cast<int>(item.lParam);
}
}  // namespace

bool TrackInfoDialog::Run(HWND owner) { return RunModal(owner, IDD_TRACK_INFO) == IDOK; }

bool TrackInfoDialog::OnInitDialog() {
  ui::SetText(Item(IDC_TI_TITLE), title);
  ui::SetText(Item(IDC_TI_ARTIST), artist);
  ui::SetText(Item(IDC_TI_GROUP), caption);
  return true;
}

bool TrackInfoDialog::OnCommand(int id, int code, HWND control) {
  if (id == IDOK) {
    title = ui::GetText(Item(IDC_TI_TITLE));
    artist = ui::GetText(Item(IDC_TI_ARTIST));
  }
  return Dialog::OnCommand(id, code, control);
}

bool TrackListDialog::Run(HWND owner) { return RunModal(owner, IDD_TRACK_LIST) == IDOK; }

bool TrackListDialog::OnInitDialog() {
  ui::SetText(Item(IDC_TL_TITLE), albumTitle);
  ui::SetText(Item(IDC_TL_ARTIST), albumArtist);
  MakeImageLists();
  HWND list = Item(IDC_TL_LIST);
  ui::Send(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
  MakeColumns();
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const TrackInfo& t = tracks[i];
    const int row = ui::InsertRow(list, static_cast<int>(i), TrackName(t.number), t.IsDataTrack() ? 1 : 0,
                                  static_cast<LPARAM>(i));
    ShowRowTexts(row, t);
  }
  FitColumns();
  ::EnableWindow(Item(IDC_TL_CDTEXT), disc_.hasCdText == 1);
  ::EnableWindow(Item(IDC_TL_EDIT), FALSE);
  return true;
}

void TrackListDialog::MakeImageLists() {
  const struct {
    int cx, cy, which;
  } sizes[] = {{::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), LVSIL_NORMAL},
               {::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), LVSIL_SMALL}};
  for (const auto& s : sizes) {
    HIMAGELIST images = ui::CreateImageList(s.cx, s.cy, ILC_MASK | ILC_COLOR8, 2, 0);
    for (int icon : {IDI_AUDIO_TRACK, IDI_DATA_TRACK}) {  // images 0 and 1
      HICON h = static_cast<HICON>(ui::LoadImageResource(icon, IMAGE_ICON, s.cx, s.cy, 0));
      ui::AddImageListIcon(images, h);
      if (h) ::DestroyIcon(h);
    }
    ui::Send(Item(IDC_TL_LIST), LVM_SETIMAGELIST, s.which, reinterpret_cast<LPARAM>(images));  // the list destroys them with itself
  }
}

void TrackListDialog::MakeColumns() {
  const UINT titles[kColumns] = {IDS_COL_TRACK_NUMBER, IDS_COL_TITLE, IDS_COL_ARTIST};
  for (int c = 0; c < kColumns; ++c) ui::AddColumn(Item(IDC_TL_LIST), c, ui::LoadString932(titles[c]));
}

void TrackListDialog::FitColumns() {
  // The header texts carry full-width spaces, so fitting them makes the columns wide;
  // the last one also takes the rest of the list's width. Measured here: what the list
  // view fits itself leaves out the header's margins on some versions.
  HWND list = Item(IDC_TL_LIST);
  const UINT titles[kColumns] = {IDS_COL_TRACK_NUMBER, IDS_COL_TITLE, IDS_COL_ARTIST};
  const int margins = 6 * ::GetSystemMetrics(SM_CXEDGE) + 4;
  RECT client{};
  ::GetClientRect(list, &client);
  int used = 0;
  for (int c = 0; c < kColumns; ++c) {
    const int text = ui::TextWidth(list, ui::LoadString932(titles[c]));
    int width = text + margins;
    if (c == 0) width += ::GetSystemMetrics(SM_CXSMICON);  // the row's icon sits in the first column
    // The rest, even when a little less than the fit: a few pixels over the list's width
    // would bring a horizontal scroll bar for them, and the header's text still shows.
    if (c == kColumns - 1 && client.right - used >= text) width = client.right - used;
    ui::Send(list, LVM_SETCOLUMNWIDTH, c, MAKELPARAM(width, 0));
    used += width;
  }
}

void TrackListDialog::ShowRowTexts(int row, const TrackInfo& t) {
  ui::SetCell(Item(IDC_TL_LIST), row, 1, t.title);
  ui::SetCell(Item(IDC_TL_LIST), row, 2, t.artist);
}

int TrackListDialog::SelectedTrack() const {
  HWND list = Item(IDC_TL_LIST);
  return RowData(list, static_cast<int>(ui::Send(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)));
}

void TrackListDialog::EditSelected() {
  const int at = SelectedTrack();
  if (at < 0 || static_cast<std::size_t>(at) >= tracks.size()) return;
  TrackInfo& t = tracks[static_cast<std::size_t>(at)];
  TrackInfoDialog info;
  info.caption = TrackName(t.number);
  info.title = t.title;
  info.artist = t.artist;
  if (!info.Run(hwnd())) return;
  t.title = info.title;
  t.artist = info.artist;
  ShowRowTexts(static_cast<int>(ui::Send(Item(IDC_TL_LIST), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)), t);
}

void TrackListDialog::TakeOverCdText() {
  if (disc_.hasCdText != 1) return;
  albumTitle = Cp932FromCdText(disc_.albumCdText, disc_.albumCdText.title);
  albumArtist = Cp932FromCdText(disc_.albumCdText, disc_.albumCdText.performer);
  // Every track, also where the CD-TEXT has nothing for it: the texts replace the titles.
  for (TrackInfo& t : tracks) {
    t.title = Cp932FromCdText(t.cdText, t.cdText.title);
    t.artist = Cp932FromCdText(t.cdText, t.cdText.performer);
  }
  HWND list = Item(IDC_TL_LIST);
  for (int row = 0; row < static_cast<int>(ui::Send(list, LVM_GETITEMCOUNT)); ++row) {
    const int at = RowData(list, row);
    if (at >= 0 && static_cast<std::size_t>(at) < tracks.size()) ShowRowTexts(row, tracks[static_cast<std::size_t>(at)]);
  }
  ui::SetText(Item(IDC_TL_TITLE), albumTitle);
  ui::SetText(Item(IDC_TL_ARTIST), albumArtist);
}

bool TrackListDialog::OnCommand(int id, int code, HWND control) {
  switch (id) {
    case IDC_TL_EDIT: EditSelected(); return true;
    case IDC_TL_CDTEXT: TakeOverCdText(); return true;
    case IDOK:
      albumTitle = ui::GetText(Item(IDC_TL_TITLE));
      albumArtist = ui::GetText(Item(IDC_TL_ARTIST));
      End(IDOK);
      return true;
    default: return Dialog::OnCommand(id, code, control);
  }
}

bool TrackListDialog::OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) {
  if (msg != WM_NOTIFY) return false;
  const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
  if (hdr->idFrom != IDC_TL_LIST) return false;
  if (hdr->code == LVN_ITEMCHANGED) {
    ::EnableWindow(Item(IDC_TL_EDIT), SelectedTrack() >= 0);
  } else if (hdr->code == NM_DBLCLK) {
    EditSelected();
  } else {
    return false;
  }
  result = 0;
  return true;
}

}  // namespace deck
