// The drive-letter services and discovery on the real platform (under Wine here).

#include <gtest/gtest.h>

#include <algorithm>

#include "cdrom/CdEngine.h"
#include "cdrom/DriveDiscovery.h"
#include "platform/win32/Win32System.h"

namespace deck {
namespace {

TEST(DriveLetters, SystemDriveIsListedWithItsFreeSpace) {
  Win32System sys;
  std::vector<DriveLetterInfo> letters = DriveLetterList(sys, SystemFamily::Nt);
  auto c = std::find_if(letters.begin(), letters.end(), [](const DriveLetterInfo& d) { return d.letter == 'C'; });
  ASSERT_NE(c, letters.end());
  EXPECT_EQ(c->index, 2);
  EXPECT_EQ(c->driveType, win::kDriveFixed);
  for (const DriveLetterInfo& d : letters) EXPECT_GT(d.driveType, win::kDriveNoRootDir);

  DiskSpace space;
  ASSERT_TRUE(space.Query(sys, 2));
  EXPECT_EQ(space.bytesPerCluster, space.sectorsPerCluster * space.bytesPerSector);
  EXPECT_GT(space.bytesPerCluster, 0u);
  EXPECT_EQ(space.HasRoom(0), 1);
  EXPECT_EQ(space.HasRoom(~0ull), 0);
}

TEST(DriveLetters, LetterOutsideTheRangeFails) {
  Win32System sys;
  DiskSpace space;
  EXPECT_FALSE(space.Query(sys, 27));
  EXPECT_FALSE(space.Query(sys, -1));
  EXPECT_FALSE(space.valid);
}

// Whatever the machine has, discovery and the engine come up on the real API without
// touching a drive that is not there.
TEST(DriveDiscoveryOnPlatform, RunsAndEveryDeviceSelects) {
  Win32System sys;
  DriveDiscovery discovery(sys, nullptr);
  EXPECT_EQ(discovery.family(), SystemFamily::Nt);
  discovery.SelectByClass(FilterCdRom);
  for (const CdDevice& d : MakeCdDevices(discovery.entries(), discovery.family())) {
    DatabaseTitleStore titles(sys);
    CdEngine engine(sys, titles);
    EXPECT_NE(engine.SelectDrive(d), 0u);
  }
}

}  // namespace
}  // namespace deck
