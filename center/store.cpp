// The store table: opening, the lookup of one item and the soundness of a
// record.
#include "center/store.h"

#include <cstdio>
#include <vector>

#include "center/goods.h"
#include "core/code.h"
#include "core/tables.h"
#include "platform/door/od.h"

// Opens and closes the goods table and decides whether a record may be used. openstore binds the
// shared field and tag pointers that the store's other code reads, so it has to run before a
// lookup; closestore clears them again. A lookup goes through store_item, which moves the current
// record and hands it to store_sound for the check.
DATA4* dbf_store = nullptr;
FIELD4 *s_num = nullptr, *s_type = nullptr, *s_item = nullptr, *s_cost = nullptr, *s_deflect = nullptr,
       *s_uses = nullptr, *s_old = nullptr;
TAG4 *tag_s_type = nullptr, *tag_s_num = nullptr, *tag_s_old = nullptr;
int boughtromance = 0, boughtlab = 0, labmax = 0;

namespace {

TAG4* find_tag(const char* name) {
  TAG4* tag = d4tag(dbf_store, name);
  // An earlier error is kept; a tag missing without one raises e4tag, on which e4exit_test in
  // openstore ends the program.
  if (tag == nullptr && code.error_code >= 0) e4set(&code, e4tag);
  return tag;
}

// Records already named in the log during this run.
std::vector<long> logged;

}  // namespace

void openstore() {
  dbf_store = open_table("store", TABLE_READ_ONLY,
                         {{&s_type, "s_type"}, {&s_num, "s_num"}, {&s_item, "s_item"}, {&s_cost, "s_cost"},
                          {&s_deflect, "s_deflect"}, {&s_uses, "s_uses"}, {&s_old, "s_old"}});
  tag_s_type = find_tag("s_type");
  tag_s_num = find_tag("s_num");
  tag_s_old = find_tag("s_old");
  e4exit_test(&code);
  d4top(dbf_store);
  d4tag_select(dbf_store, tag_s_num);
}

void closestore() {
  if (dbf_store != nullptr) d4close(dbf_store);
  dbf_store = nullptr;
  s_num = s_type = s_item = s_cost = s_deflect = s_uses = s_old = nullptr;
  tag_s_type = tag_s_num = tag_s_old = nullptr;
}

int store_sound() {
  if (dbf_store == nullptr || d4eof(dbf_store)) return 0;
  const goods::item item{f4long(s_num), f4long(s_type), f4long(s_cost), f4long(s_deflect), f4long(s_uses)};
  const char* fault = goods::fault(item);
  if (fault == nullptr) return 1;
  const long recno = d4recno(dbf_store);
  // A record already in the list still gives 0 but writes no second line.
  for (long seen : logged)
    if (seen == recno) return 0;
  logged.push_back(recno);
  char line[160];
  std::snprintf(line, sizeof line, "store record %ld (item %ld): %s; the item is skipped", recno, item.num, fault);
  od_log_write(line);
  return 0;
}

// Leaves tag s_num selected and the record moved, whatever the result, so a caller walking the
// table must restore both, as inventory does.
int store_item(long number) {
  d4tag_select(dbf_store, tag_s_num);
  d4top(dbf_store);
  if (d4seek_double(dbf_store, static_cast<double>(number)) != r4found) return 0;
  return store_sound();
}
