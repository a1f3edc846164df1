// Pictures of the title, track, play-order, CD-TEXT and options dialogs, made from their
// real templates over the demo disc (its Japanese block applied) in an emulated drive.
#ifdef _WIN32
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>

#include "cdrom/CdEngine.h"
#include "cdrom/DriveDiscovery.h"
#include "discinfo/win32/CdTextDialog.h"
#include "discinfo/win32/PlayOrderDialog.h"
#include "discinfo/win32/TrackListDialog.h"
#include "imagedrive/CdTextEncoder.h"
#include "imagedrive/DiscImage.h"
#include "imagedrive/VirtualDrive.h"
#include "player/win32/OptionsDialog.h"
#include "resources/resource.h"
#include "testmachine/DemoDisc.h"
#include "testmachine/EmulatedSystem.h"
#include "tools/screens/DialogShots.h"

using namespace deck::screens;

namespace {

// The demo disc's tracks and CD-TEXT as a drive reads them.
std::shared_ptr<deck::emu::DiscImage> DemoImage() {
  const deck::emu::DemoDiscFiles demo = deck::emu::MakeDemoDisc();
  std::vector<deck::emu::GeneratedTrack> tracks;
  for (std::size_t i = 0; i < demo.trackStarts.size(); ++i) {
    const std::uint32_t end = i + 1 < demo.trackStarts.size() ? demo.trackStarts[i + 1] : demo.leadOut;
    tracks.push_back(deck::emu::GeneratedTrack{end - demo.trackStarts[i]});
  }
  auto image = std::make_shared<deck::emu::DiscImage>(deck::emu::GeneratedDisc(tracks));
  std::string error;
  deck::emu::ParseCdTextFile(demo.cdText, image->cdText, error);
  return image;
}

void Click(HWND dialog, int id) { ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

// Sets a list's or combo box's selection and tells the dialog as the control would.
void Choose(HWND dialog, int id, UINT message, WPARAM wp, LPARAM lp, WORD notification) {
  HWND control = ::GetDlgItem(dialog, id);
  ::SendMessageW(control, message, wp, lp);
  ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, notification), reinterpret_cast<LPARAM>(control));
}

}  // namespace

int RenderTitleDialogs(const std::wstring& dir) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&icc);
  Pictures pictures{dir};
  auto save = [&](HWND w, const char* name) { pictures.Save(w, name); };

  deck::emu::ManualClock clock;
  deck::emu::VirtualDrive drive(deck::emu::DriveModelOrDie("mmc"), clock);
  drive.InsertDisc(DemoImage());
  deck::emu::EmulatedSystem sys(clock, deck::emu::MachineBuilder().Nt().ScsiPort(0).Target(1, drive).Letter('D').Build());
  deck::DatabaseTitleStore titles(sys);
  deck::CdEngine engine(sys, titles);
  deck::DiscInfo disc = ReadFirstDrive(sys, engine);
  disc.ApplyCdTextBlock(1);  // the Japanese block

  {
    Scripts scripts;
    deck::TrackListDialog list(disc);
    scripts.On(IDD_TRACK_LIST, [&](HWND dlg) {
      Click(dlg, IDC_TL_CDTEXT);  // every title taken over from the CD-TEXT
      HWND rows = ::GetDlgItem(dlg, IDC_TL_LIST);
      ListView_SetItemState(rows, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      Show(dlg);
      save(dlg, "tracklist");
      scripts.On(IDD_TRACK_INFO, [&](HWND info) {
        save(info, "trackinfo");
        ::EndDialog(info, IDCANCEL);
      });
      Click(dlg, IDC_TL_EDIT);
      ::EndDialog(dlg, IDCANCEL);
    });
    list.Run(nullptr);
  }
  {
    Scripts scripts;
    disc.programOrder = {0, 2, 4, 1, 2};
    deck::PlayOrderDialog order(&engine, disc);
    scripts.On(IDD_PLAY_ORDER, [&](HWND dlg) {
      Choose(dlg, IDC_PO_DISC_TRACKS, LB_SETSEL, TRUE, 3, LBN_SELCHANGE);
      Choose(dlg, IDC_PO_PROGRAM, LB_SETSEL, TRUE, 2, LBN_SELCHANGE);
      Show(dlg);
      save(dlg, "playorder");
      ::EndDialog(dlg, IDCANCEL);
    });
    order.Run(nullptr);
  }
  {
    Scripts scripts;
    deck::CdTextDialog viewer(disc);
    scripts.On(IDD_CDTEXT, [&](HWND dlg) {
      Choose(dlg, IDC_CDT_BLOCK, CB_SETCURSEL, 1, 0, CBN_SELCHANGE);
      Show(dlg);
      save(dlg, "cdtext-album");
      Choose(dlg, IDC_CDT_TRACKS, LB_SETCURSEL, 3, 0, LBN_SELCHANGE);
      Show(dlg);
      save(dlg, "cdtext-track");
      Choose(dlg, IDC_CDT_BLOCK, CB_SETCURSEL, 0, 0, CBN_SELCHANGE);
      Show(dlg);
      save(dlg, "cdtext-english");
      ::EndDialog(dlg, IDOK);
    });
    viewer.Run(nullptr);
  }
  {
    Scripts scripts;
    deck::OptionValues values{.alwaysOnTop = true, .introTime = 15};
    deck::OptionsDialog options(values);
    scripts.On(IDD_OPTIONS, [&](HWND dlg) {
      Show(dlg);
      save(dlg, "options");
      ::EndDialog(dlg, IDCANCEL);
    });
    options.Run(nullptr);
  }
  return pictures.failed;
}
#endif
