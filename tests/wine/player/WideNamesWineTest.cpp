// Names beyond code page 932 on the NT family, over the real system: cue sheets in UTF-8,
// UTF-16 and Windows-1252 naming their files in Latin accents, dashes and Japanese load and
// read; a save run through the real dialogs into "Musique été" keeps that folder as the
// save path; the program in a folder of such a name keeps its title database beside it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cdrom/CdEngine.h"
#include "cdrom/DriveDiscovery.h"
#include "discinfo/TitleStore.h"
#include "imagedrive/CdTextEncoder.h"
#include "imagedrive/ImageEntry.h"
#include "imagedrive/ScsiTarget.h"
#include "imagedrive/win32/ProductSystem.h"
#include "platform/win32/SystemTextForm.h"
#include "platform/win32/Text.h"
#include "platform/win32/Win32System.h"
#include "player/CommandIds.h"
#include "player/Settings.h"
#include "player/win32/CCDPlayWnd.h"
#include "native/discinfo/DatabaseScenarios.h"
#include "resources/resource.h"
#include "wine/DialogHarness.h"
#include "wine/app/RegistryGuard.h"
#include "wine/wavexport/ExportTestParts.h"

namespace deck {
namespace {

constexpr std::uint32_t kSectors = 75 * 2;

// A RIFF WAVE file of CD audio whose every byte is mark, so a read shows which file it
// came from.
std::string Wave(std::uint8_t mark) {
  const std::uint32_t data = kSectors * 2352;
  std::string out = "RIFF";
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [&](std::uint16_t v) {
    out.push_back(static_cast<char>(v));
    out.push_back(static_cast<char>(v >> 8));
  };
  u32(36 + data);
  out += "WAVEfmt ";
  u32(16), u16(1), u16(2), u32(44100), u32(176400), u16(4), u16(16);
  out += "data";
  u32(data);
  out.append(data, static_cast<char>(mark));
  return out;
}

std::string Utf16Sheet(const std::wstring& text) {
  std::string out = "\xFF\xFE";
  for (wchar_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

std::wstring Track(const std::wstring& file, int number) {
  return L"FILE \"" + file + L"\" WAVE\r\n  TRACK 0" + std::to_wstring(number) + L" AUDIO\r\n    INDEX 01 00:00:00\r\n";
}

class NoTitles : public TitleStore {
 public:
  void Load(DiscInfo&) override {}
  TitleSaveOutcome Save(const DiscInfo&) override { return {.fault = TitleSaveFault::Refused}; }
};

// Folders and files made and emptied through the wide calls themselves, not through the
// seam under test.
void Remove(const std::wstring& dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = ::FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = fd.cFileName, path = dir + L"\\" + name;
      if (name == L"." || name == L"..") continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) Remove(path);
      else ::DeleteFileW(path.c_str());
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
  }
  ::RemoveDirectoryW(dir.c_str());
}
void Write(const std::wstring& path, const std::string& bytes) {
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << Utf8FromWide(path);
  DWORD written = 0;
  ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(h);
}
bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A folder of the test's own with "Musique été" inside.
class WideNames : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SystemTextForm() != TextForm::Wide) GTEST_SKIP() << "names beyond code page 932 are the NT family's";
    wchar_t tmp[MAX_PATH];
    ASSERT_NE(::GetTempPathW(MAX_PATH, tmp), 0u);
    base = std::wstring(tmp) + L"deckplay-names-" + std::to_wstring(::GetCurrentProcessId());
    folder = base + L"\\Musique \u00E9t\u00E9";
    ::CreateDirectoryW(base.c_str(), nullptr);
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
  }
  void TearDown() override { Remove(base); }

  test::RegistryGuard keep;
  std::wstring base, folder;
};

TEST_F(WideNames, CueSheetsInEachEncodingNameTheirFilesInAnyCharacter) {
  const std::wstring granaina = L"03 - Reflejo de Luna (Grana\u00EDna).wav";
  const std::wstring haru = L"04 \u6625\u306E\u6D77 \u2013 Zo\u00EB.wav";  // 春の海 – Zoë
  const std::wstring metro = L"01 Metro \u2013 Boulot \u2013 Dodo.wav";
  const std::wstring cafe = L"Caf\u00E9 \u2013 Zo\u00EB.wav";
  const std::wstring packs = L"M\u00E9tro \u2013 Boulot.cdt";
  emu::CdTextBlock block;
  block.Set(0x80, 0, "Boulot");
  block.Set(0x80, 1, "Dodo");
  const emu::CdTextEncoding encoded = emu::EncodeCdText({block}, 1, 1);
  ASSERT_TRUE(encoded.ok()) << encoded.error;
  const std::vector<std::uint8_t> cdt = emu::CdTextFileBytes(encoded.packs);
  Write(folder + L"\\" + packs, std::string(cdt.begin(), cdt.end()));
  const struct {
    const wchar_t* sheet;
    std::string bytes;
    std::vector<std::wstring> files;  // the CD-TEXT file first, as the loader names them
  } sheets[] = {
      {L"\\utf8.cue", Utf8FromWide(Track(granaina, 1) + Track(haru, 2)), {granaina, haru}},
      {L"\\utf16.cue", Utf16Sheet(L"CDTEXTFILE \"" + packs + L"\"\r\n" + Track(metro, 1)), {packs, metro}},
      // Windows-1252: é E9h, – 96h, ë EBh.
      {L"\\latin.cue", "FILE \"Caf\xE9 \x96 Zo\xEB.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n", {cafe}},
  };
  Win32System real;
  emu::ManualClock clock;
  emu::ProductOptions options;
  options.sound = false;
  std::vector<std::uint8_t> marks;
  for (const auto& s : sheets) {
    for (const std::wstring& f : s.files) {
      if (f == packs) continue;
      marks.push_back(static_cast<std::uint8_t>(0x21 + marks.size()));
      Write(folder + L"\\" + f, Wave(marks.back()));
    }
    Write(folder + s.sheet, s.bytes);
    const std::string path = Utf8FromWide(folder + s.sheet);
    const emu::ImageDriveLoad load = emu::LoadImageDrive(real, clock, path);
    EXPECT_EQ(load.error, "") << path;
    // The sheet, then its files, each by its own name.
    std::vector<std::string> files = {path};
    for (const std::wstring& f : s.files) files.push_back(Utf8FromWide(folder + L"\\" + f));
    EXPECT_EQ(load.files, files);
    options.images.push_back(path);
  }

  // Each sheet a drive of the machine; its tracks read back from their own files and play.
  std::unique_ptr<System> sys = emu::MakeProductSystem(options);
  NoTitles titles;
  CdEngine engine(*sys, titles);
  DriveDiscovery discovery(*sys, nullptr);
  discovery.SelectByClass(FilterCdRom);
  const std::vector<CdDevice> devices = MakeCdDevices(discovery.entries(), discovery.family());
  ASSERT_EQ(devices.size(), std::size(sheets));
  std::size_t mark = 0;
  for (std::size_t d = 0; d < devices.size(); ++d) {
    engine.SelectDrive(devices[d]);
    engine.IsUnitReady();
    DiscInfo disc;
    ASSERT_EQ(engine.ReadDiscInfo(disc, 0), CdSuccess) << d;
    const bool withPacks = sheets[d].files.front() == packs;
    ASSERT_EQ(disc.tracks.size(), sheets[d].files.size() - withPacks) << d;
    EXPECT_EQ(disc.albumCdText.title, withPacks ? "Boulot" : "") << d;
    for (const TrackInfo& t : disc.tracks) {
      std::vector<std::uint8_t> sector(2352);
      // Each sheet's first track begins at its first sector.
      const auto lba = static_cast<std::uint32_t>(t.start - disc.tracks.front().start);
      ASSERT_EQ(engine.ReadAudio({.startLba = lba, .sectorCount = 1,
                                  .buffer = sector.data(), .bufferSize = 2352}),
                CdSuccess);
      EXPECT_EQ(sector, std::vector<std::uint8_t>(2352, marks[mark++])) << d << " track " << t.number;
    }
    EXPECT_EQ(engine.Play(static_cast<std::uint32_t>(disc.tracks[0].start), 75), CdSuccess) << d;
    engine.Stop();
  }
}

// The track saving dialog and the destination dialog over the real folders: the save path
// opens the tree on "Musique été", the run writes there, and the path is stored whole.
TEST_F(WideNames, ASaveRunIntoMusiqueEteThroughTheDialogsKeepsItsFolder) {
  Write(base + L"\\disc.bin", std::string(std::size_t{2} * kSectors * 2352, '\x11'));
  Write(base + L"\\disc.cue",
        "FILE \"disc.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
        "  TRACK 02 AUDIO\r\n    INDEX 01 00:02:00\r\n");
  ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kSettingsKey);
  emu::ProductOptions options;
  options.images = {Utf8FromWide(base + L"\\disc.cue")};
  options.sound = false;
  std::unique_ptr<System> sys = emu::MakeProductSystem(options);
  const std::string saveFolder = Utf8FromWide(folder);
  test::DialogHarness harness;
  auto player = std::make_unique<CCDPlayWnd>(*sys);
  ASSERT_TRUE(player->InitPlayer());
  ASSERT_EQ(player->model().disc.tracks.size(), 2u);
  player->settings().SetSavePath(saveFolder);

  std::wstring shownFolder, selectedLabel;
  harness.On(IDD_RIP, [&](test::DialogDriver& d) {
    harness.On(IDD_DESTINATION, [&](test::DialogDriver& dest) {
      shownFolder = dest.Text(IDC_DEST_FOLDER);
      HWND tree = dest.Item(IDC_DEST_TREE);
      wchar_t label[MAX_PATH] = {};
      TVITEMW it{};
      it.mask = TVIF_TEXT;
      it.hItem = TreeView_GetSelection(tree);
      it.pszText = label;
      it.cchTextMax = MAX_PATH;
      ::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
      selectedLabel = label;
      dest.Focus(IDC_DEST_FOLDER);
      dest.Enter();
    });
    d.Focus(IDOK);
    d.Mnemonic(L'a');
    d.Focus(IDOK);
    d.Mnemonic(L's');
    ripwine::PumpUntil(d.hwnd(), [&] { return !harness.boxes.empty(); });
    d.Focus(IDOK);
    d.Escape();
  });
  ::SendMessageW(player->hwnd(), WM_COMMAND, cmd::WavExport, 0);
  EXPECT_EQ(shownFolder, folder);
  EXPECT_EQ(selectedLabel, L"Musique \u00E9t\u00E9");
  ASSERT_EQ(harness.boxes.size(), 1u);
  EXPECT_EQ(harness.boxes[0].text, L"正常に終了しました。");
  for (const wchar_t* name : {L"\\TRACK01.WAV", L"\\TRACK02.WAV"}) EXPECT_TRUE(Exists(folder + name)) << Utf8FromWide(name);
  EXPECT_EQ(player->settings().SavePath(), saveFolder);
  player.reset();

  // Stored as the registry's own string, every character in place, and read back whole.
  wchar_t stored[MAX_PATH] = {};
  DWORD size = sizeof stored, type = 0;
  HKEY key = nullptr;
  ASSERT_EQ(::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(::RegQueryValueExW(key, L"SAVEPATH", nullptr, &type, reinterpret_cast<BYTE*>(stored), &size), ERROR_SUCCESS);
  ::RegCloseKey(key);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(std::wstring(stored), folder);
  Settings again(*sys);
  EXPECT_EQ(again.SavePath(), saveFolder);
}

// The program copied into a folder "Zoë été" is started there (this test program, running
// the check below): it finds its title database beside itself, writes it and reads it back.
TEST_F(WideNames, TheProgramInSuchAFolderKeepsItsDatabaseBesideItself) {
  const std::wstring home = base + L"\\Zo\u00EB \u00E9t\u00E9";
  ASSERT_TRUE(::CreateDirectoryW(home.c_str(), nullptr));
  wchar_t self[MAX_PATH] = {};
  ASSERT_NE(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  const std::wstring copy = home + L"\\deckplay.exe";
  ASSERT_TRUE(::CopyFileW(self, copy.c_str(), FALSE));
  std::wstring command = L"\"" + copy + L"\" --gtest_filter=WideNamesChild.*";
  ::SetEnvironmentVariableW(L"DECK_NAMES_CHILD", L"1");
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, home.c_str(), &si, &pi);
  ::SetEnvironmentVariableW(L"DECK_NAMES_CHILD", nullptr);
  ASSERT_TRUE(started);
  ASSERT_EQ(::WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
  DWORD exitCode = 1;
  ::GetExitCodeProcess(pi.hProcess, &exitCode);
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  EXPECT_EQ(exitCode, 0u);
  EXPECT_TRUE(Exists(home + L"\\deckplay.DCK"));
}

// Run by the test above in its copy of this program: the title store of the player over
// the real files, with the program's path as the system gives it.
TEST(WideNamesChild, DatabaseBesideTheProgram) {
  if (!std::getenv("DECK_NAMES_CHILD")) GTEST_SKIP() << "run by TheProgramInSuchAFolderKeepsItsDatabaseBesideItself";
  Win32System real;
  const std::string module = real.ModulePath();
  ASSERT_NE(module.find("Zo\xC3\xAB \xC3\xA9t\xC3\xA9\\deckplay.exe"), std::string::npos) << module;
  DiscInfo disc = test::MakeDisc(150 + 2 * kSectors, {150, 150 + kSectors});
  disc.albumTitle = "\x8f\x74\x82\xcc\x8a\x43";  // 春の海
  DatabaseTitleStore store(real);
  ASSERT_TRUE(store.Save(disc).ok());
  DiscInfo again = disc;
  again.albumTitle.clear();
  store.Load(again);
  EXPECT_EQ(again.albumTitle, disc.albumTitle);
}

// On 95/98 names are the system code page's bytes as they are: a sheet naming a file that
// code page 932 lacks is refused by that name (shown in code page 932, "?" for what it
// lacks), and a file whose name is its nearest plain form is left alone.
TEST(AnsiNames, ASheetNamingAFileTheCodePageLacksIsRefusedByItsName) {
  ScopedTextForm form(TextForm::Ansi);
  Win32System ansi(TextForm::Ansi);
  wchar_t tmp[MAX_PATH];
  ASSERT_NE(::GetTempPathW(MAX_PATH, tmp), 0u);
  const std::wstring dir = std::wstring(tmp) + L"deckplay-ansi-" + std::to_wstring(::GetCurrentProcessId());
  ASSERT_TRUE(::CreateDirectoryW(dir.c_str(), nullptr));
  Write(dir + L"\\03 Granaina.wav", Wave(0x21));
  Write(dir + L"\\utf8.cue", Utf8FromWide(Track(L"03 Grana\u00EDna.wav", 1)));
  std::string sheet;
  ASSERT_TRUE(NameFromWide(ansi.Names(), dir + L"\\utf8.cue", sheet));
  emu::ManualClock clock;
  const emu::ImageDriveLoad load = emu::LoadImageDrive(ansi, clock, sheet);
  EXPECT_NE(load.error.find("line 1: the file name 03 Grana?na.wav cannot be written in code page 932"), std::string::npos)
      << load.error;
  EXPECT_TRUE(load.files.empty());
  Remove(dir);
}

}  // namespace
}  // namespace deck
