// Battles: the arena on the left of the screen where the agent's figure
// and an opponent's, 3 by 3 cells each, move and fire in turns. The
// opponent is one of Dr. Xybor's droids (module 4 on the zone map, module
// 5 at his door) or another agent's stored figure (module 10, the
// challenge, which fills the opponent through the hooks below).
//
// Every cell of a figure carries an armour level 0 (destroyed) to 8, drawn
// as its background colour; a shot lowers the cell it lands on and a cell
// shot through costs its figure one life point. The armour and the droid's
// life live only in memory and are rebuilt at every set-up; the agent's
// life, waves, money and experience are fields of the agent record.
//
// Ends of a battle (battleend): a won battle returns to the zone map with
// the earnings paid; a win at Dr. Xybor's door stores MODULE_LAIR in
// p_module and enters it with setmodule(), so the lair's row of the module
// table is where the capture takes over. A lost battle wakes the agent in
// the center; "Y" leaves for the zone map.
#pragma once

#include <cstdint>

// battlecall operations.
enum {
  BATTLE_LEAVE = 1,      // the agent leaves ("Y"): battleend(BATTLE_END_LEFT)
  BATTLE_REDRAW = 2,     // redrawbattle()
  BATTLE_SETUP = 3,      // battlesetup(): entering modules 4, 5 and 10
  BATTLE_TURN = 4,       // battlemove(value): one turn with the key value
  BATTLE_CHALLENGE = 5,  // start a challenge of the agent whose record is current
};
void battlecall(int operation, int value);

// How a battle ends (battleend's argument).
enum { BATTLE_END_WON = 1, BATTLE_END_LOST = 2, BATTLE_END_LEFT = 3 };
// battleover while the battle runs, after a defeat, after a win.
enum { BATTLE_RUNNING = 0, BATTLE_AGENT_BEATEN = 1, BATTLE_OPPONENT_BEATEN = 3 };

struct battlecell {
  char glyph[2];        // one character and the terminator
  std::int16_t colour;  // the armour colour (blevel of the cell's level)
};

// The agent's figure (glyphs from the pose of each turn) and the opponent:
// cells 0..8 the first frame of a droid's picture, 9..17 the second; the
// colours of cells 0..8 serve both frames.
extern battlecell agent[9];
extern battlecell droid[18];
// Armour colour of each level 0..8, filled by docolors().
extern int blevel[9];

// Opponent position (top-left cell) now and before the turn; the agent's
// is crow/ccol and prow/pcol of the movement code.
extern int droid_row, droid_col, pdroid_row, pdroid_col;
extern int droidlife, droidlifeprev;
// The armour level of the last droid's body (0 before the first set-up).
extern int setcolor;
// Waves per firing of the agent's zapper.
extern int shots;
// The opponent's movement: counter, steps before the next turn of
// direction, direction, frame (1 or 2), turns since its last volley.
// Kept from battle to battle within a run (droidmove excepted).
extern int battlecounter, maxmoves, battlerandom, battlecount, droidmove;
// Cells loaded and drawn, cells per frame, the arena's bottom row.
extern int b_num, b_max, maxbattle, screenlength;

// What a challenge changes in the arena and the turn: one set of hooks,
// registered once at start-up by challenge_register() (battle/challenge.h).
// A second registration is a program fault (share/fault.h). Without the
// hooks (a program with droid battles only), or for a hook left null, the
// arena does what a droid battle does.
struct challenge_hooks {
  void (*start)();        // battle operation 5: loadchallengee(), the agent's record current
  void (*load)();         // the set-up's opponent figure (start has read its record)
  void (*pose)(int direction);  // the opponent's walking pose for its direction
  void (*panel)();        // the side panel of a challenge
  void (*life)();         // chall_life(): the opponent's life lines
  void (*news)(int how);  // who_won(): 1 won, 2 lost, 3 wimped out
  int (*weapon)();        // the opponent's weapon number; null: the droid's of `difficulty`
};
void register_challenge_hooks(const challenge_hooks* hooks);
// The hooks registered; null while there are none.
const challenge_hooks* challenge();

// Runs when the first wave of a firing has been drawn along its path and
// before it is blanked again: od_kernel, so that the shot goes out on the
// line and the caller sees it travel. A benchmark counts the frame here:
// it sets its own routine, and null sets od_kernel again.
void set_shot_shown(void (*shown)());

// Set-up, screen and turn.
void battlesetup();
void battlestruct();
void redrawbattle();
void battlemenu();
void battlemove(int key);
void battleend(int how);
// The figures' drawing and the opponent's side lines.
void battleagent(int key);
void battledroidshow();
void battleclearprev();
void droidlevel();
// Blanks rows first to last inside the arena's frame (columns 2 to 53), the
// place of the messages a battle shows over its arena; the frame and the
// side panel stay.
void arena_clear_rows(int first, int last);
// Armour set-up.
void docolors();
int getdroidweapon();
void agentdefaultcolor();
// The worn pieces of the current `players` record on a figure's nine
// cells: level 1 everywhere, then each body part at the level of its piece
// when the store has it. The store must be open.
void wear_armour(battlecell* figure);
// The strength (s_deflect) of the current record's zapper; false, and
// *strength unchanged, when the slot is empty or the store lacks it. The
// store must be open.
bool zapper_strength(int* strength);
void battledroidcolor();
// The droid table.
void opendroid();
void closedroid();
// Fire and damage.
void agentshoot(int key, int wave);
void droidshoot(int wave, int weapon);
void droidshootzone();
void battledroid();
void battlecrash();
void battlezapped(int points);
void droidzapped(int points);
void droiddeactivated();
// Beginner hints and the life warning after a battle.
void agentwarn();

// The battle offer between steps on the zone map (the loop's event).
void battle_offer_step();
// Registers modules 4 and 5, the "Y" key and the battle offer.
void battle_register();
