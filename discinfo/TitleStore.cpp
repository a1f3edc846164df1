#include "discinfo/TitleStore.h"

#include "discinfo/DiscDatabase.h"

namespace deck {

void DatabaseTitleStore::Load(DiscInfo& info) {
  DiscDatabase db(sys_.files, DiscDatabasePathFor(sys_.files.Names(), sys_.process.ModulePath()));
  db.Load(info);
}

TitleSaveOutcome DatabaseTitleStore::Save(const DiscInfo& info) {
  DiscDatabase db(sys_.files, DiscDatabasePathFor(sys_.files.Names(), sys_.process.ModulePath()));
  db.Save(info);
  return db.SaveOutcome();
}

}  // namespace deck
