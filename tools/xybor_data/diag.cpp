#include "tools/xybor_data/diag.h"

namespace xybor::content {

std::string format_diag(const Diag& d) {
  return d.file + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) + ": " + d.what;
}

std::string Diags::text() const {
  std::string out;
  for (const auto& d : list_) out += format_diag(d) + "\n";
  return out;
}

}  // namespace xybor::content
