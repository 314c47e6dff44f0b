// A small door program for the kit's end-to-end tests. It runs one scenario
// (the first argument) and is started by the tests under a pseudo-terminal
// or with a socket, as a BBS would start a door:
//   door_probe SCENARIO local|DIR [NODE]
// Environment: PROBE_DUMP, a folder where the "steps" scenario writes the
// shadow screen after each step (N.txt), and PROBE_MARK, a file to which
// before_exit appends one line per call (the hooks below also mark there).
// PROBE_EXIT=reenter makes before_exit call od_exit itself; PROBE_EXIT=slow
// keeps it busy printing and running the kernel for a second, so that
// signals can arrive meanwhile. PROBE_CHAT_HOOK=keep|clear installs a
// chat_hook that leaves chat_active set (the kit's chat follows) or clears
// it. A configuration file XYBOR.CFG in the current folder is read.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/wait_report.h"
#include "platform/door/kit.h"
#include "platform/door/od.h"

namespace {

const char* kNames[12] = {"BK", "BL", "G", "C", "R", "M", "Y", "W", "BR", "GY", "B", "F"};

void mark(const char* what) {
  if (const char* path = std::getenv("PROBE_MARK")) {
    if (FILE* f = std::fopen(path, "a")) {
      std::fprintf(f, "%s\n", what);
      std::fclose(f);
    }
  }
}

void mark_exit() {
  mark("before_exit");
  const char* how = std::getenv("PROBE_EXIT");
  if (how && std::strcmp(how, "reenter") == 0) od_exit(10, false);
  if (how && std::strcmp(how, "slow") == 0) {
    for (int i = 0; i < 20; ++i) {
      od_printf("saving %d\r\n", i);
      od_kernel();
      usleep(50000);
    }
    mark("saved");
  }
}

bool keep_chat = false;

void chat_hook() {
  mark("chat_hook");
  od_disp_str("in the hook\r\n");
  if (!keep_chat) od_control.chat_active = false;
}

void before_shell() { mark("before_shell"); }
void after_shell() { mark("after_shell"); }

// The control block as it lies in memory, for the tests that look for a
// password that must not be there.
void dump_control() {
  const char* dir = std::getenv("PROBE_DUMP");
  if (!dir) return;
  std::string path = std::string(dir) + "/control.bin";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(&od_control, sizeof od_control, 1, f);
    const od::DropInfo& d = od::kit().drop;
    for (const std::string* s : {&d.file, &d.user_name, &d.alias, &d.location, &d.sysop_name, &d.system_name})
      std::fprintf(f, "\n%s", s->c_str());
    std::fclose(f);
  }
}

void dump(int step) {
  const char* dir = std::getenv("PROBE_DUMP");
  if (!dir) return;
  std::string path = std::string(dir) + "/" + std::to_string(step) + ".txt";
  std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) return;
  const od::Shadow& s = od::kit().shadow;
  std::fprintf(f, "cursor %d %d\n", s.row(), s.col());
  for (int r = 1; r <= od::kCallerRows; ++r) {
    for (int c = 1; c <= od::kCols; ++c) std::fprintf(f, "%02x%02x ", s.cell(r, c).ch, s.cell(r, c).attr);
    std::fprintf(f, "\n");
  }
  std::fclose(f);
  std::rename(tmp.c_str(), path.c_str());
}

// The long scripted sequence: each step changes the screen a different way.
void steps() {
  int n = 0;
  auto step = [&n]() {
    dump(++n);
    od_get_key(true);
  };
  od_set_attrib(0x07);
  od_clr_scr();
  od_printf("`b g`Hello `b y`%s`w`, welcome.\r\n", od_control.user_name);
  step();
  od_printf("@%cWhite on blue@%c grey again `r bl`red on blue`` plain", 0x1F, 0x07);
  step();
  od_set_attrib(0x0E);
  od_draw_box(1, 3, 54, 16);
  od_set_cursor(4, 2);
  od_repeat(static_cast<char>(0xB0), 52);
  step();
  void* w = od_window_create(10, 5, 50, 12, "Window", 0x1F, 0x1A, 0x1B, 0);
  od_set_cursor(7, 12);
  od_set_attrib(0x1B);
  od_disp_str("Inside the window");
  step();
  od_window_remove(w);
  step();
  od_set_attrib(0x0C);
  od_set_cursor(20, 1);
  for (int i = 0; i < 8; ++i) od_printf("Scrolling line %d\r\n", i);
  step();
  od_scroll(1, 1, 79, 11, 2, 0);
  step();
  od_set_cursor(4, 10);
  od_set_attrib(0x4F);
  od_clr_line();
  step();
  od_set_cursor(10, 1);
  od_disp_emu("\x1b[05C*", true);
  od_set_attrib(0x8A);
  od_disp_str("blink");
  step();
  od_set_cursor(24, 1);
  od_set_attrib(0x07);
  od_repeat('=', 80);
  step();
  od_set_attrib(0x17);
  od_clr_scr();
  od_set_cursor(12, 30);
  od_printf("`b w`Cleared in blue");
  step();
  od_set_attrib(0x02);
  od_set_cursor(1, 1);
  od_putch(1);
  od_putch(2);
  od_putch(3);
  od_disp_str("\x0c\x16\x19 controls");
  step();
  od_exit(10, false);
}

void echo() {
  od_disp_str("ready\r\n");
  while (true) {
    int key = od_get_key(true);
    od_printf("key %d from %d\r\n", key, od_control.last_input);
    if (key == 't') od_printf("left %d\r\n", od_time_left());
    if (key == 'c') od_chat();  // the caller pages the sysop
    if (key == 'q') od_exit(10, false);
  }
}

void input() {
  char buffer[13];
  od_disp_str("name: ");
  od_input_str(buffer, 12, ' ', 'z');
  od_printf("got [%s]\r\n", buffer);
  // Answers, each printed as the code returned: the lists the tests type at.
  for (const char* allowed : {"yYnN\n\r", "Qz", "\n", "aB"}) {
    char answer = od_get_answer(allowed);
    od_printf("answer [%d]\r\n", answer);
  }
  od_get_key(true);
  od_exit(10, false);
}

// Colour codes that come in through a %s argument, the 512-byte limit of
// od_printf, and od_get_key without waiting.
void printf_codes() {
  od_set_attrib(0x07);
  od_clr_scr();
  od_printf("%s|%s|%d", "`b r`red", "@\x1e" "x", 5);
  std::string long_text(600, 'L');
  od_set_cursor(3, 1);
  od_printf("%s", long_text.c_str());
  dump(1);
  od_set_cursor(12, 1);
  od_printf("nowait %d\r\n", od_get_key(false));
  od_get_key(true);
  int later = 0;
  for (int i = 0; i < 200 && later == 0; ++i) {
    later = od_get_key(false);
    if (later == 0) usleep(10000);
  }
  od_printf("then %d\r\n", later);
  od_get_key(true);
  od_exit(10, false);
}

// Output for a second and a half without a wait of the kit in between.
void busy() {
  od_clr_scr();
  for (int i = 1; i <= 30; ++i) {
    od_printf("line %d\r\n", i);
    usleep(50000);
  }
  od_disp_str("done");
  od_get_key(true);
  od_exit(10, false);
}

void idle() {
  od_printf("user %s node %d alias %s\r\n", od_control.user_name, od_control.node, od_control.user_alias);
  dump_control();
  while (true) od_get_key(true);
}

void sendfile(const char* name) {
  od_clr_scr();
  od_control.page_pausing = true;
  od_send_file(name);
  od_disp_str("[sent]");
  dump(1);
  od_get_key(true);
  od_exit(10, false);
}

}  // namespace

int main(int argc, char** argv) {
  report_waits_from_environment();
  for (int i = 0; i < 12; ++i) std::snprintf(od_control.colour_names[i], 33, "%s", kNames[i]);
  if (argc < 3) {
    std::fprintf(stderr, "usage: door_probe SCENARIO local|DIR [NODE]\n");
    return 2;
  }
  std::string scenario = argv[1];
  if (std::strcmp(argv[2], "local") == 0) {
    od_control.force_local = true;
    std::snprintf(od_control.user_name, sizeof od_control.user_name, "Local Tester");
  } else {
    std::snprintf(od_control.info_path, sizeof od_control.info_path, "%s", argv[2]);
  }
  if (argc > 3) od_control.node = std::atoi(argv[3]);
  od_control.config_reader = true;
  od_control.before_exit = mark_exit;
  od_control.before_shell_hook = before_shell;
  od_control.after_shell_hook = after_shell;
  od_control.before_shell_message = "The sysop has gone to a shell.\r\n";
  od_control.after_shell_message = "The sysop is back.\r\n";
  if (const char* hook = std::getenv("PROBE_CHAT_HOOK")) {
    od_control.chat_hook = chat_hook;
    keep_chat = std::strcmp(hook, "keep") == 0;
  }
  std::snprintf(od_control.prog_name, sizeof od_control.prog_name, "Probe");
  if (const char* idle_s = std::getenv("PROBE_INACTIVITY")) od_control.inactivity = std::atoi(idle_s);
  if (scenario == "steps") steps();
  if (scenario == "echo") echo();
  if (scenario == "input") input();
  if (scenario == "idle") idle();
  if (scenario == "busy") busy();
  if (scenario == "printf") printf_codes();
  if (scenario == "sendfile" && argc > 4) sendfile(argv[4]);
  std::fprintf(stderr, "unknown scenario %s\n", scenario.c_str());
  return 2;
}
