#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testmachine/EmulatedSystem.h"

namespace deck::emu {
namespace {

using namespace deck::win;

class EmulatedFiles : public ::testing::Test {
 protected:
  ManualClock clock;
  EmulatedSystem sys{clock, MachineBuilder().Nt().FixedDisk('C', 1 << 20).FixedDisk('D', 64 * 1024).Build()};

  Handle Create(const std::string& path, std::uint32_t share = 0) {
    OpenResult r = sys.OpenFile(path, kGenericRead | kGenericWrite, share, kCreateAlways, kFileAttributeNormal);
    EXPECT_TRUE(r.ok()) << path << " error " << r.error;
    return r.handle;
  }
  std::string Contents(const std::string& path) {
    auto b = sys.FileBytes(path);
    return b ? std::string(b->begin(), b->end()) : "<missing>";
  }
};

TEST_F(EmulatedFiles, WriteReadSeekAndTruncate) {
  Handle h = Create("C:\\song.dck");
  ASSERT_TRUE(sys.Write(h, "abcdef", 6));
  ASSERT_TRUE(sys.Seek(h, 2));
  char buf[8] = {};
  SysResult r = sys.Read(h, buf, sizeof buf);
  EXPECT_EQ(r.bytes, 4u);
  EXPECT_EQ(std::string(buf, 4), "cdef");
  ASSERT_TRUE(sys.Seek(h, 9));  // past the end: a write fills the gap with zeros
  ASSERT_TRUE(sys.Write(h, "z", 1));
  EXPECT_EQ(Contents("c:/SONG.DCK"), std::string("abcdef\0\0\0z", 10));
  ASSERT_TRUE(sys.Seek(h, 3));
  ASSERT_TRUE(sys.SetEnd(h));
  std::uint64_t size = 0;
  std::uint32_t error = 0;
  ASSERT_TRUE(sys.FileSize(h, size, error));
  EXPECT_EQ(size, 3u);
  EXPECT_TRUE(sys.Close(h));
  EXPECT_FALSE(sys.Close(h));
  EXPECT_EQ(sys.Read(h, buf, 1).error, kErrorInvalidHandle);
}

TEST_F(EmulatedFiles, DispositionsAndMissingFolders) {
  sys.PutFile("C:\\a\\old.txt", "old");
  struct Case {
    const char* label;
    const char* path;
    std::uint32_t disposition;
    bool ok;
    std::uint32_t error;
  } cases[] = {
      {"create new over existing", "C:\\a\\old.txt", kCreateNew, false, kErrorFileExists},
      {"open existing missing", "C:\\a\\none.txt", kOpenExisting, false, kErrorFileNotFound},
      {"missing folder", "C:\\b\\x.txt", kCreateAlways, false, kErrorPathNotFound},
      {"file used as folder", "C:\\a\\old.txt\\x", kCreateAlways, false, kErrorPathNotFound},
      {"folder opened as file", "C:\\a", kOpenExisting, false, kErrorAccessDenied},
      {"no such drive", "Q:\\x.txt", kCreateAlways, false, kErrorPathNotFound},
      {"create always over existing", "C:\\A\\OLD.TXT", kCreateAlways, true, kErrorAlreadyExists},
      {"open always new", "C:\\a\\new.txt", kOpenAlways, true, 0},
  };
  for (const Case& c : cases) {
    OpenResult r = sys.OpenFile(c.path, kGenericRead | kGenericWrite, 0, c.disposition, 0);
    EXPECT_EQ(r.ok(), c.ok) << c.label;
    EXPECT_EQ(r.error, c.error) << c.label;
    if (r.ok()) sys.Close(r.handle);
  }
  EXPECT_EQ(Contents("C:\\a\\old.txt"), "");  // create-always truncated it
}

TEST_F(EmulatedFiles, ShareModesDecideSecondOpen) {
  sys.PutFile("C:\\f", "x");
  struct Case {
    const char* label;
    std::uint32_t firstAccess, firstShare, secondAccess, secondShare;
    bool secondOk;
  } cases[] = {
      {"exclusive then reader", kGenericRead | kGenericWrite, 0, kGenericRead, kFileShareRead, false},
      {"shared readers", kGenericRead, kFileShareRead, kGenericRead, kFileShareRead, true},
      {"reader refuses writer", kGenericRead, kFileShareRead, kGenericWrite, kFileShareRead, false},
      {"writer not shared by second", kGenericWrite, kFileShareRead | kFileShareWrite, kGenericRead, kFileShareRead,
       false},
      {"no access rights open", kGenericRead, kFileShareRead, 0, kFileShareRead | kFileShareWrite, true},
  };
  for (const Case& c : cases) {
    OpenResult a = sys.OpenFile("C:\\f", c.firstAccess, c.firstShare, kOpenExisting, 0);
    ASSERT_TRUE(a.ok()) << c.label;
    OpenResult b = sys.OpenFile("C:\\F", c.secondAccess, c.secondShare, kOpenExisting, 0);
    EXPECT_EQ(b.ok(), c.secondOk) << c.label;
    if (!c.secondOk) {
      EXPECT_EQ(b.error, kErrorSharingViolation) << c.label;
    }
    if (b.ok()) sys.Close(b.handle);
    sys.Close(a.handle);
  }
  Handle h = Create("C:\\busy");
  EXPECT_EQ(sys.RemoveFile("C:\\busy").error, kErrorSharingViolation);
  EXPECT_EQ(sys.RenameFile("C:\\busy", "C:\\moved", false).error, kErrorSharingViolation);
  sys.Close(h);
  EXPECT_TRUE(sys.RemoveFile("C:\\busy"));
  // Opened with delete sharing: removal succeeds and takes effect at the last close.
  Handle shared = Create("C:\\shared", kFileShareDelete);
  EXPECT_TRUE(sys.RemoveFile("C:\\shared"));
  EXPECT_TRUE(sys.Exists("C:\\shared"));
  EXPECT_FALSE(sys.OpenFile("C:\\shared", kGenericRead, kFileShareRead | kFileShareDelete, kOpenExisting, 0).ok());
  sys.Close(shared);
  EXPECT_FALSE(sys.Exists("C:\\shared"));
  EXPECT_EQ(sys.OpenHandleCount(), 0u);
}

TEST_F(EmulatedFiles, WriteFaults) {
  Handle h = Create("C:\\out.wav");
  sys.ArmFileFaults(FileFaults{.failWriteNumber = 3});
  EXPECT_TRUE(sys.Write(h, "1", 1));
  EXPECT_TRUE(sys.Write(h, "2", 1));
  SysResult third = sys.Write(h, "3", 1);
  EXPECT_FALSE(third);
  EXPECT_EQ(third.error, kErrorDiskFull);
  EXPECT_TRUE(sys.Write(h, "4", 1));
  EXPECT_EQ(Contents("C:\\out.wav"), "124");

  sys.ArmFileFaults(FileFaults{.failWritesAfterBytes = 10});
  EXPECT_TRUE(sys.Write(h, "0123456789", 10));
  EXPECT_EQ(sys.Write(h, "x", 1).error, kErrorDiskFull);
  EXPECT_EQ(sys.Write(h, "y", 1).error, kErrorDiskFull);  // stays full
  sys.ClearFileFaults();
  EXPECT_TRUE(sys.Write(h, "y", 1));

  sys.ArmFileFaults(FileFaults{.failFlush = true});
  EXPECT_EQ(sys.Flush(h).error, kErrorIoDevice);
  sys.Close(h);
}

TEST_F(EmulatedFiles, FreeSpaceIsUsedByWritesAndGivenBackByDelete) {
  // D: has 64 KB: 16 clusters of 4 KB.
  Handle h = Create("D:\\big");
  std::vector<char> block(60 * 1024, 'x');
  ASSERT_TRUE(sys.Write(h, block.data(), static_cast<std::uint32_t>(block.size())));
  DiskFreeSpace fs;
  ASSERT_TRUE(sys.DiskFree("D:\\", fs));
  EXPECT_EQ(static_cast<std::uint64_t>(fs.freeClusters) * fs.sectorsPerCluster * fs.bytesPerSector, 4096u);
  EXPECT_EQ(sys.Write(h, block.data(), 8192).error, kErrorDiskFull);
  EXPECT_TRUE(sys.Write(h, block.data(), 4096));
  sys.Close(h);
  EXPECT_EQ(sys.FreeSpace('D'), 0u);
  EXPECT_TRUE(sys.RemoveFile("d:\\BIG"));
  EXPECT_EQ(sys.FreeSpace('D'), 64u * 1024);
  EXPECT_FALSE(sys.DiskFree("Q:\\", fs));
}

TEST_F(EmulatedFiles, RenameReplacesAndMovesFolders) {
  sys.PutFile("C:\\db\\new.dck", "new");
  sys.PutFile("C:\\db\\cur.dck", "cur");
  EXPECT_EQ(sys.RenameFile("C:\\db\\new.dck", "C:\\db\\cur.dck", false).error, kErrorAlreadyExists);
  ASSERT_TRUE(sys.RenameFile("C:\\db\\new.dck", "C:\\db\\cur.dck", true));
  EXPECT_EQ(Contents("C:\\db\\cur.dck"), "new");
  EXPECT_FALSE(sys.Exists("C:\\db\\new.dck"));
  EXPECT_EQ(sys.RenameFile("C:\\db\\gone", "C:\\db\\x", true).error, kErrorFileNotFound);

  ASSERT_TRUE(sys.RenameFile("C:\\db", "C:\\Titles", false));
  EXPECT_EQ(Contents("C:\\titles\\cur.dck"), "new");
  std::vector<System::FindEntry> found;
  ASSERT_TRUE(sys.FindFiles("C:\\*", found));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "Titles");  // the name keeps the case it was given

  sys.ArmFileFaults(FileFaults{.failRename = true});
  EXPECT_EQ(sys.RenameFile("C:\\Titles\\cur.dck", "C:\\Titles\\c2.dck", true).error, kErrorAccessDenied);
  EXPECT_TRUE(sys.Exists("C:\\Titles\\cur.dck"));
}

TEST_F(EmulatedFiles, FoldersAndFind) {
  EXPECT_TRUE(sys.MakeDirectory("C:\\Music"));
  EXPECT_EQ(sys.MakeDirectory("C:\\music\\").error, kErrorAlreadyExists);
  EXPECT_EQ(sys.MakeDirectory("C:\\x\\y").error, kErrorPathNotFound);
  EXPECT_EQ(sys.FileAttributes("C:\\MUSIC"), kFileAttributeDirectory);
  EXPECT_EQ(sys.FileAttributes("C:\\none"), kInvalidFileAttributes);
  sys.PutFile("C:\\Music\\01.wav", "a");
  sys.PutFile("C:\\Music\\02.WAV", "bb");
  sys.PutFile("C:\\Music\\notes.txt", "c");
  sys.PutFile("C:\\Music\\sub\\03.wav", "d");

  std::vector<System::FindEntry> found;
  ASSERT_TRUE(sys.FindFiles("C:\\Music\\*.wav", found));
  std::vector<std::string> names;
  for (auto& e : found) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"01.wav", "02.WAV"}));
  ASSERT_TRUE(sys.FindFiles("C:\\Music\\*", found));
  EXPECT_EQ(found.size(), 6u);  // ".", "..", three files and "sub"
  EXPECT_EQ(found[0].name, ".");
  ASSERT_TRUE(sys.FindFiles("C:\\Music\\*.mp3", found));
  EXPECT_TRUE(found.empty());
  EXPECT_FALSE(sys.FindFiles("C:\\Nowhere\\*", found));
}

TEST_F(EmulatedFiles, DoubleBytePathsAreNotCaseFolded) {
  // 0x83 0x61 and 0x83 0x41 are different katakana; 0x95 0x5C ends in a byte that looks like '\'.
  const std::string a = "C:\\\x83\x61", b = "C:\\\x83\x41", table = "C:\\\x95\x5C";
  sys.PutFile(a, "one");
  EXPECT_FALSE(sys.Exists(b));
  ASSERT_TRUE(sys.MakeDirectory(table));
  sys.PutFile(table + "\\x.dck", "t");
  std::vector<System::FindEntry> found;
  ASSERT_TRUE(sys.FindFiles(table + "\\*", found));
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[2].name, "x.dck");
  EXPECT_EQ(LastSeparator(table), 2u);
}

TEST_F(EmulatedFiles, DeleteOnCloseAndCurrentDirectory) {
  OpenResult r = sys.OpenFile("C:\\tmp.bin", kGenericWrite, 0, kCreateAlways, kFileFlagDeleteOnClose);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(sys.Exists("C:\\tmp.bin"));
  sys.Close(r.handle);
  EXPECT_FALSE(sys.Exists("C:\\tmp.bin"));

  EXPECT_FALSE(sys.ChangeDirectory("C:\\Program Files"));
  sys.PutFile("C:\\Program Files\\DECKPLAY\\DECKPLAY.EXE", "MZ");
  EXPECT_TRUE(sys.ChangeDirectory("C:\\Program Files\\DECKPLAY\\"));
  EXPECT_EQ(sys.CurrentDirectory(), "C:\\Program Files\\DECKPLAY");
  EXPECT_EQ(sys.ModulePath(), "C:\\Program Files\\DECKPLAY\\DECKPLAY.EXE");
}

TEST(EmulatedClock, TickAndSleepFollowTheClock) {
  ManualClock clock;
  clock.Set(1000);
  EmulatedSystem sys{clock};
  EXPECT_EQ(sys.TickCount(), 1000u);
  sys.SleepMs(250);
  EXPECT_EQ(sys.TickCount(), 1250u);
  EXPECT_EQ(sys.Version().platformId, kPlatformNt);
  EmulatedSystem old{clock, MachineBuilder().Win98().Build()};
  EXPECT_EQ(old.Version().platformId, kPlatformWindows);
  EXPECT_EQ(old.Version().build & 0xFFFF, 2222u);
}

TEST(EmulatedEvents, AutoAndManualReset) {
  ManualClock clock;
  EmulatedSystem sys{clock};
  Handle a = sys.NewEvent(false, false), m = sys.NewEvent(true, true);
  EXPECT_EQ(sys.WaitEvent(a, 100), kWaitTimeout);
  EXPECT_EQ(clock.NowMs(), 100u);  // the wait used up its time
  sys.SignalEvent(a);
  EXPECT_EQ(sys.WaitEvent(a, 0), kWaitObject0);
  EXPECT_EQ(sys.WaitEvent(a, 0), kWaitTimeout);
  EXPECT_EQ(sys.WaitEvent(m, 0), kWaitObject0);
  EXPECT_EQ(sys.WaitEvent(m, 0), kWaitObject0);
  sys.ClearEvent(m);
  EXPECT_EQ(sys.WaitEvent(m, 0), kWaitTimeout);
  EXPECT_TRUE(sys.Close(a));
  EXPECT_EQ(sys.WaitEvent(a, 0), kWaitFailed);
  sys.Close(m);
}

}  // namespace
}  // namespace deck::emu
