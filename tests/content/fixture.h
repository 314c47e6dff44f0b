// A private copy of the shipped content in a temporary folder, which a test
// may break in one place and check; removed when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixture/temp_dir.h"
#include "tools/xybor_data/content.h"
#include "tools/xybor_data/cp437.h"

namespace xybor::content::testing {

namespace fs = std::filesystem;

using fixture::TempDir;

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

inline std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

class ContentCopy {
 public:
  ContentCopy() : dir_("content") {
    fs::copy(XYBOR_CONTENT_DIR, dir_.path(), fs::copy_options::recursive);
  }
  fs::path path() const { return dir_.path(); }
  fs::path file(const std::string& rel) const { return dir_.path() / rel; }

  // Sets one cell (1-based row and column) of a grid file to a character
  // given in UTF-8.
  void set_cell(const std::string& rel, int row, int col, const std::string& utf8) {
    auto lines = split_lines(read_file(file(rel)));
    std::string bytes;
    int bad = 0;
    ASSERT_TRUE(utf8_to_cp437(lines.at(row - 1), bytes, bad)) << rel << " line " << row;
    std::string glyph;
    ASSERT_TRUE(utf8_to_cp437(utf8, glyph, bad));
    bytes.at(col - 1) = glyph.at(0);
    lines[row - 1] = cp437_to_utf8(bytes);
    write_file(file(rel), join_lines(lines));
  }
  void set_line(const std::string& rel, int row, const std::string& text) {
    auto lines = split_lines(read_file(file(rel)));
    lines.at(row - 1) = text;
    write_file(file(rel), join_lines(lines));
  }
  void append(const std::string& rel, const std::string& text) {
    write_file(file(rel), read_file(file(rel)) + text);
  }
  void write(const std::string& rel, const std::string& text) { write_file(file(rel), text); }
  // Replaces every occurrence of one character (UTF-8) in a file.
  void replace_all(const std::string& rel, const std::string& from, const std::string& to) {
    std::string text = read_file(file(rel));
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
    write_file(file(rel), text);
  }

 private:
  TempDir dir_;
};

// The findings of checking a content folder.
inline Diags check_folder(const fs::path& dir) {
  Content content;
  Diags diags;
  load_and_check(dir.string(), content, diags);
  return diags;
}

inline std::string zone_path(int z) { return "zones/" + zone_file_name(z); }

}  // namespace xybor::content::testing
