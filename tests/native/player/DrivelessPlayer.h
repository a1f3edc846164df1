#pragma once
// The player model on a machine without drives: a registry for its settings, the view
// recorded. For what the model does before any drive answers.

#include "native/player/RecordingView.h"
#include "native/player/RegistrySystem.h"
#include "player/PlayerModel.h"
#include "testmachine/NullSystem.h"

namespace deck::test {

// What the engine and the model use, with nothing behind it.
struct NoMachine : emu::NullFiles,
                   emu::NullDevices,
                   emu::NullProcess,
                   emu::NullTiming,
                   emu::NullEvents,
                   emu::NullLibraries,
                   emu::NullSound {};

struct DrivelessPlayer {
  NoMachine sys;
  RegistrySystem registry;
  Settings settings{registry};
  DatabaseTitleStore titles{sys};
  CdEngine engine{sys, titles};
  RecordingView view;
  PlayerModel m{sys, settings, engine, view};
};

}  // namespace deck::test
