// The player over the real system with the demo disc as its image drive, as the family
// checks run it with Wine reporting one Windows version at a time (skipped otherwise): it
// starts, finds the drive through that family's paths, has the CD-TEXT, plays, pauses and
// stops, and its settings go to the registry and come back in that family's text form.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>

#include "app/win32/DeckPlayApp.h"
#include "imagedrive/win32/ProductSystem.h"
#include "platform/win32/SystemTextForm.h"
#include "platform/win32/Text.h"
#include "player/CommandIds.h"
#include "player/Settings.h"
#include "player/win32/PlayerFaceControls.h"
#include "ui/win32/Calls.h"
#include "ui/win32/MessageBox.h"
#include "wine/app/RegistryGuard.h"

namespace deck {
namespace {

TEST(FamilyRun, PlayerStartsPlaysAndKeepsItsSettings) {
  const char* cue = std::getenv("DECK_FAMILY_CUE");
  const char* form = std::getenv("DECK_EXPECT_TEXT_FORM");
  if (!cue || !form) GTEST_SKIP() << "run by the family checks only";
  const bool nineX = std::string(form) == "Ansi";
  ASSERT_EQ(SystemTextForm(), nineX ? TextForm::Ansi : TextForm::Wide);

  test::RegistryGuard keep;
  ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kSettingsKey);
  emu::ProductOptions options;
  options.images = {cue};
  options.sound = false;
  std::unique_ptr<System> sys = emu::MakeProductSystem(options);
  // A save folder in the code of the system's names; beyond code page 932 where the
  // family's names reach.
  const std::wstring shown = nineX ? L"C:\\音楽" : L"C:\\音楽\\Musique \u00E9t\u00E9";
  std::string folder;
  ASSERT_TRUE(NameFromWide(sys->Names(), shown, folder));
  std::vector<std::wstring> boxes;
  ui::SetMessageHook([&](const ui::MessageRecord& r) {
    boxes.push_back(r.text);
    return IDOK;
  });
  {
    DeckPlayApp app(*sys);
    ASSERT_TRUE(app.InitInstance(SW_HIDE));
    HWND w = app.window()->hwnd();
    EXPECT_EQ(::IsWindowUnicode(w) != FALSE, !nineX);
    PlayerModel& model = app.window()->model();
    ASSERT_EQ(model.driveList.size(), 1u);
    const CdDevice& drive = model.driveList[0];
    if (nineX) {
      EXPECT_EQ(drive.driveLetter, 255) << "an ASPI target has no letter";
      EXPECT_TRUE(drive.transports & TransportScsi);
    } else {
      EXPECT_EQ(drive.driveLetter, 'D' - 'A');
      EXPECT_EQ(drive.deviceKind(), 2) << "found behind the port driver";
    }
    EXPECT_EQ(model.disc.albumCdText.title, "Harbour Lights");
    EXPECT_TRUE(model.disc.hasCdText);

    auto poll = [&] { ui::Send(w, WM_TIMER, cmd::PollTimerId, 0); };
    ui::Send(w, WM_COMMAND, cmd::Play, 0);
    poll();
    EXPECT_EQ(model.lastState, StatePlaying);
    ui::Send(w, WM_COMMAND, cmd::Pause, 0);
    poll();
    EXPECT_EQ(model.lastState, StatePaused);
    ui::Send(w, WM_COMMAND, cmd::Stop, 0);
    poll();
    EXPECT_NE(model.lastState, StatePlaying);
    EXPECT_NE(model.lastState, StatePaused);

    ui::Send(w, WM_COMMAND, cmd::OrderRandom, 0);
    app.window()->settings().SetSavePath(folder);
    ui::Send(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(w));
  }
  ui::SetMessageHook(nullptr);
  EXPECT_TRUE(boxes.empty());

  Settings again(*sys);
  EXPECT_EQ(again.PlayOrder(), 2) << "random";
  EXPECT_EQ(again.SavePath(), folder);
  // The system keeps the same name whichever form wrote it.
  wchar_t stored[64] = {};
  DWORD size = sizeof stored;
  HKEY key = nullptr;
  ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\CORVANE\\DECKPLAY\\Config", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(::RegQueryValueExW(key, L"SAVEPATH", nullptr, nullptr, reinterpret_cast<BYTE*>(stored), &size),
            ERROR_SUCCESS);
  ::RegCloseKey(key);
  EXPECT_EQ(std::wstring(stored), shown);
}

// The demo disc's sheet without its CD-TEXT file and with a Latin-1 album title, beside
// it: the image drive makes one ISO 8859-1 block of the sheet's texts. The window shows
// the title with its accent in either family: on 98 through a font of the Western
// character set, as its Japanese font's code page has no "é".
TEST(FamilyRun, ALatinBlocksTitleShowsWithItsAccent) {
  const char* cue = std::getenv("DECK_FAMILY_CUE");
  const char* form = std::getenv("DECK_EXPECT_TEXT_FORM");
  if (!cue || !form) GTEST_SKIP() << "run by the family checks only";
  std::ifstream in(cue, std::ios::binary);
  ASSERT_TRUE(in) << cue;
  std::string sheet, line;
  while (std::getline(in, line)) {
    if (line.rfind("CDTEXTFILE", 0) == 0) continue;
    if (line.rfind("TITLE \"Harbour Lights\"", 0) == 0) line = "TITLE \"Caf\xC3\xA9 del Mar\"\r";
    sheet += line + "\n";
  }
  const std::string demo(cue);
  const std::string latin = demo.substr(0, demo.find_last_of("\\/") + 1) + "latin.cue";
  std::ofstream(latin, std::ios::binary) << sheet;

  test::RegistryGuard keep;
  emu::ProductOptions options;
  options.images = {latin};
  options.sound = false;
  std::unique_ptr<System> sys = emu::MakeProductSystem(options);
  {
    DeckPlayApp app(*sys);
    ASSERT_TRUE(app.InitInstance(SW_HIDE));
    EXPECT_EQ(app.window()->model().disc.albumCdText.title, "Caf\xE9 del Mar");
    const player::PlayerFace::Controls& face = app.window()->face().controls();
    EXPECT_EQ(face.lines[0].text, u"Caf\u00E9 del Mar");
    const skin::DisplayItem* line1 = face.normal.panel.item(face.normal.of(player::layout::Item::Line1));
    ASSERT_NE(line1, nullptr);
    EXPECT_EQ(line1->text, "Caf\xC3\xA9 del Mar");
    EXPECT_GT(line1->rect.width(), 40);
    ui::Send(app.window()->hwnd(), WM_CLOSE, 0, 0);
  }
  std::remove(latin.c_str());
}

}  // namespace
}  // namespace deck
