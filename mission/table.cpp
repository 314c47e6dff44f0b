#include <cstdio>

#include "core/code.h"
#include "mission/mission.h"

DATA4* missiontable = nullptr;
FIELD4* d_mitem = nullptr;
FIELD4* d_mroom_id = nullptr;
FIELD4* d_mitem_id = nullptr;

void openmission() {
  code.read_only = 1;
  missiontable = d4open(&code, "mission");
  e4exit_test(&code);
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
  std::snprintf(name, sizeof name, "%s%d", prefix, layout);
  FIELD4* field = d4field(missiontable, name);
  if (!field) {
    // Every layout the game uses must have its three fields.
    if (code.error_code >= 0) e4set(&code, e4field);
    e4exit_test(&code);
  }
  return field;
}

void assignlayout(int layout) {
  d_mitem = missionfield("mitem", layout);
  d_mroom_id = missionfield("mroom_id", layout);
  d_mitem_id = missionfield("mitem_id", layout);
}

void missioncall(int type) {
  switch (type) {
    case 5: openmission(); break;
    case 6: closemission(); break;
    default: break;
  }
}
