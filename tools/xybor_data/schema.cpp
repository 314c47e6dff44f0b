/*
 * Reads the schema file, line by line, into tables with their fields and tags, and offers lookups
 * by name. A "table" line opens a table, and the "field" and "tag" lines after it go to the last
 * table opened, so order matters: a tag can name only a field declared above it. Bad lines are
 * reported and skipped, which lets one run show several faults; load_schema then returns false,
 * and the schema it leaves is incomplete.
 */
#include "tools/xybor_data/schema.h"

#include <set>
#include <sstream>

#include "tools/xybor_data/textfile.h"

namespace xybor::content {

bool TableDef::has_memo() const {
  for (const auto& f : fields)
    if (f.type == 'M') return true;
  return false;
}

// The pointer goes into the fields vector and is good only until a field is added. Names must
// match exactly, including case.
const FieldDef* TableDef::field(const std::string& n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const TableDef* Schema::table(const std::string& n) const {
  for (const auto& t : tables)
    if (t.name == n) return &t;
  return nullptr;
}

namespace {

// The limit of 6 digits keeps the value at 999999 or less, so the int cannot overflow. Signs and
// blanks are refused; after a failure value may hold a partial number.
bool parse_number(const std::string& s, int& value) {
  if (s.empty() || s.size() > 6) return false;
  value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

bool valid_name(const std::string& n) {
  if (n.empty() || n.size() > 10) return false;
  if (!(n[0] >= 'a' && n[0] <= 'z')) return false;
  for (char c : n)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

}  // namespace

// Expands the first brace list of a name: "a{1..3,7}b" gives a1b, a2b, a3b and a7b. A name without
// braces comes back alone, and an empty result means a bad list. Numbers are written anew, so
// leading zeros are lost. Later braces stay in the tail, where valid_name refuses them.
std::vector<std::string> expand_name(const std::string& pattern) {
  const auto open = pattern.find('{');
  if (open == std::string::npos) return {pattern};
  const auto close = pattern.find('}', open);
  if (close == std::string::npos) return {};
  const std::string head = pattern.substr(0, open);
  const std::string tail = pattern.substr(close + 1);
  std::vector<std::string> out;
  std::stringstream list(pattern.substr(open + 1, close - open - 1));
  std::string item;
  while (std::getline(list, item, ',')) {
    const auto dots = item.find("..");
    int lo, hi;
    if (dots == std::string::npos) {
      if (!parse_number(item, lo)) return {};
      // A single number is a range of one.
      hi = lo;
    } else if (!parse_number(item.substr(0, dots), lo) || !parse_number(item.substr(dots + 2), hi) ||
               hi < lo) {
      return {};
    }
    for (int k = lo; k <= hi; ++k) out.push_back(head + std::to_string(k) + tail);
  }
  return out;
}

bool load_schema(const std::string& path, Schema& schema, Diags& diags) {
  std::vector<SourceLine> lines;
  if (!read_lines(path, lines, diags)) return false;
  // Findings may already be in diags from elsewhere; only those added after this point make the
  // load fail.
  const size_t before = diags.size();
  schema.file = path;
  schema.tables.clear();
  std::set<std::string> table_names;
  std::set<std::string> field_names;
  for (const auto& line : lines) {
    std::istringstream in(line.text);
    std::string word;
    if (!(in >> word) || word[0] == '#') continue;
    std::vector<std::string> args;
    for (std::string a; in >> a;) args.push_back(a);
    if (word == "table") {
      if (args.size() != 1 || !valid_name(args[0])) {
        diags.add(path, line.number, 1, "\"table\" takes one lower-case name of up to 10 characters");
        continue;
      }
      if (!table_names.insert(args[0]).second) {
        diags.add(path, line.number, 7, "table \"" + args[0] + "\" is declared twice");
        continue;
      }
      schema.tables.push_back({args[0], {}, {}, line.number});
      // Field names need to be unique only within their table.
      field_names.clear();
      continue;
    }
    if (schema.tables.empty()) {
      diags.add(path, line.number, 1, "\"" + word + "\" before the first \"table\" line");
      continue;
    }
    // Fetched anew for each line, because adding a table can move the earlier ones in memory.
    TableDef& table = schema.tables.back();
    if (word == "field") {
      if (args.size() < 2) {
        diags.add(path, line.number, 1, "\"field\" takes a name, a type and a length");
        continue;
      }
      const auto names = expand_name(args[0]);
      if (names.empty()) {
        diags.add(path, line.number, 7, "bad number list in field name \"" + args[0] + "\"");
        continue;
      }
      FieldDef f;
      // A type of more than one character becomes "?", which the last branch below refuses.
      f.type = args[1].size() == 1 ? args[1][0] : '?';
      if (f.type == 'M') {
        f.length = 10;  // the block number kept in the record
        if (args.size() != 2) {
          diags.add(path, line.number, 1, "a memo field takes no length");
          continue;
        }
      } else if (f.type == 'C' || f.type == 'N') {
        if (args.size() != 3 || !parse_number(args[2], f.length) || f.length < 1 ||
            f.length > (f.type == 'C' ? 254 : 20)) {
          diags.add(path, line.number, 1,
                    f.type == 'C' ? "a character field needs a length from 1 to 254"
                                  : "a numeric field needs a length from 1 to 20");
          continue;
        }
      } else {
        diags.add(path, line.number, 1, "field type must be C, N or M");
        continue;
      }
      // One line can declare several fields of the same type and length. Names are tested after
      // expansion, since the number adds to their length: "abcdefghi{9..10}" gives one name of 10
      // characters, which passes, and one of 11, which is refused.
      for (const auto& n : names) {
        if (!valid_name(n)) {
          diags.add(path, line.number, 7, "field name \"" + n + "\" is not 1 to 10 lower-case letters, digits or _");
          continue;
        }
        if (!field_names.insert(n).second) {
          diags.add(path, line.number, 7, "field \"" + n + "\" is declared twice in table \"" + table.name + "\"");
          continue;
        }
        f.name = n;
        table.fields.push_back(f);
      }
      continue;
    }
    if (word == "tag") {
      const bool descending = args.size() == 3 && args[2] == "descending";
      // A third word other than "descending" is an error rather than being ignored.
      if ((args.size() != 2 && !descending) || !valid_name(args[0])) {
        diags.add(path, line.number, 1,
                  "\"tag\" takes a tag name and a field name, then \"descending\" or nothing");
        continue;
      }
      const FieldDef* f = table.field(args[1]);
      if (!f) {
        diags.add(path, line.number, 1, "tag \"" + args[0] + "\" orders by \"" + args[1] +
                                            "\", which table \"" + table.name + "\" does not have");
        continue;
      }
      if (f->type == 'M') {
        diags.add(path, line.number, 1, "tag \"" + args[0] + "\" cannot order by a memo field");
        continue;
      }
      table.tags.push_back({args[0], args[1], descending});
      continue;
    }
    diags.add(path, line.number, 1, "unknown word \"" + word + "\" (table, field or tag)");
  }
  // This can be judged only once all lines are read; the finding points to the line that opened
  // the table.
  for (const auto& t : schema.tables)
    if (t.fields.empty()) diags.add(path, t.line, 1, "table \"" + t.name + "\" has no fields");
  return diags.size() == before;
}

}  // namespace xybor::content
