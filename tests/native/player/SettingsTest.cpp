#include "player/Settings.h"

#include <gtest/gtest.h>

#include "native/player/RegistrySystem.h"

namespace deck {
namespace {

using test::RegistrySystem;
constexpr RegRoot HKLM = RegRoot::LocalMachine;

const std::string K(const char* name) { return RegistrySystem::Path(HKLM, kSettingsKey) + "|" + name; }

TEST(Settings, FirstRunHasDefaultsAndWritesNothing) {
  RegistrySystem sys;
  {
    Settings s(sys);
    EXPECT_EQ(s.PlayOrder(), 1);
    EXPECT_EQ(s.DisplayMode(), 1);
    EXPECT_EQ(s.RepeatMode(), 1);
    EXPECT_EQ(s.IntroMode(), 0);
    EXPECT_EQ(s.IntroTime(), 10);
    EXPECT_EQ(s.SavePath(), "");
    EXPECT_FALSE(s.HasWindowPosition());
    EXPECT_TRUE(s.Test(FlagStopOnExit));
    for (std::uint32_t f : {FlagAutoPlay, FlagRestorePosition, FlagAlwaysOnTop, FlagMiniLayout})
      EXPECT_FALSE(s.Test(f)) << f;
  }
  EXPECT_TRUE(sys.writes.empty());
  EXPECT_FALSE(sys.keys.count(RegistrySystem::Path(HKLM, kSettingsKey)));
}

TEST(Settings, ChangedModeWritesAllFiveValuesInOrder) {
  RegistrySystem sys;
  {
    Settings s(sys);
    s.SetRepeatMode(3);
  }
  EXPECT_EQ(sys.writes, (std::vector<std::string>{K("SAVEPATH"), K("MODEDATA"), K("FLAGDATA"), K("INTROTIME"),
                                                   K("WinPos")}));
  EXPECT_EQ(sys.GetDword(HKLM, kSettingsKey, "MODEDATA"), 0x0311u);
  EXPECT_EQ(sys.GetDword(HKLM, kSettingsKey, "FLAGDATA"), FlagStopOnExit);
  EXPECT_EQ(sys.GetDword(HKLM, kSettingsKey, "INTROTIME"), 10u);
  EXPECT_EQ(sys.GetDword(HKLM, kSettingsKey, "WinPos"), 0xFFFFFFFFu);
  EXPECT_EQ(sys.Get(HKLM, kSettingsKey, "SAVEPATH")->type, win::kRegSz);
  EXPECT_EQ(sys.openKeys, 0);
}

TEST(Settings, UnchangedOrChangedBackWritesNothing) {
  RegistrySystem sys;
  sys.PutDword(HKLM, kSettingsKey, "MODEDATA", 0x1234);
  sys.PutString(HKLM, kSettingsKey, "SAVEPATH", "C:\\WAV");
  {
    Settings s(sys);
    s.SetPlayOrder(1);
    s.SetPlayOrder(4);  // back to what was loaded
    s.SetSavePath(std::string("C:\\WAV"));
    EXPECT_FALSE(s.Changed());
  }
  EXPECT_TRUE(sys.writes.empty());
}

TEST(Settings, LoadsEachReadableValueOnItsOwn) {
  RegistrySystem sys;
  sys.PutDword(HKLM, kSettingsKey, "FLAGDATA", FlagAutoPlay | FlagMiniLayout);
  sys.PutDword(HKLM, kSettingsKey, "INTROTIME", 3);  // out of the dialog's range: kept as it is
  sys.PutString(HKLM, kSettingsKey, "SAVEPATH", "D:\\\x83\x5C\x83\x93\x83\x4F");  // "D:\ソング" in 932
  Settings s(sys);
  EXPECT_EQ(s.values().flagData, FlagAutoPlay | FlagMiniLayout);
  EXPECT_EQ(s.IntroTime(), 3);
  EXPECT_EQ(s.SavePath(), "D:\\\x83\x5C\x83\x93\x83\x4F");
  EXPECT_EQ(s.values().modeData, 0x0111u);
  EXPECT_FALSE(s.HasWindowPosition());
  EXPECT_FALSE(s.Changed());
}

// A damaged store: an intro time that would skip every track or never end, a display mode
// with no time rule. Each falls back to its default; the other values stay as stored.
TEST(Settings, DamagedIntroTimeAndDisplayModeFallBackToTheDefaults) {
  struct Case {
    const char* label;
    std::uint32_t introTime, modeData;
    std::int32_t wantIntro;
    std::uint32_t wantModes;
  };
  const Case cases[] = {
      {"negative intro time", 0xFFFFFFF6u, 0x1213, 10, 0x1213},
      {"zero intro time", 0, 0x0111, 10, 0x0111},
      {"absurd intro time", 0x7FFFFFFF, 0x0111, 10, 0x0111},
      {"one past 99:59", 6000, 0x0111, 10, 0x0111},
      {"1 s kept", 1, 0x0141, 1, 0x0141},
      {"99:59 kept", 5999, 0x0111, 5999, 0x0111},
      {"display mode 0", 20, 0xABCD1303, 20, 0xABCD1313},
      {"display mode 5", 20, 0x0152, 20, 0x0112},
      {"display mode 15", 20, 0x01F1, 20, 0x0111},
  };
  for (const Case& c : cases) {
    RegistrySystem sys;
    sys.PutDword(HKLM, kSettingsKey, "INTROTIME", c.introTime);
    sys.PutDword(HKLM, kSettingsKey, "MODEDATA", c.modeData);
    Settings s(sys);
    EXPECT_EQ(s.IntroTime(), c.wantIntro) << c.label;
    EXPECT_EQ(s.values().modeData, c.wantModes) << c.label;
  }
}

TEST(Settings, SavePathLimitIs260BytesWithTerminator) {
  struct Case {
    const char* label;
    std::size_t length;
    bool taken;
  };
  for (const Case& c : {Case{"259 bytes fit", 259, true}, Case{"260 bytes do not", 260, false}}) {
    RegistrySystem sys;
    sys.PutString(HKLM, kSettingsKey, "SAVEPATH", std::string(c.length, 'x'));
    Settings s(sys);
    EXPECT_EQ(s.SavePath().size(), c.taken ? c.length : 0u) << c.label;
  }
}

TEST(Settings, ModeFieldsKeepLowNibbleAndUnusedBits) {
  RegistrySystem sys;
  sys.PutDword(HKLM, kSettingsKey, "MODEDATA", 0xABCD1324);
  {
    Settings s(sys);
    EXPECT_EQ(s.PlayOrder(), 4);
    EXPECT_EQ(s.DisplayMode(), 2);
    EXPECT_EQ(s.RepeatMode(), 3);
    EXPECT_EQ(s.IntroMode(), 1);
    s.SetIntroMode(0x10);  // only the low 4 bits count
    EXPECT_EQ(s.IntroMode(), 0);
    s.SetDisplayMode(4);
  }
  EXPECT_EQ(sys.GetDword(HKLM, kSettingsKey, "MODEDATA"), 0xABCD0344u);
}

TEST(Settings, WindowPositionHalvesAreUnsigned) {
  struct Case {
    int left, top;
    std::uint32_t stored;
    int readLeft, readTop;
  };
  const Case cases[] = {
      {100, 200, 0x006400C8u, 100, 200},
      {-8, -20, 0xFFF8FFECu, 65528, 65516},
      {0, -1, 0x0000FFFFu, 0, 65535},
  };
  for (const Case& c : cases) {
    RegistrySystem sys;
    {
      Settings s(sys);
      s.StoreWindowPosition(c.left, c.top);
      EXPECT_TRUE(s.HasWindowPosition());
    }
    EXPECT_EQ(sys.GetDword(HKLM, kSettingsKey, "WinPos"), c.stored) << c.left << "," << c.top;
    Settings again(sys);
    EXPECT_EQ(again.WindowLeft(), c.readLeft);
    EXPECT_EQ(again.WindowTop(), c.readTop);
  }
}

TEST(Settings, FirstFailingWriteEndsTheSave) {
  RegistrySystem sys;
  sys.failWrites = {"FLAGDATA"};
  Settings s(sys);
  s.Set(FlagAlwaysOnTop);
  EXPECT_FALSE(s.SaveSettings());
  EXPECT_EQ(sys.writes, (std::vector<std::string>{K("SAVEPATH"), K("MODEDATA")}));
  EXPECT_TRUE(s.Test(FlagAlwaysOnTop));  // the value stays in memory
  sys.failWrites.clear();
  sys.failOpen = true;
  EXPECT_FALSE(s.SaveSettings());
  sys.failOpen = false;
}

TEST(Settings, SaveAfterOptionsDoesNotRenewTheLoadedCopy) {
  RegistrySystem sys;
  sys.PutDword(HKLM, kSettingsKey, "INTROTIME", 3);
  Settings s(sys);
  s.SetIntroTime(5);
  EXPECT_TRUE(s.SaveSettings());
  sys.writes.clear();
  EXPECT_TRUE(s.Changed());  // still compared with what was found at start
  EXPECT_EQ(s.loaded().introTime, 3);
}

// The saving dialog's reading, set by hand or in the options: a negative offset survives
// as signed, a key that never had the values is not given them, and taking them away
// again within one run reaches the store (the offset as an empty string, which is none).
TEST(Settings, ReadOffsetAndSecureReadingAreStoredOnlyOnceChosen) {
  RegistrySystem sys;
  {
    Settings s(sys);
    EXPECT_FALSE(s.values().haveReadOffset);
    EXPECT_EQ(s.values().secureRip, 0u);
    s.SetIntroTime(20);
  }
  ASSERT_FALSE(sys.writes.empty());
  for (const std::string& w : sys.writes) EXPECT_TRUE(w.find("ReadOffset") == std::string::npos && w.find("SecureRip") == std::string::npos) << w;
  sys.PutDword(HKLM, kSettingsKey, "ReadOffset", static_cast<std::uint32_t>(-1164));
  sys.PutDword(HKLM, kSettingsKey, "SecureRip", 1);
  {
    Settings s(sys);
    EXPECT_TRUE(s.values().haveReadOffset);
    EXPECT_EQ(s.values().readOffset, -1164);
    EXPECT_EQ(s.values().secureRip, 1u);
    s.SetReadOffset(true, 30);
    ASSERT_TRUE(s.SaveSettings());
    EXPECT_EQ(sys.GetDword(HKLM, kSettingsKey, "ReadOffset"), 30u);
    s.SetReadOffset(false, 0);
    s.SetSecureRip(false);
  }
  EXPECT_EQ(sys.Get(HKLM, kSettingsKey, "ReadOffset")->type, win::kRegSz);
  EXPECT_EQ(sys.GetDword(HKLM, kSettingsKey, "SecureRip"), 0u);
  Settings again(sys);
  EXPECT_FALSE(again.values().haveReadOffset);
  EXPECT_EQ(again.values().secureRip, 0u);
  // A number of another size is none either.
  sys.keys[RegistrySystem::Path(HKLM, kSettingsKey)]["ReadOffset"] = {win::kRegDword, std::string("\x05\x00", 2)};
  EXPECT_FALSE(Settings(sys).values().haveReadOffset);
}

// Digital playback follows the system until the user chooses; the choice is stored beside
// the other values and only then.
TEST(Settings, DigitalPlaybackDefaultsBySystemAndIsStoredOnlyOnceChosen) {
  const struct {
    const char* label;
    VersionInfo version;
    bool on;
  } cases[] = {
      {"Windows 95", {4, 0, 950, win::kPlatformWindows}, false},
      {"Windows 98", {4, 10, 2222, win::kPlatformWindows}, false},
      {"Windows Me", {4, 90, 3000, win::kPlatformWindows}, false},
      {"NT 4.0", {4, 0, 1381, win::kPlatformNt}, false},
      {"Windows 2000", {5, 0, 2195, win::kPlatformNt}, true},
      {"Windows 10", {10, 0, 19045, win::kPlatformNt}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WindowsPlaysDigitally(c.version), c.on) << c.label;
    RegistrySystem sys;
    {
      Settings s(sys, c.on);
      EXPECT_EQ(s.DigitalPlayback(), c.on) << c.label;
      s.SetRepeatMode(2);
    }
    EXPECT_FALSE(sys.Get(HKLM, kSettingsKey, "DIGITALPLAY")) << c.label << ": left to the system";
    {
      Settings s(sys, c.on);
      s.SetDigitalPlayback(!c.on);
    }
    EXPECT_EQ(sys.writes.back(), K("DIGITALPLAY")) << c.label;
    EXPECT_EQ(sys.GetDword(HKLM, kSettingsKey, "DIGITALPLAY"), c.on ? 0u : 1u) << c.label;
    EXPECT_EQ(Settings(sys, c.on).DigitalPlayback(), !c.on) << c.label;
  }
}

}  // namespace
}  // namespace deck
