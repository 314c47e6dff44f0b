// The center: the agent's walled base of rooms between trips onto the zone
// map. Its layout is layout 0 of the `mission` table, loaded once at
// start-up and never changed; a letter key acts in the room the agent last
// stepped into.
#pragma once

#include <cstdint>

struct centercell {
  char glyph[2];            // the character drawn
  char room[2];             // room code: "0" lobby, blank corridor, "A".."J" rooms
  std::int16_t foreground;  // colour of the glyph
  std::int16_t background;  // always 0
};

enum { CENTER_CELLS = 480, CENTER_LENGTH = 30, CENTER_EXIT_COLUMN = 13 };
extern centercell center[CENTER_CELLS];
extern int centermax;
// The column of the exit in the bottom wall of the map being walked (the
// center's 13; the mission maps set their own). The movement code leaves
// the center through it.
extern int mcol;

// The room code of the floor or door cell the agent last stepped on ("0" at
// program start) and of the step before (blank at start; "?" after a door).
extern char room_in[2];
extern char prev_room_in[2];
// The key handed to the action routine.
extern int ccnum;
// 1 after the agent lost a battle and was sent here; the set-up clears it.
extern int battleover;

// The operations of centercall. A number it does not know is a program
// fault (share/fault.h).
enum center_operation {
  CENTER_LOAD = 1,       // the layout from the `mission` table
  CENTER_ACTION = 2,     // the room's action for the key `value`
  CENTER_REDRAW = 5,
  CENTER_SETUP = 6,      // place the agent and draw the center
  CENTER_OPEN_STORE = 3,  // open the store table and leave it open (the battles close it)
  CENTER_INVENTORY = 4,  // the equipment view whose slots start at row `value`
  CENTER_DRAW_CELL = 7,  // cell m_num
  CENTER_MONEY_LINE = 8,  // the store's money and stock line at row `value`
  CENTER_KEYS = 9,       // the keys owned, at row 21
  CENTER_SHIELD_REFUND = 10,  // login: a shield of the previous numbering refunded
  CENTER_MOVEMENT = 12,  // the movement instructions at column `value`
  CENTER_LAB = 13,       // the roaming lab's offer (the stranger on the zone map)
  CENTER_FIX_STORE = 14,  // login: every agent's equipment renumbered
};
void centercall(int operation, int value);
// Registers the center: its module row, its keys, its rooms and its step
// of start-up (the layout).
void center_register();
// Registers the center's own rooms (center/rooms.cpp), the store's among them.
void center_rooms_register();
// Registers the store: the "N" key, the login conversions, the bioscan's
// views of a meeting (zone/meeting.h) and the roaming stranger's lab offer
// (zone/stranger.h).
void store_register();

// The step check of module 1 (m_num is the target cell): 1 the agent may
// stand there, 0 not.
int do_center();
// The roaming lab's offer (operation 13): the lab's goods, then text 146 and
// the redraw of the current module.
void laboffer();
// 23 blanks at the cursor.
void clearline();
// The bank's "try again" notice: text 164 in the place of the bank's
// prompt, a key, then the prompt's rows cleared. bank_notice shows another
// text the same way.
void tryagain();
void bank_notice(int number);

// The pieces behind the operations.
void assigncenter();   // length 30, startrow 1, startcol 0, centermax 480, mcol 13
void centerstruct();   // operation 1
void centersetup();    // operation 6
void redrawcenter();   // operation 5
void printcenter();    // operation 7
void centeraction();   // operation 2, with ccnum set
void clearcenter();    // blanks the menu area (rows 1..16 from column 31)
void centermenu();     // the menu of the room at (crow, ccol)
void commandmenu();    // the lobby's command menu
// Clears the screen, shows a file of the game directory, waits, redraws.
void showfile(const char* name);
void whatnew();
// The gallery: four pictures, one key each.
void ansidraw();
// Asks, then deletes the caller's agent and ends the door.
void terminate();
