// Pictures of the track saving dialog (idle, running at 40 %, finished) and of the
// destination dialog, made from their real templates on an emulated machine whose drive
// holds a generated disc with Japanese titles.
#ifdef _WIN32
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "cdrom/CdEngine.h"
#include "cdrom/DriveDiscovery.h"
#include "imagedrive/DiscImage.h"
#include "imagedrive/VirtualDrive.h"
#include "resources/resource.h"
#include "testmachine/EmulatedSystem.h"
#include "testmachine/MachineBuilder.h"
#include "ui/win32/Dialog.h"
#include "ui/win32/MessageBox.h"
#include "wavexport/win32/DestinationDialog.h"
#include "wavexport/win32/RipDialog.h"
#include "tools/screens/DialogShots.h"

using namespace deck::screens;

namespace {

// 春の海 / 雨上がりの街 / 夜明け前（ピアノ独奏）
const char* const kTitles[] = {
    "\x8f\x74\x82\xcc\x8a\x43",
    "\x89\x4a\x8f\xe3\x82\xaa\x82\xe8\x82\xcc\x8a\x58",
    "\x96\xe9\x96\xbe\x82\xaf\x91\x4f\x81\x69\x83\x73\x83\x41\x83\x6d\x93\xc6\x91\x74\x81\x6a",
};

// The drive stops at one read until released, so a run can be pictured half-way.
class HeldDrive : public deck::emu::ScsiTarget {
 public:
  explicit HeldDrive(deck::emu::ScsiTarget& inner) : inner_(inner), release_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~HeldDrive() override { ::CloseHandle(release_); }
  deck::emu::TargetReply Execute(const std::uint8_t* cdb, std::size_t n, std::uint8_t* data, std::uint32_t length,
                                 deck::emu::DataDir dir) override {
    if (cdb[0] == 0xBE && static_cast<std::uint32_t>(cdb[2] << 24 | cdb[3] << 16 | cdb[4] << 8 | cdb[5]) == holdAt)
      ::WaitForSingleObject(release_, 30000);
    return inner_.Execute(cdb, n, data, length, dir);
  }
  void Release() { ::SetEvent(release_); }
  std::uint32_t holdAt = ~0u;

 private:
  deck::emu::ScsiTarget& inner_;
  HANDLE release_;
};

class ScreensShell : public deck::wav::ShellServices {
 public:
  bool DriveInfo(char letter, std::string& name, int& icon) override {
    // ローカル ディスク (C:)
    name = std::string("\x83\x8d\x81\x5b\x83\x4a\x83\x8b \x83\x66\x83\x42\x83\x58\x83\x4e (") + letter + ":)";
    icon = FolderIcon(false);
    return true;
  }
  std::string DocumentsFolder() override { return "C:\\My Documents"; }
  std::string SystemFolder() override { return "C:\\WINDOWS"; }
};

}  // namespace

int RenderExportDialogs(const std::wstring& dir) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_USEREX_CLASSES};
  ::InitCommonControlsEx(&icc);
  Pictures pictures{dir};
  auto save = [&](HWND w, const char* name) { pictures.Save(w, name); };

  // 26 + 39 + 65 blocks of 13 sectors; the run is held at the block that brings it to 40 %.
  deck::emu::ManualClock clock;
  deck::emu::VirtualDrive drive(deck::emu::DriveModelOrDie("mmc"), clock);
  drive.InsertDisc(std::make_shared<deck::emu::DiscImage>(deck::emu::GeneratedDisc({338, 507, 845})));
  HeldDrive held(drive);
  held.holdAt = 676 - 13;  // the block ending at 40 % of 1,690 sectors
  deck::emu::EmulatedSystem sys(clock, deck::emu::MachineBuilder().Nt().ScsiPort(0).Target(1, held).Letter('D').Build());
  for (const char* folder : {"C:\\My Documents", "C:\\WINDOWS", "C:\\WAV", "C:\\WAV\\Album", "C:\\WAV\\Live"})
    sys.MakeDirectory(folder);
  deck::DatabaseTitleStore titles(sys);
  deck::CdEngine engine(sys, titles);
  deck::DiscInfo disc = ReadFirstDrive(sys, engine);
  for (std::size_t i = 0; i < disc.tracks.size() && i < 3; ++i) disc.tracks[i].title = kTitles[i];
  ScreensShell shell;

  {
    Scripts scripts;
    deck::wav::RipDialog rip(sys, engine, disc, shell);
    rip.folder() = "C:\\WAV";
    scripts.On(IDD_RIP, [&](HWND dlg) {
      save(dlg, "rip-idle");
      scripts.On(IDD_DESTINATION, [&](HWND dest) {
        save(dest, "destination");
        ::SetDlgItemTextW(dest, IDC_DEST_FOLDER, L"C:\\WAV\\Album");
        ::SendMessageW(dest, WM_COMMAND, IDOK, 0);
      });
      ::SendMessageW(dlg, WM_COMMAND, IDC_RIP_SELECT_ALL, 0);
      ::SendMessageW(dlg, WM_COMMAND, IDC_RIP_START, 0);
      HWND bar = ::GetDlgItem(dlg, IDC_RIP_RUN_PROGRESS);
      PumpUntil(dlg, [&] { return ::SendMessageW(bar, PBM_GETPOS, 0, 0) >= 40; });
      Show(dlg);
      save(dlg, "rip-running");
      held.Release();
      PumpUntil(dlg, [&] { return !rip.running(); });
      Show(dlg);
      save(dlg, "rip-finished");
      ::EndDialog(dlg, IDOK);
    });
    rip.Run(nullptr);
  }
  {
    Scripts scripts;
    deck::wav::DestinationDialog dest(sys, 1690u * 2352u, shell);
    dest.folder = "C:\\WAV";
    dest.baseName = "TRACK";
    dest.extension = ".WAV";
    scripts.On(IDD_DESTINATION, [&](HWND dlg) {
      ::SendMessageW(dlg, WM_COMMAND, IDC_DEST_NEW_FOLDER, 0);
      Show(dlg);
      save(dlg, "destination-new-folder");
      TreeView_EndEditLabelNow(::GetDlgItem(dlg, IDC_DEST_TREE), TRUE);
      ::EndDialog(dlg, IDCANCEL);
    });
    dest.Run(nullptr);
  }
  return pictures.failed;
}
#endif
