// The letter keys of the center, by the room the agent stands in.
#include <cctype>

#include "center/center.h"
#include "core/loop.h"
#include "core/player.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "scores/rankings.h"
#include "scores/ranks.h"
#include "share/prompt.h"
#include "share/screen.h"

void showfile(const char* name) {
  showtext(name);
  redraw();
}

void whatnew() { showfile("WHATNEW.TXT"); }

void ansidraw() {
  static const char* const pictures[] = {"ORLETA.ANS", "STARDUST.ANS", "VENUS0.ANS",
                                         "SPARKY.ANS"};
  for (const char* name : pictures) {
    clearscreen(1);
    od_set_cursor(1, 1);
    od_control.page_pausing = false;
    od_send_file(name);
    anykey2();
  }
}

void terminate() {
  talk(70, 19, 1);
  if (yes_no(23, 1)) {
    // Only the caller's own record, never one whose name merely begins
    // with the caller's name.
    if (seekplayer() == 0) delete_agent();
    od_exit(10, false);
  }
  clearset(19, 1);
}

void centeraction() {
  od_set_cursor(14, 32);
  colormitem(14);
  const int key = std::toupper(static_cast<unsigned char>(ccnum));
  switch (room_in[0]) {
    case 'A':  // gallery
      if (key == 'A') {
        ansidraw();
        redraw();
      }
      break;
    case 'E':
      if (key == 'B') whatnew();
      break;
    case 'F':
      if (key == 'A') showfile("LAB.TXT");
      if (key == 'B') showfile("ADVER1.TXT");
      break;
    case 'G':
      if (key == 'C') scores(1);
      break;
    case 'H':  // office
      if (key == 'A') terminate();
      if (key == 'B') rank_scores();
      if (key == 'D') {
        help();
        redraw();
      }
      break;
    case 'I':  // quarters
      if (key == 'A' && quitzap() == 1) od_exit(10, false);
      break;
    case 'J':  // romance shop
      if (key == 'B') scores(3);
      break;
    case '0':  // lobby
      if (key == 'B') showfile("BRIEF.TXT");
      break;
    default:
      break;
  }
}

void centercall(int operation, int value) {
  switch (operation) {
    case 1: centerstruct(); break;
    case 2:
      ccnum = value;
      centeraction();
      break;
    case 5: redrawcenter(); break;
    case 6: centersetup(); break;
    case 7: printcenter(); break;
    case 12: movement(value); break;
    default: break;
  }
}
