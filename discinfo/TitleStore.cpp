#include "discinfo/TitleStore.h"

#include "discinfo/DiscDatabase.h"

namespace deck {

void DatabaseTitleStore::Load(DiscInfo& info) {
  DiscDatabase db(sys_);
  db.Load(info);
}

bool DatabaseTitleStore::Save(const DiscInfo& info) {
  DiscDatabase db(sys_);
  return db.Save(info) == 1;
}

}  // namespace deck
