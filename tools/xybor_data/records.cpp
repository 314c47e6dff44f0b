/*
 * Turns the record files of a folder into RecordFile lists, testing each field line against the
 * schema. A finding drops only the line or file it concerns, and reading goes on, so the result
 * may be incomplete: callers must look at diags before using it. Values are converted to code page
 * 437 before their width is measured, since the table stores those bytes.
 */
#include "tools/xybor_data/records.h"

#include <algorithm>
#include <filesystem>

#include "tools/xybor_data/textfile.h"

namespace xybor::content {
namespace {

// Tables whose records come from their own sources.
bool built_elsewhere(const std::string& t) {
  return t == "talk" || t == "zone" || t == "mission" || t == "droid";
}

// An empty value, a lone "-", a plus sign and blanks are all refused.
bool whole_number(const std::string& v) {
  size_t i = (!v.empty() && v[0] == '-') ? 1 : 0;
  if (i == v.size()) return false;
  for (; i < v.size(); ++i)
    if (v[i] < '0' || v[i] > '9') return false;
  return true;
}

}  // namespace

void load_records(const std::string& dir, const Schema& schema, std::vector<RecordFile>& out,
                  Diags& diags) {
  namespace fs = std::filesystem;
  out.clear();
  std::error_code ec;
  // A missing folder is no finding; it simply gives no records.
  if (!fs::is_directory(dir, ec)) return;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file() && e.path().extension() == ".txt") files.push_back(e.path());
  // Directory order is not fixed; sorting keeps the order of tables and findings the same from run
  // to run.
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    const std::string file = path.string();
    const std::string name = path.stem().string();
    const TableDef* table = schema.table(name);
    if (!table) {
      diags.add(file, 0, 0, "no table \"" + name + "\" in the schema");
      continue;
    }
    if (built_elsewhere(name)) {
      diags.add(file, 0, 0, "table \"" + name + "\" is built from its own sources, not from a record file");
      continue;
    }
    std::vector<SourceLine> lines;
    if (!read_lines(file, lines, diags)) continue;
    RecordFile rf{name, file, {}};
    for (const auto& line : lines) {
      const std::string& s = line.text;
      if (s.empty() || s[0] == '#') continue;
      if (s == "@") {
        rf.records.push_back({line.number, {}, {}});
        continue;
      }
      if (rf.records.empty()) {
        diags.add(file, line.number, 1, "a field line before the first \"@\" record line");
        continue;
      }
      const size_t end = s.find(' ');
      const std::string field = s.substr(0, end);
      // In "s_cost   250" end is 6 and start is 9, so the value is "250" and its column 10. A name
      // without a value, with or without blanks after it, gives an empty value.
      const size_t start = end == std::string::npos ? s.size() : s.find_first_not_of(' ', end);
      SourceLine value_line{line.number, start == std::string::npos ? "" : s.substr(start)};
      const FieldDef* f = table->field(field);
      if (!f) {
        diags.add(file, line.number, 1, "table \"" + name + "\" has no field \"" + field + "\"");
        continue;
      }
      std::string bytes;
      if (!line_to_cp437(file, value_line, bytes, diags)) continue;
      const int col = static_cast<int>(start == std::string::npos ? s.size() : start) + 1;
      if (f->type == 'N') {
        // The minus sign takes up width too: a length of 3 holds "-99" but not "-100".
        if (!whole_number(bytes) || static_cast<int>(bytes.size()) > f->length) {
          diags.add(file, line.number, col,
                    "\"" + field + "\" needs a whole number of at most " + std::to_string(f->length) + " characters");
          continue;
        }
      } else if (f->type == 'C' && static_cast<int>(bytes.size()) > f->length) {
        diags.add(file, line.number, col,
                  "\"" + field + "\" holds at most " + std::to_string(f->length) + " characters");
        continue;
      }
      // emplace keeps the first value when a field is repeated, and lines keeps the line of that
      // first one.
      if (!rf.records.back().values.emplace(field, bytes).second)
        diags.add(file, line.number, 1, "\"" + field + "\" is set twice in one record");
      else
        rf.records.back().lines.emplace(field, line.number);
    }
    out.push_back(std::move(rf));
  }
}

}  // namespace xybor::content
