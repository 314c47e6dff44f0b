// The rules of a battle as plain functions of their inputs: what the droid
// level gives a droid, how many waves a key fires, the damage rule cell by
// cell, the collision, the opponent's steps and the earnings. The arena and
// the turn (battle.h) apply them to the figures on the screen; a test calls
// them directly.
#pragma once

namespace battle_rules {

// The droid level of Dr. Xybor's door is 52 and its droid is stronger
// still than any of that level: life base 95, armour level 8, weapon 15.
enum { DOOR_LEVEL = 52, DOOR_WEAPON = 15 };

// Armour levels 0 (destroyed) to 8 and their colours (blevel).
enum { LEVELS = 9 };
int level_colour(int level);
// The level of a colour, or -1 for a colour of no level.
int colour_level(int colour);

// Life before the dice and the armour level of a droid's body.
int droid_base_life(int difficulty, bool door);
int droid_body_level(int difficulty, bool door);
// The droid's life from its base and randnum(5): base + r for r 1..4,
// base for 5.
int droid_life(int base, int r);
// Levels of the nine cells: the body at `body`, head (1) and core (4) one
// lower, except at body level 1 or droid level 52, where they match it.
void droid_cells(int body, int difficulty, int levels[9]);
// The weapon number of the droid's shots.
int droid_weapon(int difficulty, bool door);

// Waves one firing key sends, with a zapper of this strength and this many
// waves in stock (each wave needs one; waves 2 on also need the strength).
// An opponent beaten on the way stops the volley, which this does not see.
int waves_per_key(int strength, long waves);

// The opponent's volley: turns between volleys and waves in one.
int volley_interval(int difficulty, bool challenge, int rank);
int volley_size(int difficulty, bool door);

// The glyph of a shot of weapon w (code page 437), 0 for none.
unsigned char shot_glyph(int weapon);

// Keypad direction of a shot (7 west, 3 east, 9 north, 1 south): its step
// within a figure's cells and on the screen. Other keys give 0.
int cell_step(int key);
int row_step(int key);
int col_step(int key);

// The cell a shot starts from on its figure (row and column offsets from
// the figure's top-left), by the shot's direction.
void start_offset(int key, int* row, int* col);

// The inner ring of the arena that stops every shot: row 2 or 20, column
// 2 or 53.
bool on_ring(int row, int col);

// A figure's nine armour levels and what one hit does to them.
struct figure {
  int level[9];
};
// Lowers cell `cell`: 1 becomes 0 and costs a life point, 2..8 drop by
// one, 0 stays. Returns the life points lost (0 or 1).
int lower_cell(figure& f, int cell);
// A hit on cell `cell` by a shot moving `step` (-1, +1, -3, +3) through
// the figure: an intact cell is lowered; through a destroyed one the shot
// passes on along its row or column (cells outside the figure count as
// destroyed). Returns the life points lost (0 or 1).
int hit_cell(figure& f, int cell, int step);

// The figures touch, overlap or stand one cell apart: their top-left cells
// are at most 4 rows and at most 4 columns apart.
bool collides(int row1, int col1, int row2, int col2);

// The opponent's direction (1 down, 2 right, 3 up, 4 left, 5 down-right,
// 6 up-left) applied to its top-left cell, with the bounce off the frame
// that may turn the direction.
void droid_step(int* row, int* col, int* direction);

// The direction (7, 3, 9, 1) the droid fires toward the agent.
int droid_aim(int agent_row, int agent_col, int droid_row, int droid_col);

// The earnings of a won battle at droid level d, with the droid's body
// level and randnum(15) as r; 16-bit as the agent record stores them.
int earnings_tier(int difficulty);
int earned_gleckles(int difficulty, int body_level, int r);
int earned_experience(int difficulty, int body_level, int r, bool challenge);

// Half the money, rounded toward zero: what a defeat leaves.
long defeat_gleckles(long gleckles);

// The agent's glyphs for the key of the turn and the frame (1 or 2);
// false for a key that keeps the previous pose.
bool pose(int key, int frame, unsigned char cells[9]);

}  // namespace battle_rules
