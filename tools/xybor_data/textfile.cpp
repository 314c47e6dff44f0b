/*
 * Splits content files into numbered lines and converts them to code page 437, reporting failures
 * with their place.
 */
#include "tools/xybor_data/textfile.h"

#include <fstream>

#include "tools/xybor_data/cp437.h"

namespace xybor::content {

bool read_lines(const std::string& path, std::vector<SourceLine>& lines, Diags& diags) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    diags.add(path, 0, 0, "cannot be read");
    return false;
  }
  lines.clear();
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    // The file is opened in binary mode, so the CR of a CR LF ending is still there.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    lines.push_back({number, text});
  }
  return true;
}

bool line_to_cp437(const std::string& file, const SourceLine& line, std::string& out, Diags& diags) {
  int bad = 0;
  if (utf8_to_cp437(line.text, out, bad)) return true;
  diags.add(file, line.number, bad, "a character that code page 437 lacks");
  return false;
}

int utf8_length(const std::string& text) {
  int n = 0;
  // Bytes of the form 10xxxxxx continue a character and are skipped: "═" has three bytes and
  // counts once.
  for (unsigned char b : text)
    if ((b & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace xybor::content
