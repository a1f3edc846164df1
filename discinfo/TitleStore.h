#pragma once
// What the engine needs of a title store: a disc's titles and programmed order, found by
// the disc's key. The engine never sees how they are kept.

#include "discinfo/DiscInfo.h"
#include "discinfo/TitleSaveOutcome.h"
#include "platform/Roles.h"

namespace deck {

class TitleStore {
 public:
  virtual ~TitleStore() = default;
  // Empties the titles and the program order, then fills them from the disc's record.
  virtual void Load(DiscInfo& info) = 0;
  // ok() when the record was stored; a failed save leaves what was stored before and
  // says why, so that the user can be told.
  virtual TitleSaveOutcome Save(const DiscInfo& info) = 0;
};

// The disc-title database file beside the program, opened for each call only, so no
// other program finds it locked between a load and a save.
class DatabaseTitleStore final : public TitleStore {
 public:
  explicit DatabaseTitleStore(Roles<Files, Process> sys) : sys_(sys) {}
  void Load(DiscInfo& info) override;
  TitleSaveOutcome Save(const DiscInfo& info) override;

 private:
  Roles<Files, Process> sys_;
};

}  // namespace deck
