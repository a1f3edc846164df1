#include "discinfo/TitleStore.h"

#include "discinfo/DiscDatabase.h"

namespace deck {

void DatabaseTitleStore::Load(DiscInfo& info) {
  DiscDatabase db(sys_, DiscDatabasePathFor(sys_.ModulePath()));
  db.Load(info);
}

bool DatabaseTitleStore::Save(const DiscInfo& info) {
  DiscDatabase db(sys_, DiscDatabasePathFor(sys_.ModulePath()));
  return db.Save(info) == 1;
}

}  // namespace deck
