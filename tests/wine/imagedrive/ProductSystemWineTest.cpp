#include "imagedrive/win32/ProductSystem.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/Text.h"

namespace deck::emu {
namespace {

using namespace deck::win;

// A folder with a one-track cue sheet (4 seconds of audio) and a broken one.
class Images : public ::testing::Test {
 protected:
  std::wstring dir;
  std::string cue, broken;

  void SetUp() override {
    wchar_t tmp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, tmp);
    dir = std::wstring(tmp) + L"deckplay-images-" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(dir.c_str(), nullptr);
    WriteFile(L"\\disc.bin", std::string(300 * 2352, '\x11'));
    WriteFile(L"\\disc.cue", "FILE \"disc.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n");
    WriteFile(L"\\broken.cue", "FILE \"missing.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n");
    cue = To932(dir + L"\\disc.cue");
    broken = To932(dir + L"\\broken.cue");
  }
  void TearDown() override {
    for (const wchar_t* f : {L"\\disc.bin", L"\\disc.cue", L"\\broken.cue"}) ::DeleteFileW((dir + f).c_str());
    ::RemoveDirectoryW(dir.c_str());
  }
  void WriteFile(const wchar_t* name, const std::string& bytes) {
    HANDLE h = ::CreateFileW((dir + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(h);
  }
  static char NewLetter(std::uint32_t before, std::uint32_t after) {
    for (int i = 0; i < 26; ++i)
      if ((after & (1u << i)) && !(before & (1u << i))) return static_cast<char>('A' + i);
    return 0;
  }
};

TEST(ImageList, Splitting) {
  struct Case {
    const char* value;
    std::vector<std::string> paths;
  } cases[] = {
      {"", {}},
      {"C:\\a.cue", {"C:\\a.cue"}},
      {" C:\\a.cue ; ;\"D:\\b c.cue\";", {"C:\\a.cue", "D:\\b c.cue"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitImageList(c.value), c.paths) << c.value;
  ::SetEnvironmentVariableW(L"DECKPLAY_IMAGES", L"C:\\x.cue;C:\\y.cue");
  EXPECT_EQ(ImageListFromEnvironment(), "C:\\x.cue;C:\\y.cue");
  ::SetEnvironmentVariableW(L"DECKPLAY_IMAGES", nullptr);
  EXPECT_EQ(ImageListFromEnvironment(), "");
}

TEST_F(Images, ImageDriveAppearsUnderAFreeLetter) {
  auto plain = MakeProductSystem(ProductOptions{});
  std::uint32_t realDrives = plain->LogicalDrives();
  auto sys = MakeProductSystem(ProductOptions{.images = {cue, broken}, .sound = false});
  std::uint32_t drives = sys->LogicalDrives();
  char letter = NewLetter(realDrives, drives);
  ASSERT_NE(letter, 0);
  std::string root = std::string(1, letter) + ":\\";
  EXPECT_EQ(sys->DriveType(root), kDriveCdrom);
  std::vector<std::string> names;
  ASSERT_TRUE(sys->DosDeviceNames(names));
  EXPECT_NE(std::find(names.begin(), names.end(), std::string(1, letter) + ":"), names.end());

  OpenResult h = sys->OpenFile("\\\\.\\" + std::string(1, letter) + ":", kGenericRead, kFileShareRead, kOpenExisting, 0);
  ASSERT_TRUE(h.ok());
  std::array<std::uint8_t, 804> toc{};
  SysResult r = sys->IoControl(h.handle, 0x24000, nullptr, 0, toc.data(), 804);
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(toc[2], 1);
  EXPECT_EQ(toc[3], 1);
  EXPECT_EQ(toc[4 + 8 + 2], 0xAA);
  EXPECT_EQ(toc[4 + 8 + 5] * 4500 + toc[4 + 8 + 6] * 75 + toc[4 + 8 + 7], 300 + 150);
  sys->Close(h.handle);

  // The broken sheet still gives a drive, without a disc.
  char second = NewLetter(realDrives | (1u << (letter - 'A')), drives);
  ASSERT_NE(second, 0);
  OpenResult e = sys->OpenFile("\\\\.\\" + std::string(1, second) + ":", kGenericRead, kFileShareRead, kOpenExisting, 0);
  ASSERT_TRUE(e.ok());
  EXPECT_EQ(sys->IoControl(e.handle, 0x24800, nullptr, 0, nullptr, 0).error, kErrorNoMediaInDrive);
  sys->Close(e.handle);
}

TEST_F(Images, PlayPauseStopWithOrWithoutSoundDevice) {
  auto sys = MakeProductSystem(ProductOptions{.images = {cue}});
  char letter = NewLetter(MakeProductSystem(ProductOptions{})->LogicalDrives(), sys->LogicalDrives());
  ASSERT_NE(letter, 0);
  OpenResult h = sys->OpenFile("\\\\.\\" + std::string(1, letter) + ":", kGenericRead, kFileShareRead, kOpenExisting, 0);
  ASSERT_TRUE(h.ok());
  std::uint8_t play[6] = {0, 2, 0, 0, 5, 0};
  sys->IoControl(h.handle, 0x24800, nullptr, 0, nullptr, 0);
  EXPECT_TRUE(sys->IoControl(h.handle, 0x24018, play, 6, nullptr, 0));
  EXPECT_TRUE(sys->IoControl(h.handle, 0x2400C, nullptr, 0, nullptr, 0));
  EXPECT_TRUE(sys->IoControl(h.handle, 0x24010, nullptr, 0, nullptr, 0));
  EXPECT_TRUE(sys->IoControl(h.handle, 0x24008, nullptr, 0, nullptr, 0));
  sys->Close(h.handle);
}

}  // namespace
}  // namespace deck::emu
