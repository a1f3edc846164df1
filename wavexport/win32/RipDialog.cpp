#include "wavexport/win32/RipDialog.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "discinfo/TextCodes.h"
#include "platform/ErrorText.h"
#include "platform/win32/Text.h"
#include "resources/resource.h"
#include "ui/TextFormat.h"
#include "ui/win32/Calls.h"
#include "ui/win32/MessageBox.h"
#include "wavexport/win32/DialogText.h"
#include "wavexport/win32/TrackFileDialog.h"

// The list view's macros send through the window layer, in the machine's form.
#undef SNDMSG
#define SNDMSG ::deck::ui::Send

namespace deck::wav {

namespace {

// Clicks at most this far from the row's left edge land on its check box image.
constexpr int kCheckBoxWidth = 16;

// After showing a progress notice the dialog waits this long before it lets the worker
// post the next: the queue then stays free for input and painting, and a timer's message
// comes only when nothing else is waiting.
constexpr UINT_PTR kProgressTimer = 1;
constexpr UINT kProgressPauseMs = 50;

std::string Format(const std::string& format, int number) {
  char buf[256];
  std::snprintf(buf, sizeof buf, format.c_str(), number);
  return buf;
}

HIMAGELIST CheckImages(int size) {
  HIMAGELIST list = ui::CreateImageList(size, size, ILC_COLOR8 | ILC_MASK, 2, 0);
  for (int id : {IDI_CHECK_OFF, IDI_CHECK_ON}) {
    auto icon = static_cast<HICON>(
        ui::LoadImageResource(static_cast<UINT>(id), IMAGE_ICON, size, size, 0));
    ui::AddImageListIcon(list, icon);
    ::DestroyIcon(icon);
  }
  return list;
}

}  // namespace

RipDialog::RipDialog(Roles<Files, Devices, Process> sys, CdEngine& engine, const DiscInfo& disc, ShellServices& shell)
    : sys_(sys), engine_(engine), disc_(disc), shell_(shell) {
  context_.jobs = &jobs_;
  context_.engine = &engine_;
  context_.files = &sys_.files;
  context_.message = WM_RIP_NOTIFY;
  context_.cancel = &cancel_;
  context_.progress = &progress_;
  context_.failure = &failure_;
}

RipDialog::~RipDialog() {
  // A worker still reading would post to a dialog that is gone: it is told to stop and
  // waited for (the thread object's destructor waits).
  cancel_ = 1;
  thread_.reset();
  ui::DestroyImageList(largeIcons_);
  ui::DestroyImageList(smallIcons_);
}

INT_PTR RipDialog::Run(HWND parent) { return RunModal(parent, IDD_RIP); }

bool RipDialog::OnInitDialog() {
  notices_ = std::make_unique<RipNoticeWindow>(hwnd());
  context_.window = notices_.get();
  EnterState(false);
  rows_.Fill(disc_);
  if (rows_.rows().empty()) {
    ShowOwnedMessage(hwnd(), LoadString932(IDS_NO_AUDIO_TRACKS), MB_OK | MB_ICONSTOP);
    End(IDCANCEL);
    return true;
  }
  largeIcons_ = CheckImages(::GetSystemMetrics(SM_CXICON));
  smallIcons_ = CheckImages(::GetSystemMetrics(SM_CXSMICON));
  ListView_SetImageList(List(), largeIcons_, LVSIL_NORMAL);
  ListView_SetImageList(List(), smallIcons_, LVSIL_SMALL);
  ListView_SetExtendedListViewStyleEx(List(), LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  FillList();
  ShowTotal();
  ui::Send(Item(IDC_RIP_TRACK_PROGRESS), PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  ui::Send(Item(IDC_RIP_RUN_PROGRESS), PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  ::CheckDlgButton(hwnd(), IDC_RIP_MAX_SPEED, maxSpeed_ ? BST_CHECKED : BST_UNCHECKED);
  return true;
}

void RipDialog::FillList() {
  HWND list = List();
  const int headings[] = {IDS_COL_TRACK_NUMBER, IDS_COL_TIME, IDS_COL_SIZE, IDS_COL_DESTINATION};
  for (int c = 0; c < 4; ++c) {
    ui::AddColumn(list, c, LoadString932(headings[c]));
  }
  const std::string nameFormat = LoadString932(IDS_TRACK_NAME);
  for (std::size_t i = 0; i < rows_.rows().size(); ++i) {
    const TrackInfo& t = rows_.TrackOf(i);
    const int at = labels_.InsertRow(list, static_cast<int>(i), RowTitle(t, nameFormat), 0,
                                 ItemValue(rows_.rows()[i].trackIndex, false));
    ui::SetCell(list, at, 1, LengthText(t.length));
    ui::SetCell(list, at, 2, SizeText(static_cast<std::uint32_t>(t.length)));
  }
  // Each column as wide as the wider of its heading and its contents. The heading is
  // measured here: not every version of the list view counts its margins when asked to.
  constexpr int kHeadingMargin = 16;
  for (int c = 0; c < 4; ++c) {
    ListView_SetColumnWidth(list, c, LVSCW_AUTOSIZE);
    const int heading = ui::TextWidth(list, LoadString932(headings[c])) + kHeadingMargin;
    if (ListView_GetColumnWidth(list, c) < heading) ListView_SetColumnWidth(list, c, heading);
  }
}

void RipDialog::SetCheck(int row, CheckOp op) {
  if (row < 0 || !rows_.SetCheck(static_cast<std::size_t>(row), op)) return;
  const RipRow& r = rows_.rows()[row];
  LVITEMA item{};  // no text: the ANSI message serves both forms
  item.mask = LVIF_PARAM | LVIF_IMAGE;
  item.iItem = row;
  item.lParam = ItemValue(r.trackIndex, r.checked);
  item.iImage = r.checked ? 1 : 0;
  ui::Send(List(), LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  ShowTotal();
  ::EnableWindow(Item(IDC_RIP_START), rows_.totalSectors() != 0);
}

void RipDialog::ShowTotal() { SetItemText(hwnd(), IDC_RIP_TOTAL, TotalText(rows_.totalSectors())); }

void RipDialog::ShowPath(int row) {
  ui::SetCell(List(), row, 3, ui::FileName{sys_.files.Names(), rows_.rows()[row].path});
  // Paths come long after the list was sized; the column grows to show them whole.
  const int width = ListView_GetColumnWidth(List(), 3);
  ListView_SetColumnWidth(List(), 3, LVSCW_AUTOSIZE);
  if (ListView_GetColumnWidth(List(), 3) < width) ListView_SetColumnWidth(List(), 3, width);
}

int RipDialog::CurrentRow() const {
  return static_cast<int>(ListView_GetNextItem(List(), -1, LVNI_FOCUSED | LVNI_SELECTED));
}

void RipDialog::MakeOnlyCurrent(int row) {
  ListView_SetItemState(List(), -1, 0, LVIS_FOCUSED | LVIS_SELECTED);
  ListView_SetItemState(List(), row, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  ListView_EnsureVisible(List(), row, FALSE);
}

void RipDialog::SelectAll() {
  Destination chosen;
  if (!OpenDestination(naming_, rows_.AllSectors(), *this, chosen)) return;
  for (std::size_t i = 0; i < rows_.rows().size(); ++i) {
    rows_.rows()[i].path = BatchPath(sys_.files.Names(), chosen.folder, chosen.baseName, chosen.extension,
                                     rows_.TrackOf(i).number);
    SetCheck(static_cast<int>(i), CheckOp::Check);
    ShowPath(static_cast<int>(i));
  }
}

void RipDialog::ClearAll() {
  for (std::size_t i = 0; i < rows_.rows().size(); ++i) SetCheck(static_cast<int>(i), CheckOp::Uncheck);
}

void RipDialog::EditFileName() {
  const int row = CurrentRow();
  if (row < 0) return;
  if (EditRowFileName(sys_, naming_, disc_, rows_.rows()[row], *this)) ShowPath(row);
}

void RipDialog::StartOrStop() {
  if (running_) {
    cancel_ = 1;
    return;
  }
  maxSpeed_ = ::IsDlgButtonChecked(hwnd(), IDC_RIP_MAX_SPEED) == BST_CHECKED;
  const bool built = BuildJobList(sys_, naming_, disc_, rows_.rows(), *this, jobs_);
  for (std::size_t i = 0; i < rows_.rows().size(); ++i) ShowPath(static_cast<int>(i));
  if (!built) return;
  // An image drive's own files and names that are not files are never written over.
  // Nor is one track's file replaced by another's of the same run.
  const int refused = FindRefusedJob(sys_.files, jobs_);
  const int twice = refused >= 0 ? -1 : FindJobNamedTwice(sys_.files, jobs_);
  if (refused >= 0 || twice >= 0) {
    const RipJob& job = jobs_[refused >= 0 ? refused : twice];
    const UINT text = refused >= 0 ? IDS_RIP_JOB_REFUSED : IDS_RIP_JOB_TWICE;
    const int pressed = ShowOwnedMessage(hwnd(), FormatText(ui::LoadText(text), WideFromName(sys_.files.Names(), job.path)),
                                         MB_YESNO | MB_ICONEXCLAMATION);
    if (pressed == IDYES) {
      MakeOnlyCurrent(job.row);
      EditFileName();
    }
    return;
  }
  const int full = FindJobWithoutRoom(sys_, jobs_);
  if (full >= 0) {
    const RipJob& job = jobs_[full];
    const int pressed =
        ShowOwnedMessage(hwnd(), FormatText(ui::LoadText(IDS_RIP_JOB_NO_SPACE), WideFromName(sys_.files.Names(), job.path)), MB_YESNO | MB_ICONQUESTION);
    if (pressed == IDYES) {
      MakeOnlyCurrent(job.row);
      EditFileName();
      return;
    }
  }
  StartRun();
}

void RipDialog::StartRun() {
  thread_.reset();
  cancel_ = 0;
  failure_ = {};
  notices_->ProgressSeen();
  engine_.SetReadSpeed(maxSpeed_ ? 0xFFFF : 0);
  plan_ = PlanForDisc(planOffset_, planSecure_, false, engine_, disc_);
  context_.plan = plan_.Plain() ? nullptr : &plan_;
  tally_.Reset(rows_.rows().size());
  context_.planObserver = plan_.secure ? &tally_ : nullptr;
  thread_.reset(new (std::nothrow) RipThread(context_));
  if (!thread_) {
    ShowOwnedMessage(hwnd(), LoadString932(IDS_RIP_NO_MEMORY), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  EnterState(true);
  if (!thread_->Start()) {
    // No thread, so no end notice will come: the run ends here as if out of memory.
    EnterState(false);
    engine_.SetReadSpeed(0xFFFF);
    ShowOwnedMessage(hwnd(), LoadString932(IDS_RIP_NO_MEMORY), MB_OK | MB_ICONEXCLAMATION);
  }
}

void RipDialog::EnterState(bool running) {
  running_ = running;
  for (const RipControlRule& r : kRipControlRules) {
    HWND control = Item(r.id);
    ::EnableWindow(control, RuleEnabled(r, running));
    ::ShowWindow(control, RuleShown(r, running) ? SW_SHOWNA : SW_HIDE);
  }
  const RipStateTexts texts = RipStateFor(running);
  SetItemText(hwnd(), IDC_RIP_START, LoadString932(texts.startTextId));
  ::EnableMenuItem(::GetSystemMenu(hwnd(), FALSE), SC_CLOSE,
                   MF_BYCOMMAND | (texts.closeEntryEnabled ? MF_ENABLED : MF_GRAYED));
  lastShownTrack_ = -1;
  ui::Send(Item(IDC_RIP_TRACK_PROGRESS), PBM_SETPOS, 0, 0);
  ui::Send(Item(IDC_RIP_RUN_PROGRESS), PBM_SETPOS, 0, 0);
}

void RipDialog::OnProgress() {
  const int index = progress_.trackIndex;
  if (index < 0 || static_cast<std::size_t>(index) >= disc_.tracks.size()) return;
  const TrackInfo& t = disc_.tracks[index];
  if (t.number != lastShownTrack_) {
    MakeOnlyCurrent(progress_.row);
    SetItemText(hwnd(), IDC_RIP_STATUS, Format(LoadString932(IDS_RIP_CONVERTING), t.number));
    lastShownTrack_ = t.number;
  }
  ui::Send(Item(IDC_RIP_TRACK_PROGRESS), PBM_SETPOS,
                        Percent(progress_.trackDone, static_cast<std::uint32_t>(t.length)), 0);
  ui::Send(Item(IDC_RIP_RUN_PROGRESS), PBM_SETPOS, Percent(progress_.totalDone, rows_.totalSectors()),
                        0);
}

void RipDialog::OnEnd(std::uint32_t result) {
  ::KillTimer(hwnd(), kProgressTimer);
  notices_->ProgressSeen();
  EnterState(false);
  engine_.SetReadSpeed(0xFFFF);
  bool damageRemains = false;
  const std::string lines = SecureResult(result, damageRemains);
  const RipResultMessage m = MessageForRun(result, damageRemains);
  std::wstring text = ui::LoadText(static_cast<UINT>(m.stringId)) + FailureLines(result);
  if (!lines.empty()) text += L"\n\n" + WideFrom932(lines);
  ShowOwnedMessage(hwnd(), text, MB_OK | (m.information ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
}

// Below the message of a failed run, so that a user saving many tracks knows which one
// failed and why: the track as the list shows it, and the file with the system's reason
// or the sectors that could not be read.
std::wstring RipDialog::FailureLines(std::uint32_t result) const {
  const bool fileCall = result == RipCreateError || result == RipWriteError || result == RipFinishError;
  if (!fileCall && result != RipReadError) return {};
  const auto job = std::find_if(jobs_.begin(), jobs_.end(), [&](const RipJob& j) { return j.row == progress_.row; });
  if (job == jobs_.end() || job->trackIndex < 0 || static_cast<std::size_t>(job->trackIndex) >= disc_.tracks.size())
    return {};
  const TrackInfo& t = disc_.tracks[static_cast<std::size_t>(job->trackIndex)];
  const std::string nameFormat = LoadString932(IDS_TRACK_NAME);
  const std::u16string title = RowTitle(t, nameFormat);
  const std::wstring number = WideFrom932(std::to_string(t.number));
  // A track without a title of its own is listed by its number alone: it is not said twice.
  const bool numbered = ShownTitle(t).empty();
  std::wstring text = L"\n" + (numbered ? FormatText(ui::LoadText(IDS_RIP_FAIL_TRACK_NUMBER), number)
                                        : FormatText(ui::LoadText(IDS_RIP_FAIL_TRACK), number,
                                                     std::wstring(title.begin(), title.end())));
  if (fileCall) {
    text += L"\n" + FormatText(ui::LoadText(IDS_RIP_FAIL_FILE), WideFromName(sys_.files.Names(), job->path));
    if (failure_.systemError != 0) {
      const int words = FileErrorWordsId(failure_.systemError);
      const std::wstring reason = words ? ui::LoadText(static_cast<UINT>(words))
                                        : WideFrom932(SystemErrorText(failure_.systemError));
      text += L"\n" + FormatText(ui::LoadText(IDS_RIP_FAIL_REASON), reason);
    }
  } else if (failure_.count != 0) {
    text += L"\n" + FormatText(ui::LoadText(IDS_RIP_FAIL_SECTORS), WideFrom932(NumberText(failure_.lba)),
                               WideFrom932(NumberText(failure_.count)));
  }
  return text;
}

// What secure reading made of each file the run saved: those before the job it ended in,
// or all of them.
std::string RipDialog::SecureResult(std::uint32_t result, bool& damageRemains) const {
  if (!context_.planObserver) return {};
  std::vector<SecureTrackLine> tracks;
  for (const RipJob& job : jobs_) {
    if (result != RipDone && job.row == progress_.row) break;
    const SecureTrackTally& t = tally_.Row(static_cast<std::size_t>(job.row));
    tracks.push_back({disc_.tracks[static_cast<std::size_t>(job.trackIndex)].number, t.repaired, t.damaged});
    damageRemains = damageRemains || t.damaged != 0;
  }
  return SecureResultText(tracks, {LoadString932(IDS_RIP_TRACK_GOOD), LoadString932(IDS_RIP_TRACK_REPAIRED),
                                   LoadString932(IDS_RIP_TRACK_DAMAGED)});
}

bool RipDialog::RefuseWhileRunning() {
  if (!running_) return false;
  ShowOwnedMessage(hwnd(), LoadString932(IDS_RIP_STOP_FIRST), MB_OK | MB_ICONEXCLAMATION);
  return true;
}

bool RipDialog::OnCommand(int id, int code, HWND control) {
  switch (id) {
    case IDOK:
      if (RefuseWhileRunning()) return true;
      maxSpeed_ = ::IsDlgButtonChecked(hwnd(), IDC_RIP_MAX_SPEED) == BST_CHECKED;
      End(IDOK);
      return true;
    case IDCANCEL:
      if (!RefuseWhileRunning()) End(IDCANCEL);
      return true;
    case IDC_RIP_SELECT_ALL: SelectAll(); return true;
    case IDC_RIP_CLEAR_ALL: ClearAll(); return true;
    case IDC_RIP_EDIT_NAME: EditFileName(); return true;
    case IDC_RIP_START: StartOrStop(); return true;
    default: return false;
  }
}

bool RipDialog::OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) {
  if (msg == WM_RIP_NOTIFY) {
    if (wp == kRipNoticeProgress) {
      OnProgress();
      ::SetTimer(hwnd(), kProgressTimer, kProgressPauseMs, nullptr);
    } else if (wp == kRipNoticeEnd) {
      OnEnd(static_cast<std::uint32_t>(lp));
    }
    return true;
  }
  if (msg == WM_TIMER && wp == kProgressTimer) {
    // Cleared before the words are read, so a block counted after this read posts anew.
    ::KillTimer(hwnd(), kProgressTimer);
    notices_->ProgressSeen();
    if (running_) OnProgress();
    return true;
  }
  if (msg != WM_NOTIFY || reinterpret_cast<NMHDR*>(lp)->idFrom != IDC_LIST) return false;
  switch (reinterpret_cast<NMHDR*>(lp)->code) {
    case NM_CLICK: {
      const DWORD at = ::GetMessagePos();
      POINT p{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
      ::ScreenToClient(List(), &p);
      if (p.x <= kCheckBoxWidth) SetCheck(CurrentRow(), CheckOp::Toggle);
      return true;
    }
    case NM_DBLCLK: EditFileName(); return true;
    case NM_CUSTOMDRAW: {
      LRESULT r = 0;
      if (!labels_.OnCustomDraw(*reinterpret_cast<const NMLVCUSTOMDRAW*>(lp), r)) return false;
      result = r;
      return true;
    }
    case LVN_KEYDOWN:
      if (reinterpret_cast<NMLVKEYDOWN*>(lp)->wVKey == VK_SPACE) SetCheck(CurrentRow(), CheckOp::Toggle);
      return true;
    default: return false;
  }
}

bool RipDialog::ChooseDestination(std::uint64_t requiredBytes, std::string& folder, std::string& baseName,
                                  std::string& extension) {
  DestinationDialog d(sys_, requiredBytes, shell_);
  d.folder = folder;
  d.baseName = baseName;
  d.extension = extension;
  if (d.Run(hwnd()) != IDOK) return false;
  folder = d.folder;
  baseName = d.baseName;
  extension = d.extension;
  return true;
}

bool RipDialog::ChooseFile(const std::string& folder, const std::string& initialName, std::string& path) {
  return RunTrackFileDialog(hwnd(), sys_.files.Names(), folder, initialName, path);
}

bool RipDialog::AskChooseAgain() {
  return ui::ShowMessage(hwnd(), ui::LoadText(IDS_DEST_NO_SPACE), ui::LoadText(IDS_DEST_BROWSE_TITLE),
                         MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

}  // namespace deck::wav
