/*
 * Reads talk files into one TalkSet and checks that the numbers listed as needed are defined.
 * load_talk_file can be called for file after file with the same set, which is how duplicates are
 * found across files; it passes each finished text to finish_text, the one place that adds to the
 * set. There texts and by_number change together, since the map holds positions in the vector.
 * check_needed gives a true answer only once all talk files are loaded.
 */
#include "tools/xybor_data/talk.h"

#include <algorithm>
#include <filesystem>

#include "tools/xybor_data/colour.h"
#include "tools/xybor_data/cp437.h"
#include "tools/xybor_data/textfile.h"

namespace xybor::content {

// The pointer leads into texts, so loading another file afterwards can leave it dangling.
const Text* TalkSet::find(int number) const {
  auto it = by_number.find(number);
  return it == by_number.end() ? nullptr : &texts[it->second];
}

namespace {

// "@N" with N from 1 to 99999 (the width of t_number), blanks allowed after.
bool parse_header(const std::string& text, int& number) {
  size_t i = 1;
  number = 0;
  int digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    number = number * 10 + (text[i] - '0');
    ++i;
    // The sixth digit ends the scan, so number cannot overflow. Leading zeros count as digits:
    // "@00012" is text 12, "@000012" is refused.
    if (++digits > 5) return false;
  }
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return digits > 0 && i == text.size() && number > 0;
}

void finish_text(Text& t, TalkSet& talk, Diags& diags) {
  while (!t.lines.empty() && t.lines.back().empty()) {
    t.lines.pop_back();
    t.line_numbers.pop_back();
  }
  // A text without lines is not entered, so its number stays free for a later definition and
  // counts as undefined in check_needed.
  if (t.lines.empty()) {
    diags.add(t.file, t.line, 1, "text " + std::to_string(t.number) + " has no lines");
    return;
  }
  auto it = talk.by_number.find(t.number);
  if (it != talk.by_number.end()) {
    const Text& first = talk.texts[it->second];
    diags.add(t.file, t.line, 1,
              "text " + std::to_string(t.number) + " is defined twice (also at " + first.file + ":" +
                  std::to_string(first.line) + ")");
    return;
  }
  // The map entry is written first, while size() is still the index the text is about to get. The
  // move leaves t without usable contents, so the caller has to assign a new Text before filling
  // it again.
  talk.by_number[t.number] = talk.texts.size();
  talk.texts.push_back(std::move(t));
}

}  // namespace

void load_talk_file(const std::string& path, TalkSet& talk, Diags& diags) {
  std::vector<SourceLine> lines;
  if (!read_lines(path, lines, diags)) return;
  bool open = false;
  Text current;
  for (const auto& line : lines) {
    if (!line.text.empty() && line.text[0] == '#') continue;
    if (!line.text.empty() && line.text[0] == '@') {
      if (open) finish_text(current, talk, diags);
      // Closing here means that the lines below a faulty header are reported as outside a text
      // instead of being added to the text before it.
      open = false;
      int number;
      if (!parse_header(line.text, number)) {
        diags.add(path, line.number, 1, "a line beginning with @ must be @N, N a text number from 1 to 99999");
        continue;
      }
      current = Text{number, path, line.number, {}, {}};
      open = true;
      continue;
    }
    if (!open) {
      if (!line.text.empty())
        diags.add(path, line.number, 1, "text line outside a text (no @N line above it)");
      continue;
    }
    std::string bytes;
    if (!line_to_cp437(path, line, bytes, diags)) continue;
    // The three checks from here on report a fault but keep the line, so one line can earn several
    // findings. Only a failed conversion or excess length drops it.
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (cp437_is_terminal_control(static_cast<unsigned char>(bytes[i]))) {
        diags.add(path, line.number, static_cast<int>(i) + 1,
                  "a character that terminals take as a control code, not a picture");
        break;
      }
    }
    std::string what;
    if (const int col = colour_code_fault(bytes, what)) diags.add(path, line.number, col, what);
    if (const size_t at = bytes.find('@'); at != std::string::npos)
      diags.add(path, line.number, static_cast<int>(at) + 1,
                "an \"@\" in a text sets the colour from the byte after it; write colours as `...` codes");
    if (static_cast<int>(bytes.size()) > kTalkLineBytes) {
      diags.add(path, line.number, kTalkLineBytes + 1,
                "a line longer than 95 bytes (" + std::to_string(bytes.size()) + ")");
      continue;
    }
    current.lines.push_back(bytes);
    current.line_numbers.push_back(line.number);
  }
  if (open) finish_text(current, talk, diags);
}

std::vector<std::string> talk_files(const std::string& content_dir) {
  namespace fs = std::filesystem;
  std::vector<std::string> files{(fs::path(content_dir) / "talk.txt").string()};
  std::vector<std::string> more;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(content_dir, ec)) {
    const std::string name = e.path().filename().string();
    // "talk-.txt" is 9 characters long, so the size test demands at least one character between
    // the dash and the ending.
    if (e.is_regular_file() && name.rfind("talk-", 0) == 0 && name.size() > 9 &&
        name.substr(name.size() - 4) == ".txt" && name != "talk-needed.txt")
      more.push_back(e.path().string());
  }
  // Directory order is unspecified; sorting makes it predictable which of two definitions is kept
  // as the first.
  std::sort(more.begin(), more.end());
  files.insert(files.end(), more.begin(), more.end());
  return files;
}

bool load_needed(const std::string& path, std::vector<NeededText>& needed, Diags& diags) {
  std::vector<SourceLine> lines;
  if (!read_lines(path, lines, diags)) return false;
  needed.clear();
  for (const auto& line : lines) {
    const std::string& s = line.text;
    if (!s.empty() && s[0] == '#') continue;
    size_t i = 0;
    while (i < s.size()) {
      if (s[i] == ' ' || s[i] == ',' || s[i] == '\t') { ++i; continue; }
      const size_t start = i;
      int n = 0;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 6) n = n * 10 + (s[i++] - '0');
      // At most six digits are read, which rules out overflow: in "1234567" the 7 is left over, is
      // no separator, and the entry is refused. The rest of the line is then skipped, while
      // numbers before it stay in the list.
      if (i == start || (i < s.size() && s[i] != ' ' && s[i] != ',' && s[i] != '\t')) {
        diags.add(path, line.number, static_cast<int>(start) + 1, "not a text number");
        break;
      }
      needed.push_back({n, line.number});
    }
  }
  // True means that the file was read; malformed entries show only in diags.
  return true;
}

void check_needed(const std::string& path, const std::vector<NeededText>& needed,
                  const TalkSet& talk, Diags& diags) {
  for (const auto& n : needed)
    if (!talk.find(n.number))
      diags.add(path, n.line, 1, "text " + std::to_string(n.number) + " is needed but no talk file defines it");
}

}  // namespace xybor::content
