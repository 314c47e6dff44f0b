// The binding's reports of damaged files: what an open mended, and the check
// of a table that is only read.
#include <memory>

#include "platform/table/binding.h"
#include "platform/table/dbf_end.h"

const char* d4mended(DATA4* d) { return d ? d->table->mended().c_str() : ""; }

int d4check_records(CODE4* code, const char* name) {
  if (!code) return e4parm;
  if (!name || !*name) return d4_error(code, e4parm, "d4check_records: no table name given");
  xtable::OpenOptions opt;
  opt.read_only = true;
  opt.lock_attempts = 1;
  std::unique_ptr<xtable::Table> table;
  xtable::Status st = xtable::Table::open(name, opt, &table);
  if (!st.ok()) return d4_error(code, st.code, st.message);
  try {
    const std::string damage = xtable::read_only_damage(table->dbf_file(), table->layout());
    if (!damage.empty()) return d4_error(code, e4data, damage);
  } catch (const xtable::Fault& f) {
    return d4_error(code, f.code, f.message);
  }
  return 0;
}
