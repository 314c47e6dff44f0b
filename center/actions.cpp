// The center's entry point and the actions of its own rooms.
#include <cctype>

#include "center/center.h"
#include "center/store.h"
#include "center/rooms.h"
#include "core/loop.h"
#include "core/move.h"
#include "core/player.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "share/fault.h"
#include "share/prompt.h"
#include "share/screen.h"

// Carries out the center's numbered operations and some of its rooms' actions. A key arrives
// through centercall, which puts it in ccnum because centeraction takes no argument; centeraction
// then looks it up for the room in room_in. That lookup can lead back here, to the text files, the
// pictures or the deletion of the agent.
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
    // Keeps od_send_file from stopping for a page prompt in the middle of a picture.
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
    // Reached even when seekplayer finds no record: only the deletion is skipped.
    od_exit(10, false);
  }
  clearset(19, 1);
  bottommenu();  // the question stood on the menu's row
}

void centeraction() {
  od_set_cursor(14, 32);
  colormitem(14);
  // Room keys are registered as capitals, so 'a' (97) is looked up as 'A' (65). The false returned
  // for a key without an action is ignored.
  run_room_action(room_in[0], std::toupper(static_cast<unsigned char>(ccnum)));
}

void centercall(int operation, int value) {
  switch (operation) {
    case CENTER_LOAD: centerstruct(); break;
    case CENTER_ACTION:
      ccnum = value;
      centeraction();
      break;
    case CENTER_REDRAW: redrawcenter(); break;
    case CENTER_SETUP: centersetup(); break;
    case CENTER_DRAW_CELL: printcenter(); break;
    case CENTER_MOVEMENT: movement(value); break;
    case CENTER_OPEN_STORE: openstore(); break;
    case CENTER_INVENTORY:
      openstore();
      inventory(value);
      closestore();
      break;
    case CENTER_MONEY_LINE: inventoryheader(value); break;
    case CENTER_KEYS: keyinvent1(); break;
    case CENTER_SHIELD_REFUND: shield_refund(); break;
    case CENTER_LAB: laboffer(); break;
    case CENTER_FIX_STORE: fixthestore(); break;
    default: unknown_operation("centercall", operation); break;
  }
}
