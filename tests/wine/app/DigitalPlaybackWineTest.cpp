// The player over the real system with an image drive and digital playback on: it plays,
// pauses, seeks and stops through the real waveOut, or where Wine has no sound device,
// through the drive's own play after telling the user once.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "cdrom/DigitalPlayback.h"
#include "imagedrive/DiscImage.h"
#include "imagedrive/win32/ProductSystem.h"
#include "platform/PcmStreamer.h"
#include "platform/win32/Text.h"
#include "player/CommandIds.h"
#include "player/Settings.h"
#include "player/win32/CCDPlayWnd.h"
#include "wine/app/RegistryGuard.h"

namespace deck {
namespace {

constexpr std::uint32_t kTrackSectors = 75 * 6;

class DigitalPlaybackWine : public ::testing::Test {
 protected:
  test::RegistryGuard keep;
  std::wstring dir;
  std::unique_ptr<System> sys;
  std::unique_ptr<CCDPlayWnd> player;

  void SetUp() override {
    wchar_t tmp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, tmp);
    dir = std::wstring(tmp) + L"deckplay-digital-" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(dir.c_str(), nullptr);
    std::string bin(std::size_t{2} * kTrackSectors * emu::kSectorBytes, '\0');
    for (std::uint32_t i = 0; i < 2 * kTrackSectors; ++i)
      emu::FillPatternSector(i, reinterpret_cast<std::uint8_t*>(bin.data()) + std::size_t{i} * emu::kSectorBytes);
    Write(L"\\disc.bin", bin);
    Write(L"\\disc.cue",
          "FILE \"disc.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
          "  TRACK 02 AUDIO\r\n    INDEX 01 00:06:00\r\n");
    ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kSettingsKey);
    HKEY key;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD on = 1;
    ::RegSetValueExA(key, "DIGITALPLAY", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), 4);
    ::RegCloseKey(key);
    emu::ProductOptions options;
    options.images = {To932(dir + L"\\disc.cue")};
    sys = emu::MakeProductSystem(options);
  }
  void TearDown() override {
    player.reset();
    sys.reset();
    for (const wchar_t* f : {L"\\disc.bin", L"\\disc.cue"}) ::DeleteFileW((dir + f).c_str());
    ::RemoveDirectoryW(dir.c_str());
  }
  void Write(const wchar_t* name, const std::string& bytes) {
    HANDLE h = ::CreateFileW((dir + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(h);
  }
  void Command(int id) { ::SendMessageW(player->hwnd(), WM_COMMAND, id, 0); }
  void Poll() { ::SendMessageW(player->hwnd(), WM_TIMER, cmd::PollTimerId, 0); }
  DriveStatus Status() {
    DriveStatus s;
    player->engine().GetStatus(s);
    return s;
  }
  // Real time passes here: waits, a bounded while, for the position to reach a place.
  bool ReachesAtLeast(std::int32_t absolute) {
    for (int i = 0; i < 100; ++i) {
      if (Status().absolute >= absolute) return true;
      ::Sleep(50);
    }
    return false;
  }
};

TEST_F(DigitalPlaybackWine, PlaysPausesSeeksAndStops) {
  player = std::make_unique<CCDPlayWnd>(*sys);
  ASSERT_TRUE(player->InitPlayer());
  PlayerModel& model = player->model();
  ASSERT_EQ(model.disc.tracks.size(), 2u);
  ASSERT_TRUE(player->settings().DigitalPlayback());
  CdEngine& engine = player->engine();
  EXPECT_EQ(engine.DigitalPlayback(), false);  // the start does not open the device: the first play does
  const std::int32_t start = model.disc.tracks[0].start;

  Command(cmd::Play);
  const bool device = engine.DigitalPlayback();
  if (!device) std::printf("[ NOTE     ] Wine has no sound device here: the drive's own play stands in\n");
  Poll();
  EXPECT_EQ(model.lastState, StatePlaying);
  EXPECT_EQ(engine.Digital() != nullptr && engine.Digital()->Streaming(), device);
  EXPECT_TRUE(ReachesAtLeast(start + 20));

  Command(cmd::Pause);
  Poll();
  EXPECT_EQ(model.lastState, StatePaused);
  const std::int32_t held = Status().absolute;
  ::Sleep(300);
  EXPECT_EQ(Status().absolute, held);

  // A point on the bar while paused; Pause again resumes there.
  model.PositionBarDrag(0, 0);
  model.PositionBarDrag(2, 300);
  Command(cmd::Pause);
  Poll();
  EXPECT_EQ(model.lastState, StatePlaying);
  const std::int32_t at = Status().absolute;
  EXPECT_GE(at, start + 300);
  EXPECT_LT(at, start + 300 + 75);
  if (device) EXPECT_EQ(engine.Streamer()->Where().start, 300u);

  Command(cmd::Stop);
  Poll();
  EXPECT_EQ(model.lastState, StateStopped);
  if (device) EXPECT_EQ(engine.Streamer()->Where().state, StreamState::Idle);
}

}  // namespace
}  // namespace deck
