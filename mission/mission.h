// The `mission` table: the mission maps, the key quest, the lair and the
// center's layout 0, one record per map cell, three character fields per
// layout N: mitemN (glyph), mroom_idN (room), mitem_idN (item id). The table
// is opened read-only for a load and closed again at once.
#pragma once

#include "platform/table/d4.h"

extern DATA4* missiontable;
// The fields of the layout being loaded.
extern FIELD4 *d_mitem, *d_mroom_id, *d_mitem_id;

// Opens `mission` read-only at the top (record order, no tag); a table
// that cannot be opened ends the program through the table store's exit.
void openmission();
void closemission();
// The field prefix + layout ("mitem0", "mroom_id75", ...) of the open table;
// a missing field ends the program through the table store's exit.
FIELD4* missionfield(const char* prefix, int layout);
// Binds d_mitem, d_mroom_id, d_mitem_id to the fields of layout `layout`.
void assignlayout(int layout);

// The operations of missioncall. A number it does not know is a program
// fault (share/fault.h).
enum mission_operation {
  MISSION_OPEN = 5,   // openmission
  MISSION_CLOSE = 6,  // closemission
};
void missioncall(int type);
