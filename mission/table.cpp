/*
 * Opens the mission table read-only, binds one layout's three fields to shared pointers and routes
 * numbered operations to the mission code. The table must be open before assignlayout runs,
 * because the fields are looked up in it. Closing clears the table and field pointers together, so
 * no field pointer outlives its table.
 */
#include <cstdio>

#include "core/tables.h"
#include "share/fault.h"
#include "mission/mission.h"

DATA4* missiontable = nullptr;
FIELD4* d_mitem = nullptr;
FIELD4* d_mroom_id = nullptr;
FIELD4* d_mitem_id = nullptr;

void openmission() {
  missiontable = open_table("mission", TABLE_READ_ONLY);
  d4tag_select(missiontable, nullptr);
  d4top(missiontable);
}

void closemission() {
  if (missiontable) d4close(missiontable);
  missiontable = nullptr;
  d_mitem = d_mroom_id = d_mitem_id = nullptr;
}

FIELD4* missionfield(const char* prefix, int layout) {
  char name[16];
  // The column name is prefix plus layout: "mitem" and 75 give "mitem75".
  std::snprintf(name, sizeof name, "%s%d", prefix, layout);
  // Every layout the game uses must have its three fields.
  return bind_field(missiontable, name);
}

void assignlayout(int layout) {
  d_mitem = missionfield("mitem", layout);
  d_mroom_id = missionfield("mroom_id", layout);
  d_mitem_id = missionfield("mitem_id", layout);
}

void missioncall(int type) {
  switch (type) {
    case MISSION_REDRAW: redrawmiss(); break;
    case MISSION_LOAD: missionstruct(); break;
    case MISSION_CELL: printmission(); break;
    case MISSION_TICK: zapcounter(); break;
    case MISSION_OPEN: openmission(); break;
    case MISSION_CLOSE: closemission(); break;
    default: unknown_operation("missioncall", type); break;
  }
}
