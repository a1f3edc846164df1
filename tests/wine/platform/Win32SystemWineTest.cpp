#include "platform/win32/Win32System.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/win32/SystemTextForm.h"
#include "wine/TempFolder.h"

namespace deck {
namespace {

// Texts are code page 932 in both forms; file names are in the form's code: the bytes as
// they are for the ANSI one (the Wine prefix runs with the Japanese code page, as a
// Japanese Windows 95/98 does), UTF-8 for the wide one.
class Win32SystemForms : public ::testing::TestWithParam<TextForm> {};

TEST_P(Win32SystemForms, FilesWithJapaneseNames) {
  Win32System sys(GetParam());
  EXPECT_EQ(sys.Names(), GetParam() == TextForm::Wide ? NameCode::Utf8 : NameCode::Cp932);
  const std::string name = test::Named(sys, "テスト.tmp");
  const std::string other = test::Named(sys, "別.tmp");
  OpenResult f = sys.OpenFile(name, win::kGenericRead | win::kGenericWrite, 0, win::kCreateAlways, 0);
  ASSERT_TRUE(f.ok()) << f.error;
  EXPECT_TRUE(sys.Write(f.handle, "abc", 3).ok);
  std::uint64_t size = 0;
  std::uint32_t err = 0;
  EXPECT_TRUE(sys.FileSize(f.handle, size, err));
  EXPECT_EQ(size, 3u);
  sys.Close(f.handle);
  std::vector<System::FindEntry> found;
  ASSERT_TRUE(sys.FindFiles("*.tmp", found));
  bool seen = false;
  for (auto& e : found) seen |= e.name == name;
  EXPECT_TRUE(seen);
  // The other form sees the same name in its own code: neither mangles it.
  Win32System peer(GetParam() == TextForm::Wide ? TextForm::Ansi : TextForm::Wide);
  EXPECT_NE(peer.FileAttributes(test::Named(peer, "テスト.tmp")), win::kInvalidFileAttributes);

  // Replacing an existing file keeps the moved one; without replace the target stays.
  OpenResult g = sys.OpenFile(other, win::kGenericWrite, 0, win::kCreateAlways, 0);
  ASSERT_TRUE(g.ok());
  sys.Close(g.handle);
  EXPECT_FALSE(sys.RenameFile(name, other, false).ok);
  EXPECT_TRUE(sys.RenameFile(name, other, true).ok);
  EXPECT_EQ(sys.FileAttributes(name), win::kInvalidFileAttributes);
  OpenResult h = sys.OpenFile(other, win::kGenericRead, 0, win::kOpenExisting, 0);
  ASSERT_TRUE(h.ok());
  EXPECT_TRUE(sys.FileSize(h.handle, size, err));
  EXPECT_EQ(size, 3u) << "the moved file, not the one it replaced";
  sys.Close(h.handle);
  EXPECT_TRUE(sys.RemoveFile(other).ok);
}

// The wide form names files of every character: a folder and a file a cue sheet's ripper
// would write, listed and found again by the names they were made with.
TEST(Win32System, WideFormNamesFilesOutsideCodePage932) {
  Win32System sys(TextForm::Wide);
  const std::string folder = "Musique \xC3\xA9t\xC3\xA9 Zo\xC3\xAB";                // "Musique été Zoë"
  const std::string file = folder + "\\03 - Reflejo de Luna (Grana\xC3\xADna).wav";  // "Granaína"
  const std::string dashed = folder + "\\01 Metro \xE2\x80\x93 Boulot.wav";             // "–"
  ASSERT_TRUE(sys.MakeDirectory(folder).ok);
  for (const std::string& path : {file, dashed}) {
    OpenResult f = sys.OpenFile(path, win::kGenericWrite, 0, win::kCreateNew, 0);
    ASSERT_TRUE(f.ok()) << f.error;
    sys.Close(f.handle);
  }
  std::vector<System::FindEntry> found;
  ASSERT_TRUE(sys.FindFiles(folder + "\\*.wav", found));
  std::vector<std::string> names;
  for (const auto& e : found) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{dashed.substr(folder.size() + 1), file.substr(folder.size() + 1)}));
  // The system holds the characters themselves, not stand-ins.
  EXPECT_NE(::GetFileAttributesW(L"Musique \u00E9t\u00E9 Zo\u00EB\\01 Metro \u2013 Boulot.wav"), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(sys.ChangeDirectory(folder));
  const std::string current = sys.CurrentDirectory();
  EXPECT_TRUE(current.ends_with("\\" + folder)) << current;
  EXPECT_TRUE(sys.ChangeDirectory(".."));
  EXPECT_TRUE(sys.RemoveFile(file).ok);
  EXPECT_TRUE(sys.RemoveFile(dashed).ok);
  EXPECT_TRUE(::RemoveDirectoryW(L"Musique \u00E9t\u00E9 Zo\u00EB"));
  // Bytes that are no UTF-8 name nothing, rather than a file with stand-ins.
  EXPECT_EQ(sys.FileAttributes("Caf\xE9.tmp"), win::kInvalidFileAttributes);
  EXPECT_FALSE(sys.OpenFile("Caf\xE9.tmp", win::kGenericWrite, 0, win::kCreateAlways, 0).ok());
}

TEST_P(Win32SystemForms, RegistryStringsInCodePage932) {
  Win32System sys(GetParam());
  const std::string key = "Software\\DeckTest\\\x83\x65\x83\x58\x83\x67";
  OpenResult k = sys.RegOpen(RegRoot::CurrentUser, key, true, true, false);
  ASSERT_TRUE(k.ok()) << k.error;
  const std::string value = "\x89\xb9\x8a\x79";  // "音楽"
  EXPECT_TRUE(sys.RegSet(k.handle, "\x96\xbc", win::kRegSz, value.c_str(), 5).ok);
  std::uint32_t type = 0;
  char buf[16] = {};
  SysResult r = sys.RegQuery(k.handle, "\x96\xbc", type, buf, sizeof buf);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(type, win::kRegSz);
  EXPECT_EQ(std::string(buf, r.bytes), value + '\0');
  char small[3];
  r = sys.RegQuery(k.handle, "\x96\xbc", type, small, sizeof small);
  EXPECT_EQ(r.error, win::kErrorMoreData);
  EXPECT_EQ(r.bytes, 5u);
  sys.RegClose(k.handle);

  Win32System peer(GetParam() == TextForm::Wide ? TextForm::Ansi : TextForm::Wide);
  OpenResult p = peer.RegOpen(RegRoot::CurrentUser, key, false, false, false);
  ASSERT_TRUE(p.ok()) << "the other form finds the same key";
  r = peer.RegQuery(p.handle, "\x96\xbc", type, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, r.bytes), value + '\0');
  peer.RegClose(p.handle);
}

// A value that names a file comes back in the code of the form's names: what the ANSI
// calls stored (as earlier versions of the player wrote it, without a terminator),
// bytes of code page 932 kept as binary, and on the NT family characters beyond 932. The
// limit counts what the registry keeps: bytes for ANSI, UTF-16 units for wide.
TEST_P(Win32SystemForms, NameValuesComeBackInTheCodeOfTheNames) {
  Win32System sys(GetParam());
  const bool wide = GetParam() == TextForm::Wide;
  HKEY direct = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\DeckTest\\Names", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &direct, nullptr),
            ERROR_SUCCESS);
  const std::string music = "C:\\\x89\xb9\x8a\x79";  // "C:\音楽" in code page 932
  ::RegSetValueExA(direct, "old", 0, REG_SZ, reinterpret_cast<const BYTE*>(music.data()), static_cast<DWORD>(music.size()));
  ::RegSetValueExA(direct, "binary", 0, REG_BINARY, reinterpret_cast<const BYTE*>(music.data()),
                   static_cast<DWORD>(music.size()));
  ::RegCloseKey(direct);
  OpenResult k = sys.RegOpen(RegRoot::CurrentUser, "Software\\DeckTest\\Names", true, false, false);
  ASSERT_TRUE(k.ok());
  const std::string expected = test::Named(sys, "C:\\音楽");
  for (const char* name : {"old", "binary"}) {
    std::string value;
    EXPECT_TRUE(sys.RegQueryName(k.handle, name, value, 260).ok) << name;
    EXPECT_EQ(value, expected) << name;
  }
  const std::string ete = test::Named(sys, wide ? "D:\\Musique \xC3\xA9t\xC3\xA9" : "D:\\Musique");
  ASSERT_TRUE(sys.RegSetName(k.handle, "new", ete).ok);
  std::string value;
  EXPECT_TRUE(sys.RegQueryName(k.handle, "new", value, 260).ok);
  EXPECT_EQ(value, ete);
  // 259 characters and the terminator fit in 260, one more does not; "é" is one unit.
  std::string longest = "C:\\" + std::string(128, 'x');
  for (int i = 0; i < 128; ++i) longest += wide ? "\xC3\xA9" : "y";
  ASSERT_TRUE(sys.RegSetName(k.handle, "long", longest).ok);
  EXPECT_TRUE(sys.RegQueryName(k.handle, "long", value, 260).ok);
  EXPECT_EQ(value, longest);
  ASSERT_TRUE(sys.RegSetName(k.handle, "long", longest + "x").ok);
  EXPECT_EQ(sys.RegQueryName(k.handle, "long", value, 260).error, win::kErrorMoreData);
  sys.RegClose(k.handle);
  ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\DeckTest\\Names");
}

// Values that are only put back travel as the registry keeps them: a wide string with
// characters code page 932 lacks survives on the NT family.
TEST_P(Win32SystemForms, RawValuesAreNotConverted) {
  Win32System sys(GetParam());
  const bool wide = GetParam() == TextForm::Wide;
  HKEY direct = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\DeckTest\\Raw", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &direct, nullptr),
            ERROR_SUCCESS);
  const std::wstring w = L"\"C:\\Lecteur \u00E9t\u00E9 \u2603\" %1";
  const std::string a = "\"C:\\\x89\xb9\x8a\x79\" %1";
  if (wide)
    ::RegSetValueExW(direct, L"", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(w.c_str()),
                     static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t)));
  else
    ::RegSetValueExA(direct, "", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(a.c_str()),
                     static_cast<DWORD>(a.size() + 1));
  const std::string stored = wide ? std::string(reinterpret_cast<const char*>(w.c_str()), (w.size() + 1) * 2)
                                  : a + '\0';

  OpenResult k = sys.RegOpen(RegRoot::CurrentUser, "Software\\DeckTest\\Raw", true, false, false);
  ASSERT_TRUE(k.ok());
  char buf[128] = {};
  std::uint32_t type = 0;
  SysResult r = sys.RegQueryRaw(k.handle, "", type, buf, sizeof buf);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(type, static_cast<std::uint32_t>(REG_EXPAND_SZ));
  EXPECT_EQ(std::string(buf, r.bytes), stored);
  EXPECT_TRUE(sys.RegSetRaw(k.handle, "copy", type, buf, r.bytes).ok);
  sys.RegClose(k.handle);

  char back[128] = {};
  DWORD t = 0, size = sizeof back;
  if (wide)
    ::RegQueryValueExW(direct, L"copy", nullptr, &t, reinterpret_cast<BYTE*>(back), &size);
  else
    ::RegQueryValueExA(direct, "copy", nullptr, &t, reinterpret_cast<BYTE*>(back), &size);
  EXPECT_EQ(t, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(std::string(back, size), stored);
  ::RegCloseKey(direct);
  ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\DeckTest\\Raw");
}

// What a path names, without reading it: the DOS device names in any folder and with any
// extension, a trail byte that looks like a separator, a host device as Wine shows it; and one file's identity under two spellings.
TEST_P(Win32SystemForms, ExamineTellsFilesFromDevicesAndNamesTheSameFile) {
  Win32System sys(GetParam());
  const std::string name = test::Named(sys, "テスト-examine.tmp"), other = "examine-other.tmp";
  for (const std::string& n : {name, other}) {
    OpenResult f = sys.OpenFile(n, win::kGenericWrite, 0, win::kCreateAlways, 0);
    ASSERT_TRUE(f.ok()) << f.error;
    sys.Close(f.handle);
  }
  const struct {
    std::string path;
    FileKind kind;
  } cases[] = {{name, FileKind::Regular},
               {".", FileKind::Folder},
               {"missing.tmp", FileKind::Missing},
               {"NUL", FileKind::Device},
               {"con.wav", FileKind::Device},
               {"C:\\music\\Lpt1.txt", FileKind::Device},
               {"aux .cue", FileKind::Device},
               {"COM10.wav", FileKind::Missing},
               {"\\\\.\\CdRom0", FileKind::Device},
               {test::Named(sys, "表NUL"), FileKind::Missing},  // in code page 932 0x5C is the trail byte of 表
               {"Z:\\dev\\null", FileKind::Device}};
  for (const auto& c : cases) EXPECT_EQ(sys.Examine(c.path).kind, c.kind) << c.path;

  const FileFacts a = sys.Examine(name), b = sys.Examine(".\\" + name), o = sys.Examine(other);
  ASSERT_TRUE(a.identified && b.identified && o.identified);
  EXPECT_TRUE(a.volume == b.volume && a.index == b.index);
  EXPECT_FALSE(a.volume == o.volume && a.index == o.index);

  // A device or pipe has no size to read as data.
  OpenResult nul = sys.OpenFile("NUL", win::kGenericRead, 0, win::kOpenExisting, 0);
  ASSERT_TRUE(nul.ok());
  std::uint64_t size = 0;
  std::uint32_t error = 0;
  EXPECT_FALSE(sys.FileSize(nul.handle, size, error));
  EXPECT_EQ(error, win::kErrorNotSupported);
  sys.Close(nul.handle);
  sys.RemoveFile(name);
  sys.RemoveFile(other);
}

// Without a replacing move (95/98) the old file steps aside: a file that already has the
// aside name is the user's and stays as it is.
TEST_P(Win32SystemForms, ReplacingLeavesAFileOfTheAsideNameAlone) {
  Win32System sys(GetParam());
  auto put = [&](const std::string& name, const char* bytes) {
    OpenResult f = sys.OpenFile(name, win::kGenericWrite, 0, win::kCreateAlways, 0);
    ASSERT_TRUE(f.ok()) << f.error;
    sys.Write(f.handle, bytes, static_cast<std::uint32_t>(std::strlen(bytes)));
    sys.Close(f.handle);
  };
  auto size = [&](const std::string& name) {
    OpenResult f = sys.OpenFile(name, win::kGenericRead, win::kFileShareRead, win::kOpenExisting, 0);
    std::uint64_t n = 0;
    std::uint32_t e = 0;
    if (f.ok()) sys.FileSize(f.handle, n, e), sys.Close(f.handle);
    return f.ok() ? static_cast<int>(n) : -1;
  };
  put("aside.tmp", "old");
  put("aside.tmp.old", "the user's");
  put("aside-new.tmp", "newer");
  EXPECT_TRUE(sys.RenameFile("aside-new.tmp", "aside.tmp", true).ok);
  EXPECT_EQ(size("aside.tmp"), 5);
  EXPECT_EQ(size("aside.tmp.old"), 10);
  EXPECT_EQ(size("aside.tmp.old2"), -1);
  EXPECT_EQ(size("aside-new.tmp"), -1);
  for (const char* n : {"aside.tmp", "aside.tmp.old"}) sys.RemoveFile(n);
}

INSTANTIATE_TEST_SUITE_P(Forms, Win32SystemForms, ::testing::Values(TextForm::Ansi, TextForm::Wide),
                         [](const auto& i) { return i.param == TextForm::Ansi ? "Ansi" : "Wide"; });

// Run by the family checks with Wine set to report a given Windows version.
TEST(Win32System, ReportedFamilyTakesItsTextForm) {
  const char* want = std::getenv("DECK_EXPECT_TEXT_FORM");
  if (!want) GTEST_SKIP() << "run under a reported family only";
  EXPECT_EQ(SystemTextForm(), std::string(want) == "Ansi" ? TextForm::Ansi : TextForm::Wide) << want;
  EXPECT_EQ(Win32System().Version().platformId,
            std::string(want) == "Ansi" ? win::kPlatformWindows : win::kPlatformNt);
}

TEST(Win32System, TakesTheFormOfTheMachine) {
  // Wine reports the NT family unless told otherwise (the family runs check win98).
  EXPECT_EQ(Win32System().Form(), SystemTextForm());
  ScopedTextForm ansi(TextForm::Ansi);
  EXPECT_EQ(Win32System().Form(), TextForm::Ansi);
}

// Offsets and sizes past 4 GiB travel in the high halves (the file stays sparse).
TEST(Win32System, SeekAndSizePastFourGigabytes) {
  Win32System sys;
  OpenResult f = sys.OpenFile("big.tmp", win::kGenericRead | win::kGenericWrite, 0, win::kCreateAlways,
                              win::kFileFlagDeleteOnClose);
  ASSERT_TRUE(f.ok()) << f.error;
  const std::uint64_t end = (std::uint64_t{5} << 30) + 3;
  EXPECT_TRUE(sys.Seek(f.handle, end).ok);
  EXPECT_TRUE(sys.SetEnd(f.handle).ok);
  std::uint64_t size = 0;
  std::uint32_t err = 0;
  EXPECT_TRUE(sys.FileSize(f.handle, size, err));
  EXPECT_EQ(size, end);
  EXPECT_TRUE(sys.Seek(f.handle, 0xFFFFFFFFu).ok) << "all ones in the low half is no failure";
  EXPECT_TRUE(sys.Seek(f.handle, 0).ok);
  sys.Close(f.handle);
  EXPECT_FALSE(sys.FileSize(f.handle, size, err));
  EXPECT_EQ(err, win::kErrorInvalidHandle);
}

}  // namespace
}  // namespace deck
