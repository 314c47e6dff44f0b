// The arena: the battle state, the set-up of both figures from the droid
// level and the agent's equipment, the droid table and the battle screen.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "battle/battle.h"
#include "battle/rules.h"
#include "center/center.h"
#include "center/store.h"
#include "core/tables.h"
#include "core/loop.h"
#include "core/modules.h"
#include "core/move.h"
#include "core/player.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "scores/status.h"
#include "share/cells.h"
#include "share/fault.h"
#include "share/screen.h"
#include "share/timing.h"
#include "zone/level.h"

battlecell agent[9];
battlecell droid[18];
int blevel[9];

int droid_row = 0, droid_col = 0, pdroid_row = 0, pdroid_col = 0;
int droidlife = 0, droidlifeprev = 0;
int setcolor = 0;
int shots = 0;
int battlecounter = 0, maxmoves = 3, battlerandom = 1, battlecount = 1, droidmove = 0;
int b_num = 0, b_max = 18, maxbattle = 9, screenlength = 21;

namespace {

const challenge_hooks* challenge_set = nullptr;

DATA4* dbf_droid = nullptr;
FIELD4* b_droid = nullptr;

// Start positions: the droid in the top-left, the agent to the right.
constexpr int kDroidStartRow = 2, kDroidStartCol = 3;
constexpr int kAgentStartRow = 10, kAgentStartCol = 45;

bool in_challenge() { return f4int(p_module) == MODULE_CHALLENGE; }
bool at_door() { return f4int(p_module) == MODULE_DOORBATTLE; }

void set_glyph(battlecell& cell, unsigned char glyph) {
  cell.glyph[0] = static_cast<char>(glyph);
  cell.glyph[1] = '\0';
}

// A byte a terminal acts on instead of showing it cannot be a droid's
// glyph (xybor-data refuses one); a sysop's tool may still write one.
bool shows_as_glyph(unsigned char c) {
  switch (c) {
    case 0: case 5: case 7: case 8: case 9: case 10: case 12: case 13:
    case 14: case 15: case 27: case 127:
    case '%': case '`': case '@':
      return false;
    default:
      return true;
  }
}

// Reports each design and cell once per run, so a damaged table does not fill the log at every
// battle. The indexes are not checked: design must be at most 6 and cell at most 17. Cells count
// from 0 and records from 1, hence cell + 1.
void log_droid_cell(int design, int cell, const char* what) {
  static bool logged[7][18];
  if (logged[design][cell]) return;
  logged[design][cell] = true;
  char line[120];
  std::snprintf(line, sizeof line, "droid record %d, field droid%d: %s; drawn blank", cell + 1, design, what);
  od_log_write(line);
}

// Reads one record per cell, so the table must stand at its top with b_droid bound to the design's
// field. A short table does not stop the loop: the remaining cells become blanks, and no glyph of
// an earlier droid stays behind.
void load_design(int design) {
  for (int cell = 0; cell < b_max; ++cell) {
    unsigned char glyph = ' ';
    if (d4eof(dbf_droid)) {
      log_droid_cell(design, cell, "missing (the table has fewer than 18 records)");
    } else {
      glyph = static_cast<unsigned char>(f4str(b_droid)[0]);
      if (!shows_as_glyph(glyph)) {
        log_droid_cell(design, cell, "a byte a terminal does not show as a glyph");
        glyph = ' ';
      }
    }
    set_glyph(droid[cell], glyph);
    d4skip(dbf_droid, 1);
  }
}

// The colour of armour level `level` of the current table.
std::int16_t armour(int level) { return static_cast<std::int16_t>(blevel[level]); }

// The cells of one body part get the level of the piece in its slot, when
// the store has that piece and its level is one of the table's.
void wear(battlecell* figure, FIELD4* slot, std::initializer_list<int> cells) {
  // store_item must come before s_deflect is read, because it makes the piece's store record
  // current. An empty slot, an unknown piece or a level outside 1..8 leaves the cells as they
  // were, which after wear_armour's first loop means level 1.
  const long number = f4int(slot);
  if (number <= 0 || store_item(number) != 1) return;
  const int level = f4int(s_deflect);
  if (level < 1 || level > 8) return;
  for (int cell : cells) figure[cell].colour = armour(level);
}

}  // namespace

// Only the pointer is kept, so the hooks must outlive every battle. A refused call leaves the
// earlier registration in place.
void register_challenge_hooks(const challenge_hooks* hooks) {
  if (challenge_set != nullptr || hooks == nullptr) {
    program_fault("arena: the challenge hooks registered twice or empty");
    return;
  }
  challenge_set = hooks;
}

const challenge_hooks* challenge() { return challenge_set; }

void docolors() {
  for (int level = 0; level < battle_rules::LEVELS; ++level) blevel[level] = battle_rules::level_colour(level);
}

void opendroid() {
  dbf_droid = open_table("droid", TABLE_READ_ONLY);
  d4top(dbf_droid);
}

// Can be called with no table open. The field pointer is cleared as well, since it belongs to the
// table just closed.
void closedroid() {
  if (dbf_droid != nullptr) d4close(dbf_droid);
  dbf_droid = nullptr;
  b_droid = nullptr;
}

// The registered challenge leaves its weapon hook null, so its opponent also gets a droid weapon,
// worked out from difficulty. loadchallengee sets that to 7 times the zapper's strength: strength
// 3 fights as level 21.
int getdroidweapon() {
  if (in_challenge() && challenge() != nullptr && challenge()->weapon != nullptr) return challenge()->weapon();
  return battle_rules::droid_weapon(difficulty, at_door());
}

// At the door a fixed level replaces difficulty. The body level has to be known before droid_cells
// spreads it over the nine cells, and blevel must already be filled, because cells store colours
// and not levels.
void battledroidcolor() {
  randomize();
  const bool door = at_door();
  const int level = door ? battle_rules::DOOR_LEVEL : difficulty;
  const int base = battle_rules::droid_base_life(level, door);
  setcolor = battle_rules::droid_body_level(level, door);
  droidlife = battle_rules::droid_life(base, randnum(5));
  int levels[9];
  battle_rules::droid_cells(setcolor, level, levels);
  for (int cell = 0; cell < 9; ++cell) droid[cell].colour = armour(levels[cell]);
}

// The figure is read row by row: the head is the middle of the top row, the arms are the cells at
// the sides of the upper two rows, the torso is the centre and the legs are the bottom row. A
// torso piece of level 6 changes cell 4 alone to blevel[6].
void wear_armour(battlecell* figure) {
  for (int cell = 0; cell < 9; ++cell) figure[cell].colour = armour(1);
  wear(figure, p_head, {1});
  wear(figure, p_arms, {0, 2, 3, 5});
  wear(figure, p_torso, {4});
  wear(figure, p_legs, {6, 7, 8});
}

bool zapper_strength(int* strength) {
  const long zapper = f4int(p_zapper);
  if (zapper <= 0 || store_item(zapper) != 1) return false;
  *strength = f4int(s_deflect);
  return true;
}

void agentdefaultcolor() {
  openstore();
  wear_armour(agent);
  zapper_strength(&shots);
  closestore();
}

// Rebuilds the battle state without drawing. The steps depend on each other: colours before any
// armour, the droid's glyphs while its table is open, and the agent's own equipment last.
void battlestruct() {
  const bool droid_battle = !in_challenge();
  // The armour colours are the same in a challenge; the table is filled
  // before any set-up reads it.
  docolors();
  randomize();
  const int design = randnum(6);
  opendroid();
  char name[16];
  std::snprintf(name, sizeof name, "droid%d", design);
  b_droid = bind_field(dbf_droid, name);
  length = 3;
  b_max = 18;
  maxbattle = 9;
  startrow = 1;
  startcol = 0;
  // In a challenge the opponent's life was already loaded from its record by the start hook, and
  // clearing it here would lose it.
  if (droid_battle) droidlife = droidlifeprev = 0;
  droidmove = 0;
  battleover = BATTLE_RUNNING;
  if (droid_battle) {
    d4top(dbf_droid);
    load_design(design);
  }
  closedroid();
  if (droid_battle)
    battledroidcolor();
  else if (challenge() != nullptr && challenge()->load != nullptr)
    challenge()->load();
  agentdefaultcolor();
  b_num = 0;
}

// The previous positions are set equal to the current ones, so neither figure counts as having
// moved. All of this must precede redrawbattle, which draws from these values.
void battlesetup() {
  battlestruct();
  if (!in_challenge()) {
    droid_row = pdroid_row = kDroidStartRow;
    droid_col = pdroid_col = kDroidStartCol;
    crow = prow = kAgentStartRow;
    ccol = pcol = kAgentStartCol;
  } else {
    // The places are swapped in a challenge: the caller's agent starts at the top left and the
    // opponent at row 10, column 45.
    droid_row = pdroid_row = kAgentStartRow;
    droid_col = pdroid_col = kAgentStartCol;
    crow = prow = kDroidStartRow;
    ccol = pcol = kDroidStartCol;
  }
  b_num = 0;
  redrawbattle();
}

void droidlevel() {
  talk(142, 18, 56);
  clearset(18, 69);
  od_printf("`b r`%d", droidlife);
  clearset(19, 70);
  od_printf("`b r`%2d", getdroidweapon());
}

void arena_clear_rows(int first, int last) {
  colorback(0);
  for (int row = first; row <= last; ++row) {
    od_set_cursor(row, 2);
    // Starting at column 2, 52 blanks end at column 53, just short of the frame's right edge at
    // 54.
    od_repeat(' ', 52);
  }
}

void battlemenu() {
  od_draw_box(1, 1, 54, screenlength);
  stat_box();
  talk3(140, 22, 1);
  score_battles();
  score_challs();
  score_quota(1);
  score_zones();
  droidlevel();
}

// Clearing wipes the figures too, so after the side panel a turn with key 5 is run through
// battlemove to bring them back.
void redrawbattle() {
  colormitem(15);
  clearscreen(1);
  if (in_challenge() && challenge() != nullptr && challenge()->panel != nullptr)
    challenge()->panel();
  else
    battlemenu();
  battlemove(5);
}

void battleagent(int key) {
  unsigned char glyphs[9];
  // A key without a pose leaves the glyphs of the last one, and the figure is still drawn, at its
  // current position.
  if (battle_rules::pose(key, battlecount, glyphs))
    for (int cell = 0; cell < 9; ++cell) set_glyph(agent[cell], glyphs[cell]);
  for (int row = 0; row < 3; ++row) {
    od_set_cursor(crow + row, ccol);
    for (int col = 0; col < 3; ++col) {
      const battlecell& cell = agent[3 * row + col];
      // The armour colour goes into the background half of the attribute, with bright white in
      // front: colour 4 gives 4 * 16 + 15 = 79.
      od_set_attrib(cell.colour * 16 + 15);
      od_putch(static_cast<unsigned char>(cell.glyph[0]));
    }
  }
  colorback(0);
}

void battledroidshow() {
  for (int row = 0; row < 3; ++row) {
    od_set_cursor(droid_row + row, droid_col);
    for (int col = 0; col < 3; ++col) {
      // b_num is the first cell of the frame shown, 0 or 9. Colours exist for one frame only, so
      // the index wraps: with b_num 9, row 1, column 2 takes its glyph from cell 14 and its colour
      // from cell 5.
      const int cell = b_num + 3 * row + col;
      od_set_attrib(droid[cell % 9].colour * 16 + 15);
      od_putch(static_cast<unsigned char>(droid[cell].glyph[0]));
    }
  }
  // Resets the background, so that text written next does not appear on the last cell's armour
  // colour.
  colorback(0);
}
