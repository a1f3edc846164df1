/*
 * Checks the emulated registry through open, set, query, close, a forced write failure and a
 * reboot. Each test gets its own fresh registry, so keys and injected errors do not carry over
 * between tests. Data is written through a handle from a creating open and read back through a
 * handle or by key existence. A handle ties the calls together: it fixes write permission at open
 * time, and a reboot cuts it off even when its key survives.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "testmachine/EmulatedRegistry.h"

namespace deck::emu {
namespace {

using namespace deck::win;

constexpr char kConfig[] = "SOFTWARE\\CORVANE\\DECKPLAY\\Config";

class MachineRegistry : public ::testing::Test {
 protected:
  EmulatedRegistry sys;
};

TEST_F(MachineRegistry, CreateSetQuery) {
  EXPECT_EQ(sys.RegOpen(RegRoot::LocalMachine, kConfig, false, false, false).error, kErrorFileNotFound);
  OpenResult k = sys.RegOpen(RegRoot::LocalMachine, kConfig, true, true, false);
  ASSERT_TRUE(k.ok());
  std::uint32_t intro = 10;
  ASSERT_TRUE(sys.RegSet(k.handle, "INTROTIME", kRegDword, &intro, 4));
  ASSERT_TRUE(sys.RegSet(k.handle, "SAVEPATH", kRegSz, "C:\\Music", 8));  // no terminator given
  sys.RegClose(k.handle);

  // Path and value name differ in case from the ones used to create them, so both lookups must
  // ignore case.
  OpenResult r = sys.RegOpen(RegRoot::LocalMachine, "software\\corvane\\deckplay\\CONFIG", false, false, false);
  ASSERT_TRUE(r.ok());
  std::uint32_t type = 0, value = 0;
  SysResult q = sys.RegQuery(r.handle, "introtime", type, &value, 4);
  ASSERT_TRUE(q);
  EXPECT_EQ(type, kRegDword);
  EXPECT_EQ(value, 10u);
  char small[4];
  // The eight characters were stored without a terminator and one is added, making 9 bytes. A
  // 4-byte buffer therefore fails, yet the call still reports the size needed for a retry.
  q = sys.RegQuery(r.handle, "SAVEPATH", type, small, sizeof small);
  EXPECT_EQ(q.error, kErrorMoreData);
  EXPECT_EQ(q.bytes, 9u);
  char path[16];
  q = sys.RegQuery(r.handle, "SAVEPATH", type, path, sizeof path);
  ASSERT_TRUE(q);
  EXPECT_EQ(type, kRegSz);
  EXPECT_STREQ(path, "C:\\Music");
  EXPECT_EQ(sys.RegQuery(r.handle, "WinPos", type, path, sizeof path).error, kErrorFileNotFound);
  EXPECT_EQ(sys.RegSet(r.handle, "X", kRegDword, &value, 4).error, kErrorAccessDenied);  // read-only handle
  sys.RegClose(r.handle);
  // The same path under another root stays absent, because the roots are separate trees.
  EXPECT_FALSE(sys.KeyExists(RegRoot::CurrentUser, kConfig));
  // Both handles were closed, and the failed first open must not have left one behind.
  EXPECT_EQ(sys.OpenKeyCount(), 0u);
}

TEST_F(MachineRegistry, InjectedSetFailure) {
  OpenResult k = sys.RegOpen(RegRoot::ClassesRoot, "AudioCD\\shell\\play\\command", true, true, false);
  ASSERT_TRUE(k.ok());
  sys.FailSet(kErrorAccessDenied);
  EXPECT_EQ(sys.RegSet(k.handle, "", kRegSz, "x", 2).error, kErrorAccessDenied);
  // Zero disarms the injected error, after which the same write on the same handle succeeds.
  sys.FailSet(0);
  EXPECT_TRUE(sys.RegSet(k.handle, "", kRegSz, "x", 2));
  sys.RegClose(k.handle);
}

TEST_F(MachineRegistry, VolatileKeysVanishOnReboot) {
  OpenResult v = sys.RegOpen(RegRoot::CurrentUser, "Software\\Vol", true, true, true);
  ASSERT_TRUE(v.ok());
  // A stable key is refused under a volatile parent, since the reboot would remove the parent
  // beneath it.
  EXPECT_EQ(sys.RegOpen(RegRoot::CurrentUser, "Software\\Vol\\Stable", true, true, false).error, 1021u);
  OpenResult s = sys.RegOpen(RegRoot::CurrentUser, "Software\\Stable", true, true, false);
  ASSERT_TRUE(s.ok());
  sys.Reboot();
  std::uint32_t type, x = 1;
  EXPECT_FALSE(sys.RegSet(v.handle, "a", kRegDword, &x, 4));  // handles from before the reboot are stale
  EXPECT_FALSE(sys.KeyExists(RegRoot::CurrentUser, "Software\\Vol"));
  EXPECT_TRUE(sys.KeyExists(RegRoot::CurrentUser, "Software\\Stable"));
  EXPECT_FALSE(sys.RegQuery(s.handle, "a", type, &x, 4));
  sys.RegClose(v.handle);
  sys.RegClose(s.handle);
}

}  // namespace
}  // namespace deck::emu
