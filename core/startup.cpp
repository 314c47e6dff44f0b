// Start-up: the command line, the kit's control block, the tables kept open
// for the run, the opening screen and the hand-over to the command loop.
#include "core/startup.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/code.h"
#include "core/gamedir.h"
#include "core/loop.h"
#include "core/move.h"
#include "core/player.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "share/board_tag.h"
#include "share/fault.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/tester.h"

CODE4 code;
int nodenum = 0;
int editmode = 0;
int shortgame = 1;
int difficulty = 0;

namespace {

void (*start_steps[START_COUNT])() = {};
void (*chat_run)() = nullptr;

void run_start_step(start_step step) {
  if (start_steps[step] != nullptr) start_steps[step]();
}

// 79 characters: the local status line's title.
const char status_title[80] =
    "Xybor - hunt Dr. Xybor through the hundred zones                               ";

// The numeric value of the leading digits; 0 when there are none.
int leading_number(const char* text) {
  int value = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > 32767) return 32767;
  }
  return value;
}

void copy_cut(char* to, const char* from, size_t limit) {
  std::strncpy(to, from, limit);
  to[limit] = '\0';
}

void close_tables() { d4close_all(&code); }

void table_error_to_log(const char* message) {
  od_log_write(message);
}

// The tables' file system stopped answering (a file server gone): nothing
// can be read or saved any more, so the call ends at once with a word to
// the caller and no attempt to save.
void tables_unreachable(const char* message) {
  std::string line = std::string("Table store error: ") + message;
  std::fprintf(stderr, "\r%s\r\n", line.c_str());
  od_log_write(line.c_str());
  od_control.before_exit = nullptr;
  od_disp_str("\r\n\r\nThe game's files cannot be reached just now: the call ends here. Please call again later.\r\n");
  od_exit(3, false);
}

}  // namespace

void register_start_step(start_step step, void (*run)()) {
  if (step < 0 || step >= START_COUNT || start_steps[step] != nullptr) {
    program_fault("start-up: a step registered twice or unknown");
    return;
  }
  start_steps[step] = run;
}

void save_file() {
  save_player();
  d4close_all(&code);
}

void register_chat(void (*chat)()) {
  if (chat_run != nullptr) {
    program_fault("start-up: the chat registered twice");
    return;
  }
  chat_run = chat;
}

void sysopchat() {
  clearscreen(1);
  if (chat_run != nullptr)
    chat_run();
  else
    od_chat();
  redraw();
}

void startup_screen(int node) {
  colormitem(14);
  clearscreen(1);
  od_control.page_pausing = false;
  od_send_file("SPARKY.ANS");
  run_start_step(START_GAME_MODE);
  anykey2();
  clearscreen(1);
  lookupplayer(node);
  run_start_step(START_NEWS);
}

int xybor_main(int argc, char** argv) {
  colornames();
  const int args = argc - 1;
  const char* first = args >= 1 ? argv[1] : "";
  if (args >= 2) {
    nodenum = leading_number(argv[2]);
    od_control.node = nodenum;
  } else {
    nodenum = od_control.node;
  }
  const bool local = strcasecmp(first, "local") == 0;
  const bool sysop = strcasecmp(first, "sysop") == 0;
  const bool maint = strcasecmp(first, "maint") == 0;
  if (local) {
    // The kit's own lines (the door log, the status line) name the node too.
    nodenum = 99;
    od_control.node = nodenum;
    copy_cut(od_control.user_name, args >= 2 ? argv[2] : "Sysop", 35);
  } else if (!sysop && !maint) {
    copy_cut(od_control.info_path, first, sizeof od_control.info_path - 1);
  }
  od_control.config_reader = true;
  od_control.config_file = args == 3 ? argv[3] : "XYBOR.CFG";
  od_control.config_custom = tester_config;
  od_control.chat_hook = sysopchat;

  setglyphs();
  check_game_directory();
  d4init(&code);
  e4set_exit_hook(table_error_to_log);
  e4set_unreachable_hook(tables_unreachable);

  if (maint) {
    od_control.force_local = true;
    od_set_statusline(OD_STATUS_NONE);
    run_start_step(START_MAINTENANCE);
    d4init_undo(&code);
    od_log_write("End: the maintenance run is done, exit code 0");
    return 0;
  }

  code.access_mode = OPEN4DENY_NONE;
  code.read_lock = 0;
  code.lock_attempts = WAIT4EVER;
  const bool editor = sysop && args == 1;
  opentalk();
  // The editor plays no agent, so it keeps no area's table open: its reset
  // needs those tables for itself.
  if (!editor) run_start_step(START_OPEN_TABLES);
  openplayer();

  if (local || editor) {
    od_control.force_local = true;
    od_control.inactivity = 0;
    od_set_statusline(OD_STATUS_NONE);
  }
  if (editor) {
    editmode = 1;
    // No agent of the sysop's is saved at the end: every change of the
    // editor is written when it is made.
    od_control.before_exit = close_tables;
    clearscreen(1);
    run_start_step(START_EDITOR);
    od_exit(10, false);
  }

  od_control.before_exit = save_file;
  // Named before the kit starts, so its start line in the log names the game.
  std::strcpy(od_control.prog_name, "Xybor");
  od_control.status_banner = status_title;
  // The call's node is the one the kit plays on and locks: the command
  // line's, or the drop file's where the command line names none.
  od_start();
  nodenum = od_control.node;
  colorback(0);

  startup_screen(nodenum);
  // A board's caller (NAME@TAG): every later line of the call in the log
  // names the board and the caller, as the start line did.
  if (!board_tag_of(od_control.user_name).empty()) {
    std::string label = std::string("Xybor ") + od_control.user_name;
    if (label.size() >= sizeof od_control.prog_name) label = od_control.user_name;
    std::snprintf(od_control.prog_name, sizeof od_control.prog_name, "%s", label.c_str());
  }

  clearscreen(1);
  run_start_step(START_MESSAGES);
  talk(191, 18, 1);
  run_start_step(START_ZONE);
  run_start_step(START_CENTER);
  setmodule();
  playgame();
}
