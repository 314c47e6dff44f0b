// A test program that runs the text table and the prompts on the local
// screen of a game directory, one step per argument, so that a screen test
// can read what each step drew:
//
//   text:N:ROW:COL:STYLE   talker(N, ROW, COL, STYLE)
//   put:ROW:COL:TEXT       TEXT at (ROW, COL) as it stands (no colour codes)
//   capture                the three capture lines on rows 20 to 22 as [..]
//   yesorno:ROW:COL        the prompt; its answer on row 24 as "answer N"
//   yes_no:ROW:COL         the same for the prompt that takes any key
//   yes:ROW:COL            the prompt that waits for Y or Enter; "answer" after
//   anykey | anykey2       the two "Any Key..." prompts
//   colour:FG:BG:ROW:COL   colormitem(FG), colorback(BG), an X at (ROW, COL)
//   pause:N:ROW:COL        pause(N) from (ROW, COL)
//   clear:ROW              clearscreen(ROW)
//   wait                   a key, before the door ends
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/wait_report.h"
#include "core/code.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/timing.h"

namespace {

std::vector<std::string> split(const std::string& step) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t colon = step.find(':', start);
    parts.push_back(step.substr(start, colon - start));
    if (colon == std::string::npos) return parts;
    start = colon + 1;
  }
}

int num(const std::vector<std::string>& parts, size_t i) {
  return i < parts.size() ? std::atoi(parts[i].c_str()) : 0;
}

void answer(int value) {
  od_set_cursor(24, 1);
  od_clr_line();
  od_printf("answer %d", value);
}

void run(const std::string& step) {
  std::vector<std::string> p = split(step);
  const std::string& op = p[0];
  if (op == "text") talker(num(p, 1), num(p, 2), num(p, 3), num(p, 4));
  if (op == "put") {
    od_set_cursor(num(p, 1), num(p, 2));
    od_disp_str(p.size() > 3 ? p[3].c_str() : "");
  }
  if (op == "capture") {
    const char* lines[3] = {saytalk1, saytalk2, saytalk3};
    for (int i = 0; i < 3; ++i) {
      od_set_cursor(20 + i, 1);
      od_clr_line();
      od_disp_str("[");
      od_disp_str(lines[i]);
      od_disp_str("]");
    }
  }
  if (op == "yesorno") answer(yesorno(num(p, 1), num(p, 2)));
  if (op == "yes_no") answer(yes_no(num(p, 1), num(p, 2)));
  if (op == "yes") {
    yes(num(p, 1), num(p, 2));
    answer(1);
  }
  if (op == "anykey") anykey();
  if (op == "anykey2") anykey2();
  if (op == "colour") {
    colormitem(num(p, 1));
    colorback(num(p, 2));
    od_set_cursor(num(p, 3), num(p, 4));
    od_disp_str("X");
    colormitem(7);
    colorback(0);
  }
  if (op == "pause") {
    od_set_cursor(num(p, 2), num(p, 3));
    pause(num(p, 1));
  }
  if (op == "clear") clearscreen(num(p, 1));
  if (op == "wait") od_get_key(true);
}

}  // namespace

int main(int argc, char** argv) {
  report_waits_from_environment();
  colornames();
  std::strcpy(od_control.user_name, "Probe");
  od_control.force_local = true;
  od_control.config_reader = false;
  od_control.inactivity = 0;
  d4init(&code);
  code.read_only = 1;
  opentalk();
  od_set_statusline(OD_STATUS_NONE);
  colorback(0);
  clearscreen(1);
  for (int i = 1; i < argc; ++i) run(argv[i]);
  closetalk();
  od_exit(10, false);
}
