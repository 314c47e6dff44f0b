/*
 * Looks for an installed content folder first and falls back to the path compiled in.
 */
#include "tools/xybor_data/content_dir.h"

#include <filesystem>
#include <system_error>

#ifndef XYBOR_CONTENT_DIR
#define XYBOR_CONTENT_DIR "content"
#endif

namespace xybor::content {

std::string default_content_dir() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // For example, /usr/local/bin/xbase-check gives /usr/local, then /usr/local/share/games/xybor.
    const fs::path installed = program.parent_path().parent_path() / "share" / "games" / "xybor";
    if (fs::is_regular_file(installed / "schema.txt", ec)) return installed.string();
  }
  return XYBOR_CONTENT_DIR;
}

}  // namespace xybor::content
