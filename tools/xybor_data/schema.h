// The schema of every shipped table, read from content/schema.txt, the one
// place where field widths are written down.
//
// Format: "#" starts a comment line; "table NAME" opens a table; then
// "field NAME TYPE LENGTH" (TYPE C character, N numeric, M memo; memo
// fields take no length) and "tag NAME FIELD" lines. A field name may hold
// one "{...}" list of numbers and ranges, e.g. "zone{1..100}" or
// "mitem{0..15,75,97,98}", which stands for one field per number.
#pragma once

#include <string>
#include <vector>

#include "tools/xybor_data/diag.h"

namespace xybor::content {

struct FieldDef {
  std::string name;
  char type = 'C';
  int length = 0;
  int decimals = 0;
};

struct TagDef {
  std::string name;
  std::string field;
  bool descending = false;  // readers walk the tag from its highest key
};

struct TableDef {
  std::string name;
  std::vector<FieldDef> fields;
  std::vector<TagDef> tags;
  int line = 0;  // where the table is declared
  bool has_memo() const;
  const FieldDef* field(const std::string& name) const;
};

struct Schema {
  std::string file;
  std::vector<TableDef> tables;
  const TableDef* table(const std::string& name) const;
};

// Reads and checks the schema: known types, widths the file formats allow,
// unique names, tags on existing non-memo fields.
bool load_schema(const std::string& path, Schema& schema, Diags& diags);

// The names a pattern such as "zone{1..3}" stands for; empty on a bad list.
std::vector<std::string> expand_name(const std::string& pattern);

}  // namespace xybor::content
