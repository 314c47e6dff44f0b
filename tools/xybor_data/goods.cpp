#include "tools/xybor_data/goods.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "center/goods.h"

namespace xybor::content {
namespace {

long number(const Record& r, const char* field) {
  const auto it = r.values.find(field);
  return it == r.values.end() ? 0 : std::strtol(it->second.c_str(), nullptr, 10);
}

// The department whose listing holds a kind: an equipment department is
// its kind, the romance shop and the lab hold ranges; 0 for none.
int department_of(long kind) {
  if (goods::gift_kind(kind)) return goods::DEPT_ROMANCE;
  if (goods::lab_kind(kind)) return goods::DEPT_LAB;
  if (kind == goods::KIND_LIFE || (kind >= goods::KIND_HEAD && kind <= goods::KIND_TORSO) ||
      kind == goods::KIND_ZAPPER || kind == goods::KIND_WAVES)
    return static_cast<int>(kind);
  return 0;
}

}  // namespace

void check_store(const std::vector<RecordFile>& records, Diags& diags) {
  for (const RecordFile& file : records) {
    if (file.table != "store") continue;
    const long count = static_cast<long>(file.records.size());
    std::map<long, const Record*> by_number;
    for (const Record& r : file.records) {
      const goods::item item{number(r, "s_num"), number(r, "s_type"), number(r, "s_cost"),
                             number(r, "s_deflect"), number(r, "s_uses")};
      if (const char* fault = goods::fault(item)) {
        // The line of the field the fault names, or the record's.
        int line = r.line;
        for (const char* field : {"s_num", "s_type", "s_cost", "s_deflect", "s_uses"})
          if (std::string(fault).rfind(field, 0) == 0 && r.lines.count(field)) line = r.lines.at(field);
        diags.add(file.file, line, 1, "store item " + std::to_string(item.num) + ": " + fault);
        continue;
      }
      if (item.num > count)
        diags.add(file.file, r.line, 1,
                  "store item " + std::to_string(item.num) + ": above the number of records (" +
                      std::to_string(count) + "), so no agent can buy it");
      if (!by_number.emplace(item.num, &r).second)
        diags.add(file.file, r.line, 1,
                  "store item " + std::to_string(item.num) + " is given twice (first at line " +
                      std::to_string(by_number[item.num]->line) + ")");
    }
    // In number order, a department's listing stops at the first item of
    // another department: each department is one run.
    std::map<int, long> run_end;  // department -> last number of its run
    int previous = -1;
    for (const auto& [num, r] : by_number) {
      const int d = department_of(number(*r, "s_type"));
      if (d != 0 && d != previous && run_end.count(d))
        diags.add(file.file, r->line, 1,
                  "store item " + std::to_string(num) + ": its department's items are split (the run before ends at item " +
                      std::to_string(run_end[d]) + "); the department screen would list only the first run");
      if (d != 0) run_end[d] = num;
      previous = d;
    }
    // The screen finds a department's first item through the tag on
    // s_type: the first record of its lowest kind must open its run.
    std::map<int, const Record*> opener;  // department -> first record of its lowest kind
    for (const Record& r : file.records) {
      const int d = department_of(number(r, "s_type"));
      if (d == 0) continue;
      const auto it = opener.find(d);
      if (it == opener.end() || number(r, "s_type") < number(*it->second, "s_type")) opener[d] = &r;
    }
    for (const auto& [d, r] : opener) {
      long first = number(*r, "s_num");
      for (const auto& [num, other] : by_number)
        if (department_of(number(*other, "s_type")) == d) {
          first = num;
          break;
        }
      if (number(*r, "s_num") != first)
        diags.add(file.file, r->line, 1,
                  "store item " + std::to_string(number(*r, "s_num")) + ": the department screen starts here, but item " +
                      std::to_string(first) + " of the same department comes before it");
    }
    const auto start = by_number.find(kStartingZapper);
    if (start == by_number.end() || number(*start->second, "s_type") != goods::KIND_ZAPPER)
      diags.add(file.file, 0, 0, "item 50 must be a zapper: every new agent starts with it");
  }
}

}  // namespace xybor::content
