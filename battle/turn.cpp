// One turn of a battle: the agent moves, stands or fires, the opponent
// moves one cell and may fire a volley, and the collision is tested.
#include "battle/battle.h"
#include "battle/end.h"
#include "battle/rules.h"
#include "center/center.h"
#include "core/loop.h"
#include "core/modules.h"
#include "core/move.h"
#include "core/player.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "scores/status.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/timing.h"
#include "zone/level.h"

namespace {

// Called by travel once the path of wave 1 stands on the screen and before it is blanked. It is
// never null, as set_shot_shown puts od_kernel in place of a null, so travel calls it without a
// test.
void (*shot_shown)() = od_kernel;

bool in_challenge() { return f4int(p_module) == MODULE_CHALLENGE; }
bool at_door() { return f4int(p_module) == MODULE_DOORBATTLE; }
bool fire_key(int key) { return key == 7 || key == 9 || key == 3 || key == 1; }

// The armour is kept as the colours of the nine cells, so the damage rule needs them turned into
// levels first. A colour of no level counts as 0, destroyed, and a shot passes through such a
// cell.
battle_rules::figure levels_of(const battlecell* cells) {
  battle_rules::figure f{};
  for (int cell = 0; cell < 9; ++cell) {
    const int level = battle_rules::colour_level(cells[cell].colour);
    f.level[cell] = level < 0 ? 0 : level;
  }
  return f;
}

// Writes the levels back as colours through blevel; each level must be a valid index of that
// table, 0 to 8.
void store_levels(const battle_rules::figure& f, battlecell* cells) {
  for (int cell = 0; cell < 9; ++cell) cells[cell].colour = static_cast<std::int16_t>(blevel[f.level[cell]]);
}

// A shot landing on (row, col) of the figure whose top-left is (top, left):
// the damage rule, then the life point when the rule takes one.
int hit_figure(battlecell* cells, int top, int left, int row, int col, int key) {
  battle_rules::figure f = levels_of(cells);
  // Cells are numbered row by row from the top-left: with the figure at (10, 20), a shot at (11,
  // 22) gives 3 * 1 + 2 = 5, the right cell of the middle row.
  const int cell = 3 * (row - top) + (col - left);
  const int lost = battle_rules::hit_cell(f, cell, battle_rules::cell_step(key));
  store_levels(f, cells);
  return lost;
}

bool within(int row, int col, int top, int left) {
  return row >= top && row <= top + 2 && col >= left && col <= left + 2;
}

void print_shot(int row, int col, unsigned char glyph) {
  if (glyph == 0) return;
  od_set_cursor(row, col);
  od_putch(glyph);
}

// One wave from the figure at (top, left) in direction `key`, against the
// figure at (target_top, target_left). Wave 1 is drawn along its path and
// blanked again. Returns true when it hit the target; (*hit_row,
// *hit_col) is then the cell.
bool travel(int key, int wave, int top, int left, int target_top, int target_left, int colour,
            unsigned char glyph, int* hit_row, int* hit_col) {
  int orow = 0, ocol = 0;
  battle_rules::start_offset(key, &orow, &ocol);
  int row = top + orow, col = left + ocol;
  // A shot whose start is already on the ring ends here, with *hit_row and *hit_col left as they
  // were.
  if (battle_rules::on_ring(row, col)) return false;
  const int dr = battle_rules::row_step(key), dc = battle_rules::col_step(key);
  const int first_row = row + dr, first_col = col + dc;
  int drawn = 0;
  bool hit = false;
  colormitem(colour);
  for (;;) {
    row += dr;
    col += dc;
    // The target is tested before the ring, so a figure standing against the frame can still be
    // hit on its outermost cells. The ring is what ends the flight of a miss.
    if (within(row, col, target_top, target_left)) {
      hit = true;
      break;
    }
    if (wave == 1) {
      print_shot(row, col, glyph);
      ++drawn;
    }
    if (battle_rules::on_ring(row, col)) break;
  }
  if (wave == 1 && drawn > 0) {
    shot_shown();
    // The path is blanked where the wave was drawn; a cell of the figure
    // it hit is drawn again when the figures are.
    colorback(0);
    // The cell of the hit is not counted in `drawn`: a shot starting in column 10 and hitting in
    // column 14 draws 11, 12 and 13, and those three are blanked.
    for (int r = first_row, c = first_col, n = 0; n < drawn; ++n, r += dr, c += dc) {
      od_set_cursor(r, c);
      od_putch(' ');
    }
  }
  *hit_row = row;
  *hit_col = col;
  return hit;
}

// Blanks the edge a 3 by 3 figure has left behind: one row, one column, or both for a diagonal
// move. That suffices for a move of one cell; going from row 5 to 6 uncovers row 5 alone.
void erase_trail(int row, int col, int prev_row, int prev_col) {
  if (row > prev_row) {
    od_set_cursor(prev_row, prev_col);
    od_repeat(' ', 3);
  } else if (row < prev_row) {
    od_set_cursor(prev_row + 2, prev_col);
    od_repeat(' ', 3);
  }
  if (col != prev_col) {
    const int c = col > prev_col ? prev_col : prev_col + 2;
    for (int r = 0; r < 3; ++r) {
      od_set_cursor(prev_row + r, c);
      od_putch(' ');
    }
  }
}

}  // namespace

void set_shot_shown(void (*shown)()) { shot_shown = shown != nullptr ? shown : od_kernel; }

// The wave is taken from the stock before its flight, so a miss costs as much as a hit. Row and
// column are read only after travel has reported a hit.
void agentshoot(int key, int wave) {
  f4assign_long(p_waves, f4long(p_waves) - 1);
  int row = 0, col = 0;
  if (travel(key, wave, crow, ccol, droid_row, droid_col, 14, battle_rules::shot_glyph(shots), &row, &col) &&
      hit_figure(droid, droid_row, droid_col, row, col, key) > 0)
    droidzapped(1);
}

void droidshoot(int wave, int weapon) {
  const int key = battle_rules::droid_aim(crow, ccol, droid_row, droid_col);
  int row = 0, col = 0;
  if (travel(key, wave, droid_row, droid_col, crow, ccol, 12, battle_rules::shot_glyph(weapon), &row, &col) &&
      hit_figure(agent, crow, ccol, row, col, key) > 0)
    battlezapped(1);
}

void droidshootzone() {
  const bool challenged = in_challenge();
  const bool door = at_door();
  const int interval = battle_rules::volley_interval(difficulty, challenged, f4int(p_rank));
  randomize();
  int early = 0;
  // An early volley becomes possible from the third turn after the last one. With an interval of 5
  // and droidmove at 2, a draw of 3 matches the count raised below and fires at once; 0 matches no
  // turn.
  if (droidmove >= 2) early = door ? 1 : (interval > 1 ? randnum(interval - 1) : 0);
  droidmove += 1;
  if (droidmove != interval && droidmove != early) return;
  droidmove = 0;
  const int weapon = getdroidweapon();
  const int size = battle_rules::volley_size(door ? battle_rules::DOOR_LEVEL : difficulty, door);
  droidshoot(1, weapon);
  // The volley stops when a wave beats the agent, because battle_defeat has by then settled the
  // battle and written the record.
  for (int wave = 2; wave <= size && battleover != BATTLE_AGENT_BEATEN; ++wave) droidshoot(wave, weapon);
}

void battleclearprev() {
  // A position outside the arena falls back to the previous one. The limits are for the top-left
  // cell: column 51 puts the right edge on 53, row 18 the bottom edge on 20. This must precede the
  // erasing, which compares the two positions.
  if (ccol < 2 || ccol > 51) ccol = pcol;
  if (crow < 2 || crow > 18) crow = prow;
  colorback(0);
  erase_trail(crow, ccol, prow, pcol);
  prow = crow;
  pcol = ccol;
  erase_trail(droid_row, droid_col, pdroid_row, pdroid_col);
  pdroid_row = droid_row;
  pdroid_col = droid_col;
}

void battledroid() {
  const bool challenged = in_challenge();
  battlecounter += 1;
  // One direction is kept for maxmoves - 1 steps: with 3, the counter runs 1, 2 and then returns
  // to 1 for a new draw. The + 1 keeps maxmoves above 1, a value the counter would step past
  // without ever equalling it.
  if (battlecounter == maxmoves) {
    battlecounter = 1;
    maxmoves = randnum(6) + 1;
  }
  if (battlecounter == 1) {
    randomize();
    // A challenge draws from the four straight directions; a droid may also get the diagonals 5
    // and 6. A bounce in droid_step changes battlerandom itself, so the new direction lasts into
    // the following steps.
    battlerandom = randnum(challenged ? 4 : 6);
  }
  battle_rules::droid_step(&droid_row, &droid_col, &battlerandom);
  if (!challenged) {
    b_num = battlecount == 1 ? 0 : maxbattle;
    battlecount = battlecount == 1 ? 2 : 1;
  } else {
    b_num = 0;
    battlecount = battlecount == 1 ? 2 : 1;
    if (challenge() != nullptr && challenge()->pose != nullptr) challenge()->pose(battlerandom);
  }
  battleclearprev();
  battledroidshow();
}

void battlecrash() {
  if (battle_rules::collides(crow, ccol, droid_row, droid_col)) battlezapped(1);
}

// Beating the opponent only sets battleover here, as a volley may still be under way. The flag
// stops that volley, and battlemove then pays the earnings.
void droidzapped(int points) {
  droidlife -= points;
  if (droidlife > 0) return;
  const bool challenged = in_challenge();
  if (challenged && challenge() != nullptr && challenge()->life != nullptr)
    challenge()->life();
  else
    droidlevel();
  od_set_attrib(132);
  if (challenged) {
    talk(79, 22, 1);
    if (challenge() != nullptr && challenge()->news != nullptr) challenge()->news(1);
  } else {
    talk(80, 22, 1);
  }
  battleover = BATTLE_OPPONENT_BEATEN;
}

void battlezapped(int points) {
  // A second defeat in the same turn would halve the money again and take a further penalty.
  if (battleover == BATTLE_AGENT_BEATEN) return;  // beaten already this turn
  // With 3 life points a loss of 1 leaves 2; with 1 left the test fails and the defeat follows, so
  // life is not brought to 0 here.
  if (f4int(p_life) > points) {
    f4assign_int(p_life, f4int(p_life) - points);
    ouch();
    return;
  }
  battle_defeat();
}

void battlemove(int key) {
  battleagent(key);
  if (fire_key(key)) {
    if (f4long(p_waves) != 0 && f4int(p_zapper) != 0) {
      // Every wave needs one from the stock; a volley stops once the
      // opponent is beaten.
      const int count = battle_rules::waves_per_key(shots, f4long(p_waves));
      for (int wave = 1; wave <= count && battleover != BATTLE_OPPONENT_BEATEN; ++wave) agentshoot(key, wave);
    } else {
      if (!in_challenge()) score_waves();
      talk2(141, 19, 2);
      anykey();
      arena_clear_rows(19, 19);
      bottommenu();
    }
  }
  if (battleover == BATTLE_OPPONENT_BEATEN) {
    // The opponent's last step comes before droiddeactivated, which changes the module that
    // battledroid reads and sets battleover back to running. A beaten opponent does not fire.
    battledroid();
    droiddeactivated();
    battle_finish(BATTLE_END_WON);
  } else {
    battledroid();
    droidshootzone();
    // The collision is skipped after a fatal volley, since the end of the battle is already
    // settled.
    if (battleover != BATTLE_AGENT_BEATEN) battlecrash();
    if (battleover == BATTLE_AGENT_BEATEN) battle_finish(BATTLE_END_LOST);
  }
  // Read again because an end of the battle has changed the module; the panel figures are
  // refreshed only while a battle module is still set.
  const int module = f4int(p_module);
  if (module == MODULE_BATTLE || module == MODULE_DOORBATTLE) {
    score_life();
    score_waves();
    droidlevel();
  } else if (module == MODULE_CHALLENGE && challenge() != nullptr && challenge()->life != nullptr) {
    challenge()->life();
  }
}
