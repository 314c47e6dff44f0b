// Shipped records of the tables that have no layout of their own (maint,
// store, chat, ...): content/tables/NAME.txt for table NAME.
//
// Format: "#" lines are comments; a line "@" starts a record; each line
// "FIELD VALUE" sets a field of that record (the value is the rest of the
// line after the blanks that follow the field name; UTF-8, stored as code
// page 437). Fields not set stay blank, as d4blank leaves them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/xybor_data/diag.h"
#include "tools/xybor_data/schema.h"

namespace xybor::content {

struct Record {
  int line = 0;
  std::map<std::string, std::string> values;  // field name to CP437 text
  std::map<std::string, int> lines;           // field name to the line that set it
};

struct RecordFile {
  std::string table;
  std::string file;
  std::vector<Record> records;
};

// Reads content/tables/*.txt, checking every value against the schema:
// known fields, character values within the width, whole numbers that fit.
void load_records(const std::string& dir, const Schema& schema, std::vector<RecordFile>& out,
                  Diags& diags);

}  // namespace xybor::content
