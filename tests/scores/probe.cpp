// A test program that runs one operation of the scores on a caller's agent
// in a game directory, as the battles will when they run it: it logs the
// caller's record in the way start-up does, runs the operation, waits for a
// key so that the screen can be read, and ends through the kit's exit,
// which stores the record.
//
//   scores_probe NAME demote      the penalty for being zapped
#include <cstring>

#include "app/wait_report.h"
#include "core/code.h"
#include "core/player.h"
#include "core/startup.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "scores/ranks.h"
#include "share/prompt.h"
#include "share/screen.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  report_waits_from_environment();
  colornames();
  std::strncpy(od_control.user_name, argv[1], sizeof od_control.user_name - 1);
  od_control.force_local = true;
  od_control.config_reader = false;
  d4init(&code);
  code.read_only = 1;
  opentalk();
  openplayer();
  od_set_statusline(OD_STATUS_NONE);
  if (seekplayer() != 0) return 3;
  od_control.before_exit = save_file;
  colorback(0);
  clearscreen(1);
  if (std::strcmp(argv[2], "demote") == 0) demote();
  anykey();
  od_exit(10, false);
}
