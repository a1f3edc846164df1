#include "discinfo/TitleStore.h"

#include "discinfo/DiscDatabase.h"

namespace deck {

void DatabaseTitleStore::Load(DiscInfo& info) {
  DiscDatabase db(sys_.files, DiscDatabasePathFor(sys_.files.Names(), sys_.process.ModulePath()));
  db.Load(info);
}

bool DatabaseTitleStore::Save(const DiscInfo& info) {
  DiscDatabase db(sys_.files, DiscDatabasePathFor(sys_.files.Names(), sys_.process.ModulePath()));
  return db.Save(info) == 1;
}

}  // namespace deck
