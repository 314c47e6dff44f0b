// Writes a game directory from checked content: every table of the schema
// (upper-case DBF, FPT and CDX files through the table store), every screen
// and text file.
#pragma once

#include <string>

#include "tools/xybor_data/content.h"

namespace xybor::content {

// Returns false, with a finding naming the file, when something cannot be
// written. Existing game files of the same names are replaced.
bool write_game_directory(const Content& content, const std::string& out_dir, Diags& diags);

// A table's file name on disk: the name in upper case ("players" is PLAYERS).
std::string upper(std::string s);

// The records each table ships with (talk lines, zone cells, ...), as field
// name to CP437 value, in record order.
std::vector<std::map<std::string, std::string>> table_records(const Content& content, const TableDef& table);

}  // namespace xybor::content
