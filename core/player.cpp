/*
 * Ties the global field handles to the `players` table and finds, changes and deletes agent
 * records through them. The handles follow the table's current record, so moving the table changes
 * what each of them reads and writes. openplayer() has to run before the handles are used, and
 * seekplayer() brings the table back to the caller's record. Assignments change the current record
 * in memory, and flushplayer() writes it out.
 */
#include "core/player.h"

#include <cstring>

#include "core/code.h"
#include "core/loop.h"
#include "core/move.h"
#include "core/tables.h"
#include "platform/door/od.h"
#include "share/cells.h"

DATA4* players = nullptr;
TAG4* p_nametag = nullptr;
TAG4* p_aliastag = nullptr;
TAG4* p_expertag = nullptr;
TAG4* p_zonetag = nullptr;

FIELD4 *p_name, *p_alias, *p_rank, *p_exper, *p_zone, *p_position, *p_gleckles,
    *p_shares, *p_module, *p_challs, *p_roamer, *p_msgnum, *p_tries, *p_mission,
    *p_missflag, *p_currmiss, *p_sex, *p_year, *p_day, *p_month, *p_quota,
    *p_life, *p_maxlife, *p_lifecaps, *p_waves, *p_temp, *p_head, *p_arms,
    *p_legs, *p_torso, *p_shield, *p_zapper, *p_node, *p_battle, *p_phonenum,
    *p_trapsc, *p_traplim, *p_drhead, *p_romance, *p_venus, *p_fixstore, *p_map,
    *p_tele, *p_scan, *p_radar, *p_invis, *p_invis2, *p_transmit, *p_keyquest;

char playeralias[13] = "";
char playername[37] = "";

namespace {

// Holds the address of the handle, not its value, because the handles are still null when the
// table is built; openplayer() fills them through it.
struct binding {
  FIELD4** handle;
  const char* stored;
};

// Several handles carry another name than the stored field; this table is
// the one place that knows the stored names.
const binding bindings[] = {
    {&p_name, "p_name"},         {&p_alias, "p_alias"},       {&p_rank, "p_rank"},
    {&p_exper, "p_exper"},       {&p_zone, "p_zone"},         {&p_position, "p_position"},
    {&p_gleckles, "p_gleckles"}, {&p_shares, "p_shares"},     {&p_module, "p_flag1a"},
    {&p_challs, "p_flag3a"},     {&p_roamer, "p_flag2a"},     {&p_msgnum, "p_msgnum"},
    {&p_tries, "p_tries"},       {&p_mission, "p_mission"},   {&p_missflag, "p_missflag"},
    {&p_currmiss, "p_currmiss"}, {&p_sex, "p_flag3"},         {&p_year, "p_year"},
    {&p_day, "p_day"},           {&p_month, "p_month"},       {&p_quota, "p_quota"},
    {&p_life, "p_life"},         {&p_maxlife, "p_maxlife"},   {&p_lifecaps, "p_lifecaps"},
    {&p_waves, "p_flag2c"},      {&p_temp, "p_waves"},        {&p_head, "p_head"},
    {&p_arms, "p_arms"},         {&p_legs, "p_legs"},         {&p_torso, "p_torso"},
    {&p_shield, "p_shield"},     {&p_zapper, "p_zapper"},     {&p_node, "p_node"},
    {&p_battle, "p_battle"},     {&p_phonenum, "p_phonenum"}, {&p_trapsc, "p_trapsc"},
    {&p_traplim, "p_traplim"},   {&p_drhead, "p_flag2"},      {&p_romance, "p_invent2"},
    {&p_venus, "p_flag4"},       {&p_fixstore, "p_flag1"},    {&p_map, "p_invent3"},
    {&p_tele, "p_invent4"},      {&p_scan, "p_invent5"},      {&p_radar, "p_invent6"},
    {&p_invis, "p_invent7"},     {&p_invis2, "p_flag5"},      {&p_transmit, "p_invent8"},
    {&p_keyquest, "p_invent1"},
};


}  // namespace

// Character fields are stored padded with blanks. Trimming runs from the end and stops at the
// first other character, so "Ann Lee   " becomes "Ann Lee" and an all-blank field becomes "".
void field_text(FIELD4* field, char* out, unsigned size) {
  f4ncpy(field, out, size);
  for (size_t n = std::strlen(out); n > 0 && out[n - 1] == ' '; --n) out[n - 1] = '\0';
}

void openplayer() {
  players = open_table("players", TABLE_SHARED);
  for (const binding& b : bindings) *b.handle = bind_field(players, b.stored);
  p_nametag = d4tag(players, "p_name");
  p_aliastag = d4tag(players, "p_alias");
  p_expertag = d4tag(players, "p_exper");
  // Ends the program if the opening, a binding or one of the three tags above failed. It stands
  // before the zone tag, whose absence is allowed.
  e4exit_test(&code);
  // An index made before the zone tag: the zone map walks every record.
  p_zonetag = d4tag(players, "p_zone");
  // The failed lookup leaves an error code set, and later table calls would refuse to work until
  // it is cleared.
  if (p_zonetag == nullptr) e4set(&code, 0);
  d4tag_select(players, p_nametag);
  d4top(players);
}

void flushplayer() {
  if (players != nullptr) d4flush(players);
}

bool current_is_caller() {
  char stored[37];
  field_text(p_name, stored, sizeof stored);
  return std::strcmp(stored, od_control.user_name) == 0;
}

// With caller "Ann" and only "Anna" stored, the seek reports r4found, the exact comparison fails
// and the result is r4after, so the caller counts as not found.
int seekplayer() {
  d4tag_select(players, p_nametag);
  d4top(players);
  int result = d4seek(players, od_control.user_name);
  // The store's character seek accepts a longer name that begins with the
  // caller's; that record is another caller's agent.
  if (result == r4found && !current_is_caller()) return r4after;
  return result;
}

// Uses the map parameters in force now, so it must run before another map's set-up replaces them.
void assign_position() {
  f4assign_int(p_position, gorec(crow, ccol, startrow, length, startcol));
}

// Deleting only marks the record, which stays in the table until a pack. The fields are therefore
// overwritten first, so the leftover record no longer carries the agent's name, node or zone.
void delete_agent() {
  // Character 1, the map's person glyph: no seek by name or alias finds it.
  f4assign(p_name, "\x01");
  f4assign(p_alias, "\x01");
  f4assign_int(p_node, 0);
  f4assign_int(p_zone, 0);
  f4assign_int(p_position, 0);
  d4delete(players);
  d4flush(players);
  d4top(players);
}

void resetplayer() {
  // With no tag selected the walk goes in record order and does not depend on what the index
  // holds.
  d4tag_select(players, nullptr);
  for (d4top(players); !d4eof(players); d4skip(players, 1)) d4delete(players);
  d4pack(players);
  d4tag_select(players, p_nametag);
  d4top(players);
}

// The copies stay the caller's when the table later moves to another agent's record.
void copy_login_names() {
  field_text(p_alias, playeralias, sizeof playeralias);
  field_text(p_name, playername, sizeof playername);
}
