// Consistency checks of a table set, for xbase-check and the tests.
//
// check_table reports what another xBase program would trip over: a header
// count the file cannot hold, a record cut short, tag trees whose interior
// keys, levels or sibling links disagree, tags that do not hold exactly one
// key per record equal to the key built from it, and memo pointers outside
// the memo file, into its header or onto blocks another memo holds.
#pragma once

#include <string>
#include <vector>

#include "platform/table/cdx.h"
#include "platform/table/status.h"

namespace xtable {

struct CheckReport {
  std::string structure;              // what the files hold, for people
  std::vector<std::string> problems;  // empty: consistent
  std::vector<std::string> repairs;   // what a reindex mended, for people
  bool reindexed = false;
};

// Opens the table named (path without extension; case does not matter) and
// checks it. Without reindex the files are only read, never written: a
// problem that a writer would mend on opening is reported instead. With
// reindex the table is opened for writing, a header count that lags behind
// the file is mended, and the index is rebuilt first; an index that cannot
// be read at all is written afresh from `known_tags` (the tag definitions
// the table is meant to have), when given. A non-ok Status means the files
// could not be read (or, with reindex, rebuilt) at all.
Status check_table(const std::string& name, bool reindex, CheckReport* report,
                   const std::vector<TagDef>* known_tags = nullptr);

}  // namespace xtable
