// The agent record: the `players` table, shared by all nodes. The current
// record is this node's agent; every area reads and changes it only through
// the field handles below. An area that moves the table to another record
// seeks the caller's own record again with seekplayer() before it touches a
// field. Defined in player.cpp (handles, open, flush), login.cpp, daily.cpp,
// lifecycle.cpp.
#pragma once

#include "platform/table/d4.h"

extern DATA4* players;
extern TAG4* p_nametag;   // tag p_name: the caller's own record
extern TAG4* p_aliastag;  // tag p_alias: alias lookups
extern TAG4* p_expertag;  // tag p_exper: rankings
extern TAG4* p_zonetag;   // tag p_zone: the agents of one zone; nullptr in an older index

// Field handles; the handle name differs from the stored field for some
// (p_module is "p_flag1a", p_waves is "p_flag2c", p_temp is "p_waves", ...).
extern FIELD4 *p_name, *p_alias, *p_rank, *p_exper, *p_zone, *p_position,
    *p_gleckles, *p_shares, *p_module, *p_challs, *p_roamer, *p_msgnum,
    *p_tries, *p_mission, *p_missflag, *p_currmiss, *p_sex, *p_year, *p_day,
    *p_month, *p_quota, *p_life, *p_maxlife, *p_lifecaps, *p_waves, *p_temp,
    *p_head, *p_arms, *p_legs, *p_torso, *p_shield, *p_zapper, *p_node,
    *p_battle, *p_phonenum, *p_trapsc, *p_traplim, *p_drhead, *p_romance,
    *p_venus, *p_fixstore, *p_map, *p_tele, *p_scan, *p_radar, *p_invis,
    *p_invis2, *p_transmit, *p_keyquest;

// The caller's alias and name, trailing blanks removed; set at the end of login.
extern char playeralias[13];
extern char playername[37];

// Opens `players` (read-only opening off), binds the handles, selects p_name, top.
void openplayer();
// Login: finds or creates the caller's agent.
void lookupplayer(int node);
// Asks a new caller for an alias and starts the new record: true with the
// append pending under the table's append lock (the caller appends, then
// d4unlock); false when the caller's own agent appeared meanwhile, made by
// a first call on another node, and is now current.
bool newplayer();
// The once-a-day refresh of the allowances, with the bank interest.
void dailyupdate();
// The interest paid on a balance: 0.15 as a double, in extended precision, cut.
long bank_interest(long shares);
// Writes the current record and its index keys.
void flushplayer();
// Selects p_name, top, seeks the kit's user_name. 0 when the caller's own
// record (exactly that name) is now current.
int seekplayer();
// Asks for an alias and makes that agent current: 0 found, 1 not (then the
// caller's own record is current again).
int lookagent();
// Deletes every agent and packs the table.
void resetplayer();
// Deletes the current agent: name and alias become character 1, node, zone
// and position 0, record marked deleted, flush, top.
void delete_agent();
// At exit (through save_file only): stores the agent back for its next call.
void save_player();
// p_position = the cell of (crow, ccol) on the current map.
void assign_position();
// Command L: refills life from the capsules.
void lifeload();
// Restarts the battle counter and uses up the battle (or challenge).
void resetbattle();
// Beginner hints before each command while the rank is 5 or less.
void NewAgent();
// The hint NewAgent shows for a module, step count, battles left and game
// mode; 0 for none.
int hint_text(int module, int life, int moves, int battles, int game_mode);

// The stored text of a character field of the current record: at most
// size - 1 characters, trailing blanks removed.
void field_text(FIELD4* field, char* out, unsigned size);
// The current record holds exactly the kit's user_name (trailing blanks aside).
bool current_is_caller();
// Fills playeralias and playername from the current record.
void copy_login_names();
