#include "player/AutoPlayHandler.h"

#include <gtest/gtest.h>

#include <memory>

#include "native/player/RegistrySystem.h"
#include "player/Settings.h"

namespace deck {
namespace {

using test::RegistrySystem;
constexpr RegRoot HKCR = RegRoot::ClassesRoot;
const std::string kExe = "C:\\Program Files\\DECKPLAY\\DECKPLAY.EXE";

TEST(AutoPlayHandler, ReplacesThePlayCommandAndPutsItBack) {
  struct Case {
    const char* label;
    std::string previous;
    std::uint32_t type;
  };
  const Case cases[] = {
      {"plain", "C:\\WINDOWS\\CDPLAYER.EXE /play", win::kRegSz},
      {"expandable keeps its type", "%SystemRoot%\\System32\\cdplayer.exe /play", 2},
      {"empty comes back empty", "", win::kRegSz},
  };
  for (const Case& c : cases) {
    RegistrySystem sys;
    sys.PutString(HKCR, kPlayCommandKey, "", c.previous, c.type);
    {
      AutoPlayHandler h(sys, kExe);
      EXPECT_TRUE(h.registered()) << c.label;
      EXPECT_EQ(sys.GetString(HKCR, kPlayCommandKey, ""), "\"" + kExe + "\" %1") << c.label;
    }
    EXPECT_EQ(sys.GetString(HKCR, kPlayCommandKey, ""), c.previous) << c.label;
    EXPECT_EQ(sys.Get(HKCR, kPlayCommandKey, "")->type, c.type) << c.label;
    EXPECT_EQ(sys.openKeys, 0) << c.label;
  }
}

TEST(AutoPlayHandler, WithoutAReadablePreviousCommandNothingIsRegistered) {
  RegistrySystem sys;  // no key at all: it is made, volatile, and stays empty
  {
    AutoPlayHandler h(sys, kExe);
    EXPECT_FALSE(h.registered());
  }
  EXPECT_TRUE(sys.writes.empty());
  EXPECT_TRUE(sys.volatileKeys.count(RegistrySystem::Path(HKCR, kPlayCommandKey)));
  EXPECT_EQ(sys.openKeys, 0);

  RegistrySystem locked;
  locked.failOpen = true;
  { AutoPlayHandler h(locked, kExe); }
  EXPECT_TRUE(locked.writes.empty());
}

constexpr RegRoot HKLM = RegRoot::LocalMachine;
const std::string kUsers = "C:\\WINDOWS\\CDPLAYER.EXE /play";

// A run that never ends (killed, crashed) leaves the player's command in place; the copy
// in the settings key gives the next start the user's command to put back.
TEST(AutoPlayHandler, AfterACrashTheNextStartPutsTheUsersCommandBack) {
  RegistrySystem sys;
  sys.PutString(HKCR, kPlayCommandKey, "", kUsers);
  auto crashed = std::make_unique<AutoPlayHandler>(sys, kExe);
  // The copy is written before the command is replaced.
  ASSERT_EQ(sys.writes.size(), 2u);
  EXPECT_EQ(sys.writes[0], RegistrySystem::Path(HKLM, kSettingsKey) + "|" + kKeptPlayCommand);
  EXPECT_EQ(sys.writes[1], RegistrySystem::Path(HKCR, kPlayCommandKey) + "|");

  RegistrySystem after;  // the registry as the crash left it
  after.keys = sys.keys;
  ASSERT_EQ(after.GetString(HKCR, kPlayCommandKey, ""), AutoPlayHandler::CommandFor(kExe));
  { AutoPlayHandler h(after, kExe); }
  EXPECT_EQ(after.GetString(HKCR, kPlayCommandKey, ""), kUsers);
  // A clean end leaves nothing kept.
  EXPECT_EQ(after.Get(HKLM, kSettingsKey, kKeptPlayCommand)->data, "");
}

TEST(AutoPlayHandler, TheKeptCopyIsTakenOnlyInPlaceOfThePlayersOwnCommand) {
  const std::string own = AutoPlayHandler::CommandFor(kExe);
  struct Case {
    const char* label;
    std::string found;
    const char* kept;  // nullptr: no copy at all
    std::string putBack;
  };
  const Case cases[] = {
      {"own command, a copy kept", own, "D:\\OLD.EXE %1", "D:\\OLD.EXE %1"},
      {"own command, nothing kept: may be the user's choice", own, nullptr, own},
      {"own command, copy emptied by a clean end", own, "", own},
      {"another command wins over an old copy", kUsers, "D:\\OLD.EXE %1", kUsers},
      {"another player's path is not ours", "\"D:\\DECKPLAY.EXE\" %1", "D:\\OLD.EXE %1",
       "\"D:\\DECKPLAY.EXE\" %1"},
  };
  for (const Case& c : cases) {
    RegistrySystem sys;
    sys.PutString(HKCR, kPlayCommandKey, "", c.found);
    if (c.kept && *c.kept) sys.PutString(HKLM, kSettingsKey, kKeptPlayCommand, c.kept);
    if (c.kept && !*c.kept) sys.keys[RegistrySystem::Path(HKLM, kSettingsKey)][kKeptPlayCommand] = {win::kRegBinary, ""};
    {
      AutoPlayHandler h(sys, kExe);
      EXPECT_EQ(sys.GetString(HKCR, kPlayCommandKey, ""), own) << c.label;
      EXPECT_EQ(sys.GetString(HKLM, kSettingsKey, kKeptPlayCommand), c.putBack) << c.label;
    }
    EXPECT_EQ(sys.GetString(HKCR, kPlayCommandKey, ""), c.putBack) << c.label;
    EXPECT_EQ(sys.openKeys, 0) << c.label;
  }
}

TEST(AutoPlayHandler, ExistingKeyIsNotMadeVolatile) {
  RegistrySystem sys;
  sys.PutString(HKCR, kPlayCommandKey, "", "x");
  AutoPlayHandler h(sys, kExe);
  EXPECT_TRUE(sys.volatileKeys.empty());
}

}  // namespace
}  // namespace deck
