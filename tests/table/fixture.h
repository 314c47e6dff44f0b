// Shared helpers of the table tests: a directory per test and small tables
// built through the binding.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/table/d4.h"
#include "tests/fixture/temp_dir.h"

namespace tabletest {

// An agents table: NAME C 12 (tag NAME), SCORE N 8 (tag SCORE, descending
// when asked), ZONE N 3 (tag ZONE), NOTE M (when with_memo).
struct AgentTable {
  static DATA4* create(CODE4* code, const std::string& path, bool with_memo = false, bool score_descending = false);
  static void append(DATA4* d, const std::string& name, long score, long zone, const char* note = nullptr);
};

// Runs fn in a child process and returns its exit status (or -1).
int in_child(const std::function<int()>& fn);

// Keys and record numbers of every tag, read by the tests' own CDX reader.
struct TagDump {
  std::string name;
  bool descending = false;
  int keylen = 0;
  std::vector<std::pair<std::string, unsigned>> entries;
};
// Reads the CDX at path; on failure returns false and sets *why.
bool read_cdx(const std::string& path, const std::set<std::string>& numeric_tags, std::vector<TagDump>* tags,
              std::string* why);

}  // namespace tabletest
