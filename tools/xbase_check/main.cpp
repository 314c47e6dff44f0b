// xbase-check: the sysop's table doctor.
//
//   xbase-check [--reindex] TABLE...
//
// TABLE is a DBF file or its name without extension (case does not matter).
// Prints each table's structure and every problem found; --reindex rebuilds
// the indexes first. Exit status: 0 all consistent, 1 a problem found, 2 a
// table could not be read at all.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/table/verify.h"

int main(int argc, char** argv) {
  bool reindex = false;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--reindex") == 0) {
      reindex = true;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("usage: xbase-check [--reindex] TABLE...\n");
      return 0;
    } else if (argv[i][0] == '-') {
      std::fprintf(stderr, "xbase-check: unknown option %s\n", argv[i]);
      return 2;
    } else {
      names.push_back(argv[i]);
    }
  }
  if (names.empty()) {
    std::fprintf(stderr, "usage: xbase-check [--reindex] TABLE...\n");
    return 2;
  }
  int worst = 0;
  for (const std::string& name : names) {
    xtable::CheckReport report;
    xtable::Status st = xtable::check_table(name, reindex, &report);
    if (!st.ok()) {
      std::printf("%s: UNREADABLE: %s\n", name.c_str(), st.message.c_str());
      worst = 2;
      continue;
    }
    std::fputs(report.structure.c_str(), stdout);
    if (report.repaired) std::printf("  the index had been left half-changed and was rebuilt on opening\n");
    if (report.reindexed) std::printf("  index rebuilt\n");
    for (const std::string& p : report.problems) std::printf("  PROBLEM: %s\n", p.c_str());
    std::printf("  %s\n", report.problems.empty() ? "consistent" : "NOT consistent");
    if (!report.problems.empty() && worst < 1) worst = 1;
  }
  return worst;
}
