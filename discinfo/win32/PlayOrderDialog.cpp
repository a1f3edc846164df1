#include "discinfo/win32/PlayOrderDialog.h"

#include "discinfo/PlayOrderEdit.h"
#include "resources/resource.h"
#include "ui/win32/Calls.h"
#include "ui/win32/Controls.h"
#include "ui/win32/MessageBox.h"
#include "ui/win32/ShownListBox.h"

namespace deck {

namespace {

constexpr int kTabStopUnits = 15;

// Fills a list box with the lines of a play list; the summed length of its tracks.
OrderLines Fill(ui::ShownListBox& list, const DiscInfo& disc, const PlayList& order) {
  ui::Send(list.hwnd(), LB_RESETCONTENT, 0, 0);
  OrderLines lines = BuildOrderLines(disc, order, ui::LoadString932(IDS_ORDER_LINE));
  for (const OrderLine& line : lines.lines) list.AddLine(line.text, line.data);
  return lines;
}

void ShowTotals(HWND count, HWND time, const OrderLines& lines, std::uint64_t tracks, std::uint32_t frames) {
  if (lines.lines.empty()) {
    ui::SetText(count, "");
    ui::SetText(time, "");
    return;
  }
  ui::SetText(count, OrderCountText(ui::LoadString932(IDS_ORDER_COUNT), tracks));
  ui::SetText(time, OrderTimeText(ui::LoadString932(IDS_ORDER_TOTAL), frames));
}

}  // namespace

PlayOrderDialog::PlayOrderDialog(CdEngine* engine, const DiscInfo& disc)
    : program(disc.programOrder), engine_(engine), disc_(disc) {}

bool PlayOrderDialog::Run(HWND owner) { return RunModal(owner, IDD_PLAY_ORDER) == IDOK; }

bool PlayOrderDialog::OnInitDialog() {
  int stops = kTabStopUnits;
  for (int id : {IDC_PO_DISC_TRACKS, IDC_PO_PROGRAM})
    ui::Send(Item(id), LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stops));
  discLines_.Attach(Item(IDC_PO_DISC_TRACKS), kTabStopUnits);
  programLines_.Attach(Item(IDC_PO_PROGRAM), kTabStopUnits);
  // The left totals describe the whole disc (data tracks and its end position included),
  // not the sum of the audio lines.
  const OrderLines left = Fill(discLines_, disc_, disc_.normalOrder);
  ShowTotals(Item(IDC_PO_DISC_COUNT), Item(IDC_PO_DISC_TIME), left,
             static_cast<std::uint64_t>(disc_.trackCount < 0 ? 0 : disc_.trackCount),
             static_cast<std::uint32_t>(disc_.endOfDisc < 0 ? 0 : disc_.endOfDisc));
  RefreshProgram();
  return true;
}

void PlayOrderDialog::RefreshProgram(int selectPosition) {
  HWND list = Item(IDC_PO_PROGRAM);
  const OrderLines right = Fill(programLines_, disc_, program);
  ShowTotals(Item(IDC_PO_PROGRAM_COUNT), Item(IDC_PO_PROGRAM_TIME), right, right.lines.size(), right.totalFrames);
  ::EnableWindow(Item(IDC_PO_CLEAR), !right.lines.empty());
  for (std::size_t i = 0; i < right.lines.size(); ++i) {
    if (right.lines[i].data != selectPosition) continue;
    ui::Send(list, LB_SETSEL, TRUE, static_cast<LPARAM>(i));
    ui::Send(list, LB_SETCARETINDEX, i, FALSE);
  }
  UpdateProgramButtons();
}

void PlayOrderDialog::AppendProgramLines(std::int32_t from) {
  // Only the new entries' lines go in: refilling a list of a few hundred lines for every
  // added one took a visible moment each time.
  HWND list = Item(IDC_PO_PROGRAM);
  const OrderLines right = BuildOrderLines(disc_, program, ui::LoadString932(IDS_ORDER_LINE));
  ui::Send(list, LB_SETSEL, FALSE, -1);
  int last = -1;
  for (const OrderLine& line : right.lines)
    if (line.data >= from) last = programLines_.AddLine(line.text, line.data);
  if (last >= 0) ui::Send(list, LB_SETCARETINDEX, static_cast<WPARAM>(last), FALSE);  // in view
  ShowTotals(Item(IDC_PO_PROGRAM_COUNT), Item(IDC_PO_PROGRAM_TIME), right, right.lines.size(), right.totalFrames);
  ::EnableWindow(Item(IDC_PO_CLEAR), !right.lines.empty());
  UpdateProgramButtons();
}

void PlayOrderDialog::UpdateProgramButtons() {
  const LRESULT selected = ui::Send(Item(IDC_PO_PROGRAM), LB_GETSELCOUNT, 0, 0);
  ::EnableWindow(Item(IDC_PO_DELETE), selected >= 1);
  ::EnableWindow(Item(IDC_PO_UP), selected == 1);
  ::EnableWindow(Item(IDC_PO_DOWN), selected == 1);
}

std::vector<std::int32_t> PlayOrderDialog::SelectedData(int listId) const {
  HWND list = Item(listId);
  const LRESULT n = ui::Send(list, LB_GETSELCOUNT, 0, 0);
  if (n <= 0) return {};
  std::vector<int> lines(static_cast<std::size_t>(n));
  const LRESULT got = ui::Send(list, LB_GETSELITEMS, n, reinterpret_cast<LPARAM>(lines.data()));
  lines.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  std::vector<std::int32_t> data;
  for (int line : lines) data.push_back(static_cast<std::int32_t>(ui::Send(list, LB_GETITEMDATA, line, 0)));
  return data;
}

void PlayOrderDialog::Add() {
  const std::int32_t before = static_cast<std::int32_t>(program.size());
  const bool complete = AddToProgram(program, disc_.normalOrder, SelectedData(IDC_PO_DISC_TRACKS));
  AppendProgramLines(before);
  if (!complete)
    ui::ShowMessage(hwnd(), ui::LoadText(IDS_ORDER_FULL), ui::GetWideText(hwnd()), MB_OK | MB_ICONEXCLAMATION);
}

void PlayOrderDialog::Delete() {
  DeleteFromProgram(program, SelectedData(IDC_PO_PROGRAM));
  RefreshProgram();
}

void PlayOrderDialog::Move(int direction) {
  const std::vector<std::int32_t> selected = SelectedData(IDC_PO_PROGRAM);
  if (selected.size() != 1) return;
  RefreshProgram(MoveInProgram(program, selected[0], direction));
}

bool PlayOrderDialog::OnCommand(int id, int code, HWND control) {
  switch (id) {
    case IDC_PO_DISC_TRACKS:
      if (code == LBN_SELCHANGE)
        ::EnableWindow(Item(IDC_PO_ADD), ui::Send(control, LB_GETSELCOUNT, 0, 0) > 0);
      else if (code == LBN_DBLCLK)
        Add();
      return true;
    case IDC_PO_PROGRAM:
      if (code == LBN_SELCHANGE)
        UpdateProgramButtons();
      else if (code == LBN_DBLCLK)
        Delete();
      return true;
    case IDC_PO_ADD: Add(); return true;
    case IDC_PO_DELETE: Delete(); return true;
    case IDC_PO_CLEAR:
      program.clear();
      RefreshProgram();
      return true;
    case IDC_PO_UP: Move(-1); return true;
    case IDC_PO_DOWN: Move(+1); return true;
    default: return Dialog::OnCommand(id, code, control);
  }
}

}  // namespace deck
