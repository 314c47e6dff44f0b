// Consistency checks of a table set, for xbase-check and the tests.
//
// check_table reports what another xBase program would trip over: a header
// count the file cannot hold, tag trees whose interior keys, levels or
// sibling links disagree, tags that do not hold exactly one key per record
// equal to the key built from it, and memo pointers outside the memo file,
// into its header or onto blocks another memo holds.
#pragma once

#include <string>
#include <vector>

#include "platform/table/status.h"

namespace xtable {

struct CheckReport {
  std::string structure;              // what the files hold, for people
  std::vector<std::string> problems;  // empty: consistent
  bool repaired = false;              // a half-changed index was rebuilt on open
  bool reindexed = false;
};

// Opens the table named (path without extension; case does not matter),
// checks it and, with reindex, rebuilds its index first. A non-ok Status
// means the files could not be read at all.
Status check_table(const std::string& name, bool reindex, CheckReport* report);

}  // namespace xtable
