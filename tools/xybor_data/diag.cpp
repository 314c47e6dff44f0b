#include "tools/xybor_data/diag.h"

namespace xybor::content {

// A finding about a whole file or folder (line 0) names only the file.
std::string format_diag(const Diag& d) {
  if (d.line == 0) return d.file + ": " + d.what;
  return d.file + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) + ": " + d.what;
}

std::string Diags::text() const {
  std::string out;
  for (const auto& d : list_) out += format_diag(d) + "\n";
  return out;
}

}  // namespace xybor::content
