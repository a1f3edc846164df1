// Command 32790 in the running player window over an emulated drive: the track saving
// dialog opens on the player's disc with the poll stopped, saves the tracks, and the folder
// it ends with becomes the stored save path.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "imagedrive/DiscImage.h"
#include "imagedrive/VirtualDrive.h"
#include "platform/win32/Text.h"
#include "player/CommandIds.h"
#include "player/win32/CCDPlayWnd.h"
#include "resources/resource.h"
#include "testmachine/EmulatedSystem.h"
#include "wine/DialogHarness.h"
#include "wine/wavexport/ExportTestParts.h"

namespace deck {
namespace {

TEST(PlayerWavExport, TheDialogSavesTheDiscWithThePollStoppedAndTheFolderIsKept) {
  emu::ManualClock clock;
  emu::VirtualDrive drive{emu::DriveModelOrDie("mmc"), clock};
  drive.LoadAtPowerOn(std::make_shared<emu::DiscImage>(emu::GeneratedDisc({75 * 2, 75 * 3})));
  emu::EmulatedSystem sys(clock, emu::MachineBuilder().Nt().ScsiPort(0).Target(1, drive).Letter('D').Build());
  sys.SetModulePath("C:\\DECKPLAY\\DECKPLAY.EXE");
  sys.PutFile("C:\\DECKPLAY\\DECKPLAY.EXE", std::string());
  ASSERT_TRUE(sys.MakeDirectory("C:\\WAV"));
  test::DialogHarness harness;
  auto player = std::make_unique<CCDPlayWnd>(sys);
  ASSERT_TRUE(player->InitPlayer());
  player->settings().SetSavePath("C:\\WAV");

  bool pollDuringDialog = true;
  harness.On(IDD_RIP, [&](test::DialogDriver& d) {
    pollDuringDialog = player->pollTimerRunning();
    EXPECT_EQ(d.RowCount(IDC_RIP_LIST), 2);
    harness.On(IDD_DESTINATION, [](test::DialogDriver& dest) {
      EXPECT_EQ(dest.Text(IDC_DEST_FOLDER), L"C:\\WAV");  // the stored save path
      dest.SetText(IDC_DEST_FOLDER, L"C:\\WAV\\Rips");
      dest.Focus(IDC_DEST_FOLDER);
      dest.Enter();
    });
    harness.answer = IDYES;  // create the folder
    d.Focus(IDOK);
    d.Mnemonic(L'a');
    d.Focus(IDOK);
    d.Mnemonic(L's');
    // Waits for the run's end message, with the dialog's messages handled meanwhile.
    ripwine::PumpUntil(d.hwnd(), [&] { return harness.boxes.size() >= 2; });
    d.Focus(IDOK);
    d.Escape();
  });
  ::SendMessageW(player->hwnd(), WM_COMMAND, cmd::WavExport, 0);

  EXPECT_FALSE(pollDuringDialog);
  EXPECT_TRUE(player->pollTimerRunning());
  EXPECT_EQ(player->settings().SavePath(), "C:\\WAV\\Rips");
  ASSERT_EQ(harness.boxes.size(), 2u);
  EXPECT_EQ(harness.boxes[1].text, L"正常に終了しました。");
  for (auto [path, sectors] : {std::pair{"C:\\WAV\\Rips\\TRACK01.WAV", 150u}, {"C:\\WAV\\Rips\\TRACK02.WAV", 225u}}) {
    auto bytes = sys.FileBytes(path);
    ASSERT_TRUE(bytes.has_value()) << path;
    EXPECT_EQ(bytes->size(), 44 + sectors * 2352) << path;
  }
  player.reset();
}

}  // namespace
}  // namespace deck
