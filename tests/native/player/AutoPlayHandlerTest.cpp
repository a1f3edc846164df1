#include "player/AutoPlayHandler.h"

#include <gtest/gtest.h>

#include "native/player/RegistrySystem.h"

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

TEST(AutoPlayHandler, ExistingKeyIsNotMadeVolatile) {
  RegistrySystem sys;
  sys.PutString(HKCR, kPlayCommandKey, "", "x");
  AutoPlayHandler h(sys, kExe);
  EXPECT_TRUE(sys.volatileKeys.empty());
}

}  // namespace
}  // namespace deck
