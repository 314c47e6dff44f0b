// The store: the goods of the `store` table (read-only, opened for each
// screen or lookup and closed afterwards), the department screen with its
// buying and selling, the equipment view, the money line, the key list,
// and the two conversions run at login (the refund of shields and the
// renumbering of equipment after the store's numbering changed).
//
// An agent owns at most one piece per slot (p_zapper, p_head, p_arms,
// p_legs, p_torso, p_shield: 0 empty, else the piece's s_num). A purchase
// or sale changes the money and the goods of the current agent record in
// one step, before anything is shown, so a hang-up saves both or neither.
// A record that breaks the goods' rules (center/goods.h), as a sysop's
// xBase tool may write one, is never sold, listed or worn: it is skipped
// and named once in DOOR.LOG.
#pragma once

#include "platform/table/d4.h"

extern DATA4* dbf_store;
extern FIELD4 *s_num, *s_type, *s_item, *s_cost, *s_deflect, *s_uses, *s_old;
extern TAG4 *tag_s_type, *tag_s_num, *tag_s_old;
// 1 when the last purchase was a romance gift (the romance shop charges and
// delivers it); purchases made and allowed during one lab visit.
extern int boughtromance, boughtlab, labmax;

// Opens the table read-only, binds the fields, finds the tags, top, tag s_num.
void openstore();
void closestore();
// Seeks item `number` in tag s_num: 1 when the store has exactly that item
// and its record is sound (then it is the current record), else 0.
int store_item(long number);
// 1 when the current record is sound; an unsound one is logged once a run.
int store_sound();

// The lab screen's zone pack display (zonepak(2)), a row the zone pack
// registers from its own folder, once at start-up: its floor is above the
// center's. A second registration, or a lab screen with none registered, is
// a program fault (share/fault.h), and then the lab shows no counts.
void register_lab_display(void (*display)());
void lab_display();

// The department screen of department d (goods.h); the store must be open.
void supplies(int d);
// One purchase or sale from the department screen.
void buy(int d);
void sell();
void buylife();
void buywaves();
void inventoryfill();
void zonepakfill();

// The equipment view of the current `players` record: its money line at
// row - 1, the slots from row. The store must be open.
void inventory(int row);
// The money and stock line at `row`.
void inventoryheader(int row);
// The current item's name, right-aligned in 20 columns, shown as data.
void show_item_name();
// The keys owned, at row 21.
void keyinvent1();

// Login: a shield of the previous numbering is refunded into the account;
// every agent's slots are renumbered once into the current numbering.
void shield_refund();
void fixthestore();
void fix2();
