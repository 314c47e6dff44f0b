// What the checker says about content: one finding per broken rule, with
// the file, line and column at fault, printed as "file:line:col: what".
#pragma once

#include <string>
#include <vector>

namespace xybor::content {

struct Diag {
  std::string file;
  int line = 0;    // 1-based; 0 when the finding is about the whole file
  int column = 0;  // 1-based character column; 0 when about the whole line
  std::string what;
};

class Diags {
 public:
  void add(const std::string& file, int line, int column, const std::string& what) {
    list_.push_back({file, line, column, what});
  }
  bool empty() const { return list_.empty(); }
  size_t size() const { return list_.size(); }
  const std::vector<Diag>& list() const { return list_; }
  // Every finding, one "file:line:col: what" line each.
  std::string text() const;

 private:
  std::vector<Diag> list_;
};

std::string format_diag(const Diag& d);

}  // namespace xybor::content
