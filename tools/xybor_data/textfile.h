// Reading content files: UTF-8 text, one entry per line, with the line
// numbers kept for the checker's messages.
#pragma once

#include <string>
#include <vector>

#include "tools/xybor_data/diag.h"

namespace xybor::content {

struct SourceLine {
  int number;        // 1-based line number in the file
  std::string text;  // UTF-8, without the line ending
};

// Reads the file's lines (LF or CR LF). Returns false, with a finding, when
// the file cannot be read.
bool read_lines(const std::string& path, std::vector<SourceLine>& lines, Diags& diags);

// Converts one line to CP437; on a character the code page lacks, adds a
// finding at its column and returns false.
bool line_to_cp437(const std::string& file, const SourceLine& line, std::string& out, Diags& diags);

// The number of characters (not bytes) of a UTF-8 line.
int utf8_length(const std::string& text);

}  // namespace xybor::content
