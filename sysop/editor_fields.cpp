// Command E: the values of the current agent, each one checked against its
// range before anything is written. A refused value changes nothing.
#include <cctype>
#include <cstring>

#include "center/goods.h"
#include "core/player.h"
#include "core/talk.h"
#include "mission/rules.h"
#include "platform/door/od.h"
#include "share/allowances.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/typed.h"
#include "sysop/editor.h"
#include "sysop/editor_play.h"
#include "sysop/editor_rules.h"

namespace {

// The most experience, gleckles or savings typed in: room is left below the
// 32-bit limit for what the game adds to them.
constexpr long kMaxAmount = 2000000000;
// Each rank raises the maximum life by 4 while it is 997 or less.
constexpr long kMaxLife = 1001;
constexpr long kMaxGadget = 999;

struct edit_field {
  char key;
  const char* label;  // as the screen and the refusals name it
  FIELD4** handle;    // nullptr: the alias
  bound_kind bound;
  long low, high;
};

// The daily allowances' upper bounds are the long game's (core/daily.cpp).
const edit_field fields[] = {
    {'A', "Alias", nullptr, BOUND_FIXED, 2, 12},
    {'B', "Rank", &p_rank, BOUND_FIXED, 1, 999},
    {'C', "Experience", &p_exper, BOUND_FIXED, 0, kMaxAmount},
    {'D', "Gleckles", &p_gleckles, BOUND_FIXED, 0, kMaxAmount},
    {'E', "Bank account", &p_shares, BOUND_FIXED, 0, kMaxAmount},
    {'F', "Life", &p_life, BOUND_UP_TO_MAXLIFE, 1, kMaxLife},
    {'G', "Maximum life", &p_maxlife, BOUND_FROM_LIFE, 1, kMaxLife},
    {'H', "Life capsules", &p_lifecaps, BOUND_FIXED, 0, goods::kMaxLifecaps},
    {'I', "Zapper waves", &p_waves, BOUND_FIXED, 0, goods::kMaxWaves},
    {'J', "Romance points", &p_romance, BOUND_FIXED, 0, 32767},
    {'K', "Battles left", &p_battle, BOUND_FIXED, 0, LONG_GAME_ALLOWANCE.battles},
    {'L', "Challenges left", &p_challs, BOUND_FIXED, 0, LONG_GAME_ALLOWANCE.challenges},
    {'M', "Trap games left", &p_traplim, BOUND_FIXED, 0, LONG_GAME_ALLOWANCE.trap_games},
    {'N', "Missions done", &p_mission, BOUND_FIXED, 0, 32767},
    {'O', "Next mission", &p_currmiss, BOUND_FIXED, 1, kMaxMission},
    {'P', "Sex (1 M, 2 F)", &p_sex, BOUND_FIXED, 1, 2},
    {'Q', "Map views", &p_map, BOUND_FIXED, 0, kMaxGadget},
    {'R', "Teleports", &p_tele, BOUND_FIXED, 0, kMaxGadget},
    {'S', "Scanner charges", &p_scan, BOUND_FIXED, 0, kMaxGadget},
    {'T', "Radar uses", &p_radar, BOUND_FIXED, 0, kMaxGadget},
    {'U', "Invisibility", &p_invis, BOUND_FIXED, 0, kMaxGadget},
    {'V', "Transmitter", &p_transmit, BOUND_FIXED, 0, kMaxGadget},
};
constexpr int kFields = sizeof fields / sizeof fields[0];
constexpr int kFirstRow = 4;
constexpr int kRows = (kFields + 1) / 2;

value_range range_now(const edit_field& f) {
  return range_of(f.bound, f.low, f.high, f4long(p_life), f4long(p_maxlife));
}

void show_field(const edit_field& f, int row, int col) {
  od_set_cursor(row, col);
  od_printf("`b y`%c `b g`%-16s`b w`", f.key, f.label);
  if (f.handle == nullptr) {
    char alias[13], shown[13];
    field_text(p_alias, alias, sizeof alias);
    typed_copy(shown, alias, 12);
    show_typed(shown);
  } else {
    od_printf("%ld", f4long(*f.handle));
  }
}

void show_fields() {
  // What the agent holds now, also what its node wrote since the last look.
  d4refresh(players);
  clearscreen(1);
  colorback(0);
  talk(523, 1, 1);
  for (int i = 0; i < kFields; ++i) show_field(fields[i], kFirstRow + i % kRows, i < kRows ? 1 : 41);
}

// The refusal at row 22: the value, its range, nothing written.
void refuse(const char* format, const char* label, long low, long high) {
  clearset(22, 1);
  od_printf(format, label, low, high);
  anykey();
  clearset(22, 1);
}

// Stores the alias typed for the current agent, when it is well formed and
// no other agent's alias begins with it (the rule of a new agent's alias).
void edit_alias(const edit_field& f) {
  clearset(21, 1);
  od_printf("`b g`New alias (%ld to %ld characters): `b w`", f.low, f.high);
  char alias[13] = "";
  od_input_str_except(alias, ALIAS_MAX, ALIAS_LOWEST, ALIAS_HIGHEST, ALIAS_REFUSED);
  for (size_t n = std::strlen(alias); n > 0 && alias[n - 1] == ' '; --n) alias[n - 1] = '\0';
  clearset(21, 1);
  if (alias[0] == '\0') return;
  if (!alias_well_formed(alias)) {
    refuse("`b r`%s: %ld to %ld characters from blank to z, no backquote or at sign. Nothing was written.",
           f.label, f.low, f.high);
    return;
  }
  const long own = d4recno(players);
  const size_t typed = std::strlen(alias);
  bool taken = false;
  d4tag_select(players, p_aliastag);
  d4top(players);
  if (d4seek(players, alias) == r4found) {
    // Every alias that begins with the typed one lies from here on.
    for (; !d4eof(players) && !taken; d4skip(players, 1)) {
      if (std::strncmp(f4str(p_alias), alias, typed) != 0) break;
      taken = d4recno(players) != own && !d4deleted(players);
    }
  }
  d4tag_select(players, p_nametag);
  d4go(players, own);
  if (taken) {
    talk(6, 22, 1);
    anykey();
    clearset(22, 1);
    return;
  }
  if (!agent_changeable()) return;
  f4assign(p_alias, alias);
  flushplayer();
}

void edit_number(const edit_field& f) {
  value_range r = range_now(f);
  clearset(21, 1);
  od_printf("`b g`New %s (%ld to %ld): `b w`", f.label, r.low, r.high);
  char typed[12] = "";
  od_input_str(typed, 11, ' ', 'z');
  clearset(21, 1);
  if (typed[0] == '\0') return;
  long value = 0;
  if (!parse_whole(typed, &value) || value < r.low || value > r.high) {
    refuse("`b r`%s is a whole number from %ld to %ld. Nothing was written.", f.label, r.low, r.high);
    return;
  }
  if (!agent_changeable()) return;
  // The record read afresh may hold another life or maximum: the range is
  // checked again against what is written.
  r = range_now(f);
  if (value < r.low || value > r.high) {
    refuse("`b r`%s is a whole number from %ld to %ld. Nothing was written.", f.label, r.low, r.high);
    return;
  }
  f4assign_long(*f.handle, value);
  flushplayer();
}

}  // namespace

void editplayer() {
  if (!agent_changeable()) return;
  for (;;) {
    show_fields();
    talk(524, 19, 1);
    od_set_cursor(20, 1);
    int key = od_get_key(true);
    if (key == '\r' || key == 27) break;
    if (key <= 0 || key > 255) continue;
    key = std::toupper(key);
    const edit_field* chosen = nullptr;
    for (const edit_field& f : fields)
      if (f.key == key) chosen = &f;
    if (chosen == nullptr) continue;
    if (chosen->handle == nullptr)
      edit_alias(*chosen);
    else
      edit_number(*chosen);
  }
  editmenu();
}
