#include "core/talk.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/code.h"
#include "platform/door/od.h"
#include "platform/table/d4.h"

DATA4* talktable = nullptr;
FIELD4* t_number = nullptr;
FIELD4* t_talk = nullptr;

char saytalk1[96] = "";
char saytalk2[96] = "";
char saytalk3[96] = "";

namespace {

// The lines of each text shown so far, trailing blanks removed: the table
// is content that stays the same while it is open.
std::unordered_map<int, std::vector<std::string>> text_lines;

const std::vector<std::string>* lines_of(int number) {
  auto it = text_lines.find(number);
  if (it != text_lines.end()) return &it->second;
  if (d4seek_double(talktable, number) != r4found) return nullptr;
  std::vector<std::string> lines;
  for (;;) {
    // 95 characters of text and the terminator.
    char text[97];
    f4ncpy(t_talk, text, 96);
    for (size_t n = std::strlen(text); n > 0 && text[n - 1] == ' '; --n) text[n - 1] = '\0';
    lines.emplace_back(text);
    d4skip(talktable, 1);
    if (d4eof(talktable) || f4int(t_number) != number || lines.size() >= 23) break;
  }
  return &(text_lines[number] = std::move(lines));
}

}  // namespace

void opentalk(table_mode mode) {
  text_lines.clear();
  talktable = open_table("talk", mode, {{&t_number, "t_number"}, {&t_talk, "t_talk"}});
  TAG4* tag = d4tag(talktable, "t_number");
  e4exit_test(&code);
  d4tag_select(talktable, tag);
  d4top(talktable);
}

void closetalk() {
  if (talktable != nullptr) d4close(talktable);
  talktable = nullptr;
  t_number = t_talk = nullptr;
  text_lines.clear();
}

int talk(int number, int row, int col) { return talker(number, row, col, 1); }
int talk2(int number, int row, int col) { return talker(number, row, col, 2); }
int talk3(int number, int row, int col) { return talker(number, row, col, 3); }

int talker(int number, int row, int col, int style) {
  if (talktable == nullptr) return 0;
  const std::vector<std::string>* lines = lines_of(number);
  if (lines == nullptr) return 0;
  // The capture buffers keep the romance card inscriptions (texts 40..49).
  char* capture[3] = {saytalk1, saytalk2, saytalk3};
  const bool capturing = style == 1 && number >= 40 && number <= 49;
  int line = 1;
  int current_row = row;
  for (const std::string& stored : *lines) {
    // 95 characters of text, one for the blank of style 1, the terminator.
    char text[97];
    u4ncpy(text, stored.c_str(), 96);
    switch (style) {
      case 1:
        std::strcat(text, " ");
        od_set_cursor(current_row, col);
        od_clr_line();
        od_printf("%s", text);
        break;
      case 2:
        od_set_cursor(current_row, col);
        od_printf("%s", text);
        break;
      default:
        if (line == 1) {
          od_set_cursor(row, col);
          od_clr_line();
          od_printf("%s", text);
        } else {
          od_printf(" %s", text);
        }
        break;
    }
    if (capturing && line <= 3) {
      // 96 bytes with the terminator: a full line with its blank is cut to 95.
      u4ncpy(capture[line - 1], text, 96);
    }
    ++line;
    ++current_row;
  }
  return 1;
}
