/*
 * Works out the numbers of a battle: droid life, armour and weapons, volleys, shot paths, damage,
 * movement, aim, earnings and poses. Nothing here draws or reads the agent record; callers pass in
 * levels, positions and random numbers and apply the results themselves. A droid's level leads to
 * its life, body level and weapon, and the body level then spreads over nine cells. The key of a
 * shot fixes its pose, starting cell and direction, so those tables must change together. The only
 * state changed is what a caller hands over by pointer, reference or array.
 */
#include "battle/rules.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "scores/ranks.h"

namespace battle_rules {
namespace {

// Armour colours by level: dark grey (destroyed), grey, cyan, green, brown,
// magenta, red, blue, light blue.
constexpr int kLevelColour[LEVELS] = {8, 7, 3, 2, 6, 5, 4, 1, 9};

// Droid levels 43 to 52 break the rule of five a level that holds below.
constexpr int kTopBaseLife[10] = {31, 41, 46, 51, 56, 61, 66, 66, 66, 66};
constexpr int kDoorBaseLife = 95;

int clamp_level(int difficulty) {
  if (difficulty < 1) return 1;
  if (difficulty > DOOR_LEVEL) return DOOR_LEVEL;
  return difficulty;
}

struct pose_row {
  int key;
  int frame;  // 0: either frame
  unsigned char cells[9];
};

// Cells run row by row from the top left. Keys 4, 6, 8, 2 and 5 walk or stand and have two frames;
// 7, 3, 9 and 1 fire and ignore the frame. In a firing pose the star (42) marks the cell that
// start_offset names: key 7 has it in cell 3, which is row 1, column 0.
constexpr pose_row kPoses[] = {
    {4, 1, {92, 1, 32, 47, 3, 32, 47, 179, 32}},
    {4, 2, {95, 1, 32, 47, 3, 32, 32, 179, 92}},
    {6, 1, {32, 1, 47, 32, 3, 92, 32, 179, 92}},
    {6, 2, {32, 1, 95, 32, 3, 92, 47, 179, 32}},
    {8, 1, {32, 1, 47, 47, 3, 32, 32, 179, 92}},
    {8, 2, {92, 1, 32, 32, 3, 92, 47, 179, 32}},
    {2, 1, {32, 1, 47, 47, 3, 32, 32, 179, 92}},
    {2, 2, {92, 1, 32, 32, 3, 92, 47, 179, 32}},
    {5, 1, {32, 1, 32, 60, 3, 62, 32, 186, 32}},
    {5, 2, {32, 1, 41, 40, 3, 32, 32, 186, 32}},
    {7, 0, {32, 1, 32, 42, 61, 62, 32, 186, 32}},
    {3, 0, {32, 1, 32, 60, 61, 42, 32, 186, 32}},
    {9, 0, {32, 48, 42, 200, 3, 188, 32, 186, 32}},
    {1, 0, {32, 1, 32, 201, 3, 187, 32, 186, 42}},
};

}  // namespace

int level_colour(int level) {
  if (level < 0 || level >= LEVELS) return kLevelColour[0];
  return kLevelColour[level];
}

// The inverse of level_colour. The colours in the table are all different, so the first match is
// the only one; -1 means the colour belongs to no armour level.
int colour_level(int colour) {
  for (int level = 0; level < LEVELS; ++level)
    if (kLevelColour[level] == colour) return level;
  return -1;
}

int droid_base_life(int difficulty, bool door) {
  if (door) return kDoorBaseLife;
  const int d = clamp_level(difficulty);
  // The index needs d to be at most 52, the last entry of the table; clamp_level holds it to
  // DOOR_LEVEL.
  if (d >= 43) return kTopBaseLife[d - 43];
  // Each band of seven levels starts five points above the band before it
  // and climbs five a level.
  const int band = (d - 1) / 7, step = (d - 1) % 7;
  // Level 10 is band 1, step 2: 1 + 5 + 10 = 16. Life drops where a band begins: level 7 gives 31,
  // level 8 only 6.
  return 1 + 5 * band + 5 * step;
}

int droid_body_level(int difficulty, bool door) {
  if (door) return 8;
  const int d = clamp_level(difficulty);
  if (d >= 43) return 7;
  return (d - 1) / 7 + 1;
}

// Only a draw of 1 to 4 adds life; any other value leaves the base as it is.
int droid_life(int base, int r) { return r >= 1 && r <= 4 ? base + r : base; }

void droid_cells(int body, int difficulty, int levels[9]) {
  const bool even = body <= 1 || difficulty == DOOR_LEVEL;
  for (int cell = 0; cell < 9; ++cell) levels[cell] = body;
  // Head and torso (cells 1 and 4) are one level weaker than the rest: body 3 gives 3 2 3 / 3 2 3
  // / 3 3 3. Body 1 stays even, as lowering it would start those cells destroyed.
  if (!even) levels[1] = levels[4] = body - 1;
}

int droid_weapon(int difficulty, bool door) {
  if (door) return DOOR_WEAPON;
  if (difficulty <= 49) {
    const int d = difficulty < 1 ? 1 : difficulty;
    return (d - 1) / 7 + 1;
  }
  if (difficulty == 50) return 8;
  if (difficulty == 51) return 9;
  return 10;
}

int waves_per_key(int strength, long waves) {
  if (waves <= 0) return 0;
  int most;
  // Strengths 1 to 10 and 15 count as they are, and other positive ones give 10, so 12 gives 10.
  // The waves left are the upper limit: strength 6 with 4 waves fires 4.
  if (strength <= 0) most = 1;
  else if (strength <= 10) most = strength;
  else if (strength == 15) most = 15;
  else most = 10;
  return waves < most ? static_cast<int>(waves) : most;
}

int volley_interval(int difficulty, bool challenge, int rank) {
  // Rank counts only in a challenge and difficulty only outside one.
  if (challenge) return rank <= 1 ? 4 : 1;
  if (difficulty < 8) return 4;
  if (difficulty < 15) return 3;
  if (difficulty < 22) return 2;
  return 1;
}

int volley_size(int difficulty, bool door) {
  static constexpr int kThresholds[] = {7, 14, 21, 28, 35, 42, 49, 50, 51};
  int size = 1;
  for (int t : kThresholds)
    if (difficulty > t) ++size;
  return door ? size + 1 : size;
}

unsigned char shot_glyph(int weapon) {
  static constexpr unsigned char kGlyph[11] = {'.', ':', '-', '=', 240, '+', '*', 'c', '~', 'o'};
  if (weapon >= 1 && weapon <= 10) return kGlyph[weapon - 1];
  if (weapon == DOOR_WEAPON) return 'O';
  return 0;
}

// The step is an index into the nine cells, so a move up or down is three cells. row_step and
// col_step give the same direction on the screen.
int cell_step(int key) {
  switch (key) {
    case 7: return -1;
    case 3: return 1;
    case 9: return -3;
    case 1: return 3;
    default: return 0;
  }
}

int row_step(int key) { return key == 9 ? -1 : key == 1 ? 1 : 0; }
int col_step(int key) { return key == 7 ? -1 : key == 3 ? 1 : 0; }

void start_offset(int key, int* row, int* col) {
  switch (key) {
    case 7: *row = 1; *col = 0; break;
    case 3: *row = 1; *col = 2; break;
    case 9: *row = 0; *col = 2; break;
    default: *row = 2; *col = 2; break;  // 1, south
  }
}

bool on_ring(int row, int col) { return row == 2 || row == 20 || col == 2 || col == 53; }

// Returns the life points lost: 1 only when a cell goes from level 1 to 0. Stronger cells just
// lose a level, and a destroyed cell stays at 0.
int lower_cell(figure& f, int cell) {
  if (cell < 0 || cell > 8) return 0;
  int& level = f.level[cell];
  if (level == 1) {
    level = 0;
    return 1;
  }
  if (level >= 2) --level;
  return 0;
}

int hit_cell(figure& f, int cell, int step) {
  if (cell < 0 || cell > 8) return 0;
  // An intact cell stops the shot. A destroyed one lets it through to the next two cells on its
  // path.
  if (f.level[cell] > 0) return lower_cell(f, cell);
  // A shot moving along a row stays in that row; a cell past the figure's
  // edge counts as destroyed.
  auto inside = [&](int c) {
    if (c < 0 || c > 8) return false;
    // Without the row test, a shot to the right from cell 2 would go on into cell 3, the left end
    // of the row below.
    return (step == 1 || step == -1) ? c / 3 == cell / 3 : true;
  };
  auto destroyed = [&](int c) { return !inside(c) || f.level[c] == 0; };
  const int next = cell + step, after = cell + 2 * step;
  // With nothing left on the path the shot passes through and costs a life point. With levels 0,
  // 0, 3 in the top row, a shot entering cell 0 to the right lowers cell 2 to level 2 and returns
  // 0.
  if (destroyed(next) && destroyed(after)) return 1;
  if (destroyed(next)) return lower_cell(f, after);
  return lower_cell(f, next);
}

bool collides(int row1, int col1, int row2, int col2) {
  // Figures are three cells wide, so a distance of 4 still leaves one free column or row between
  // them and already counts as a collision.
  return std::abs(row1 - row2) <= 4 && std::abs(col1 - col2) <= 4;
}

void droid_step(int* row, int* col, int* direction) {
  switch (*direction) {
    case 1: *row += 1; break;
    case 2: *col += 1; break;
    case 3: *row -= 1; break;
    case 4: *col -= 1; break;
    case 5: *row += 1; *col += 1; break;
    case 6: *row -= 1; *col -= 1; break;
    default: break;
  }
  // Crossing an edge puts the figure back inside and turns it away from that edge. The row test
  // comes second, so in a corner its direction wins: a diagonal step to row 19, column 52 ends at
  // 17, 50 moving up.
  if (*col < 2) {
    *col = 3;
    *direction = 2;
  } else if (*col + 2 > 53) {
    *col = 50;
    *direction = 4;
  }
  if (*row < 2) {
    *row = 3;
    *direction = 1;
  } else if (*row + 3 > 21) {
    *row = 17;
    *direction = 3;
  }
}

int droid_aim(int agent_row, int agent_col, int droid_row, int droid_col) {
  // Sideways aim is tried first, and vertical aim only when the columns are at most two apart. If
  // the rows are that close too, the shot goes right.
  if (agent_col - 2 > droid_col) return 3;
  if (agent_col + 2 < droid_col) return 7;
  if (agent_row + 2 < droid_row) return 9;
  if (droid_row + 2 < agent_row) return 1;
  return 3;
}

int earnings_tier(int d) {
  if (d <= 7) return 5;
  if (d <= 14) return 7;
  if (d <= 21) return 10;
  if (d <= 28) return 14;
  if (d <= 35) return 19;
  if (d <= 42) return 25;
  if (d <= 49) return 30;
  if (d == 50) return 33;
  if (d == 51) return 35;
  return 37;
}

int earned_gleckles(int d, int body_level, int r) {
  // Body level 1 earns no armour bonus; each level above it adds 100. Level 10 with body 2 and r =
  // 5 gives 5 + 100 + 300 + 150 = 555 before calcamt is added.
  const long armour = body_level > 1 ? 100L * (body_level - 1) : 0;
  const long g = r + armour + 30L * d + 150 + calcamt(75, 25, d);
  return static_cast<std::int16_t>(g);
}

int earned_experience(int d, int body_level, int r, bool challenge) {
  const long armour = body_level > 1 ? 50L * (body_level - 1) : 0;
  long x = r + 5L * earnings_tier(d) + armour + 60L * d + 92 + calcamt(70, 25, d);
  if (challenge) x += 50;
  return static_cast<std::int16_t>(x);
}

long defeat_gleckles(long gleckles) { return gleckles / 2; }

bool pose(int key, int frame, unsigned char cells[9]) {
  for (const pose_row& p : kPoses) {
    // The first matching row is copied. With no match, cells is left untouched and false tells the
    // caller to keep its glyphs.
    if (p.key != key || (p.frame != 0 && p.frame != frame)) continue;
    std::memcpy(cells, p.cells, 9);
    return true;
  }
  return false;
}

}  // namespace battle_rules
