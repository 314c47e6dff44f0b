// The tables of the command loop: the module table's rows as the areas
// register them, a row replacing one, the faults of a wrong registration, and the line
// an unknown operation number leaves in the door log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "center/rooms.h"
#include "core/commands.h"
#include "core/events.h"
#include "core/modules.h"
#include "share/fault.h"
#include "tests/core/area_rows.h"
#include "tests/fixture/temp_dir.h"

namespace {

struct row_case {
  int module;
  bool life, inventory, phone, quit, rooms, leave, zonepack;
  bool battle, mission;
  // What login, the save, the hints, the loop's events and a battle reset
  // make of the module.
  module_resume resume;
  module_hints hints;
  bool battle_steps, zone_events, quit_costs;
  module_spends spends;
};

constexpr module_resume Z = RESUME_ZONE;
constexpr module_spends B = SPENDS_BATTLE;

// What the loop's key table allows in each module, and the rest of its row.
const row_case rows[] = {
    {MODULE_TRAP, true, true, true, true, false, false, false, false, false, Z, HINTS_NONE, false, false, false, B},
    {MODULE_CENTER, true, true, true, true, true, false, false, false, false, RESUME_CELL, HINTS_CENTER, false,
     false, true, B},
    {MODULE_ZONE, true, true, true, true, false, false, true, false, false, RESUME_ZONE_CELL, HINTS_ZONE, true, true,
     false, B},
    {MODULE_MISSION, false, true, true, true, false, false, false, false, true, Z, HINTS_NONE, false, false, false, B},
    {MODULE_BATTLE, false, false, false, false, false, true, false, true, false, Z, HINTS_NONE, false, false, false,
     B},
    {MODULE_DOORBATTLE, false, false, false, false, false, true, false, true, false, Z, HINTS_NONE, false, false,
     false, SPENDS_NOTHING},
    {MODULE_LAIR, false, true, true, true, false, false, false, false, true, Z, HINTS_NONE, false, false, false, B},
    {MODULE_UNASSIGNED, false, false, false, true, false, false, false, false, false, Z, HINTS_NONE, false, false,
     false, B},
    {8, true, true, true, true, false, false, false, false, false, Z, HINTS_NONE, false, false, false, B},
    {MODULE_KEYQUEST, false, true, true, true, false, false, false, false, true, Z, HINTS_NONE, false, false, false,
     B},
    {MODULE_CHALLENGE, false, false, false, false, false, true, false, true, false, Z, HINTS_NONE, false, false,
     false, SPENDS_CHALLENGE},
};

TEST(ModuleTable, AreasRowsAllowTheKeysOfTheirModules) {
  register_area_rows();
  for (const row_case& c : rows) {
    SCOPED_TRACE("module " + std::to_string(c.module));
    const module_row& row = module_at(c.module);
    EXPECT_EQ(row.number, c.module);
    EXPECT_EQ(row.resume, c.resume);
    EXPECT_EQ(row.hints, c.hints);
    EXPECT_EQ(row.battle_steps, c.battle_steps);
    EXPECT_EQ(row.zone_events, c.zone_events);
    EXPECT_EQ(row.quit_costs, c.quit_costs);
    EXPECT_EQ(row.spends, c.spends);
    const unsigned keys = module_row_for(c.module).keys;
    EXPECT_EQ((keys & ALLOW_LIFE) != 0, c.life);
    EXPECT_EQ((keys & ALLOW_INVENTORY) != 0, c.inventory);
    EXPECT_EQ((keys & ALLOW_PHONE) != 0, c.phone);
    EXPECT_EQ((keys & ALLOW_QUIT) != 0, c.quit);
    EXPECT_EQ((keys & ALLOW_ROOMS) != 0, c.rooms);
    EXPECT_EQ((keys & ALLOW_LEAVE) != 0, c.leave);
    EXPECT_EQ((keys & ALLOW_ZONEPACK) != 0, c.zonepack);
    EXPECT_EQ(battle_module(c.module), c.battle);
    EXPECT_EQ(mission_module(c.module), c.mission);
  }
  // Entrance square, the step that ends on entering, the agent drawn, the
  // column of the hit message and the bottom menu.
  EXPECT_TRUE(module_row_for(MODULE_MISSION).entrance);
  EXPECT_TRUE(module_row_for(MODULE_KEYQUEST).entrance);
  EXPECT_FALSE(module_row_for(MODULE_LAIR).entrance);
  EXPECT_FALSE(module_row_for(MODULE_BATTLE).step_enters);
  EXPECT_TRUE(module_row_for(MODULE_DOORBATTLE).step_enters);
  EXPECT_TRUE(module_row_for(MODULE_CHALLENGE).step_enters);
  EXPECT_FALSE(module_row_for(MODULE_CHALLENGE).draws_agent);
  EXPECT_EQ(module_row_for(MODULE_BATTLE).message_col, 56);
  EXPECT_EQ(module_row_for(MODULE_ZONE).message_col, 1);
  EXPECT_EQ(module_row_for(MODULE_ZONE).menu_text, 195);
  EXPECT_EQ(module_row_for(MODULE_BATTLE).menu_text, 93);
  EXPECT_EQ(module_row_for(MODULE_CENTER).menu_text, 194);
  // The stored maps' rows: the zone map 54 cells wide, the center 30.
  EXPECT_EQ(module_row_for(MODULE_ZONE).map_length, 54);
  EXPECT_EQ(module_row_for(MODULE_CENTER).map_length, 30);
}

// Tries a number below the table, MODULE_NUMBERS itself and a far larger one. The blank row is
// known by its number -1, and both predicates answer false for it.
TEST(ModuleTable, NumbersOutsideTheTableReadAsABlankRow) {
  for (int number : {-1, static_cast<int>(MODULE_NUMBERS), 32767}) {
    EXPECT_EQ(module_row_for(number).number, -1) << number;
    EXPECT_FALSE(battle_module(number)) << number;
    EXPECT_FALSE(mission_module(number)) << number;
  }
}

// The row holds a plain function pointer, so the handler reports its call through this counter.
int entered = 0;
void enter_test_module() { ++entered; }

TEST(ModuleTable, AnAreasRowReplacesTheTablesOwnRow) {
  module_row row = module_row_for(12);
  EXPECT_EQ(row.number, 12);
  EXPECT_EQ(row.enter, nullptr);
  row.enter = enter_test_module;
  row.radar = "Test";
  register_module(row);
  EXPECT_EQ(module_at(12).enter, enter_test_module);
  EXPECT_STREQ(module_at(12).radar, "Test");
  module_at(12).enter();
  EXPECT_EQ(entered, 1);
}

// These two stubs only fit the handler types; the tests register them and never look at their
// results.
key_answer test_key(int) { return KEY_DONE; }
bool test_event() { return true; }

// Room C, which no area has: a key claimed twice in its row, and the room
// in two rows.
int first_claim = 0, second_claim = 0;
void first_act() { ++first_claim; }
void second_act() { ++second_claim; }
constexpr center_room kKeyTwice[] = {
    {.code = 'C', .actions = {{'A', first_act}, {'B', second_act}, {'A', second_act}}},
};
constexpr center_room kRoomTwice[] = {
    {.code = 'C', .actions = {{'A', first_act}}},
    {.code = 'C', .actions = {{'B', second_act}}},
};

TEST(TableFaults, AbortTheTestBuild) {
  // Each fault is written to the door log before the abort: in a folder of
  // the test's own, not wherever the suite runs.
  fixture::TempDir dir("fault");
  fixture::WorkIn in(dir.path());
  set_faults_abort(true);
  EXPECT_DEATH(register_module(module_row{}), "module table: no row -1");
  EXPECT_DEATH(register_key('X', test_key), "key table: key 88 unknown");
  EXPECT_DEATH(
      {
        register_key('S', test_key);
        register_key('S', test_key);
      },
      "registered twice");
  EXPECT_DEATH(
      {
        register_event(EVENT_PHONE, test_event);
        register_event(EVENT_PHONE, test_event);
      },
      "registered twice");
  EXPECT_DEATH(unknown_operation("zonecall", 9), "zonecall: unknown operation 9");
  EXPECT_DEATH(register_rooms(kKeyTwice), "room table: key A of room C claimed twice");
  EXPECT_DEATH(register_rooms(kRoomTwice), "room table: room C registered twice");
  set_faults_abort(false);
}

// Each runs in a child of its own (the room table keeps what it was given)
// and answers 0 when the first claim stood.
int key_claimed_twice() {
  register_rooms(kKeyTwice);
  const bool a = run_room_action('C', 'A');
  const bool b = run_room_action('C', 'B');
  return a && b && first_claim == 1 && second_claim == 1 ? 0 : 1;
}
int room_claimed_twice() {
  register_rooms(kRoomTwice);
  const bool a = run_room_action('C', 'A');
  const bool b = run_room_action('C', 'B');
  return a && !b && first_claim == 1 && second_claim == 0 ? 0 : 1;
}

// In the program a sysop runs the fault is logged and the first claim
// stands: the key keeps its first action, the room its first row.
TEST(TableFaults, TheFirstClaimOfARoomOrKeyStands) {
  fixture::TempDir dir("fault");
  fixture::WorkIn in(dir.path());
  set_faults_abort(false);
  EXPECT_EXIT(std::exit(key_claimed_twice()), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(std::exit(room_claimed_twice()), ::testing::ExitedWithCode(0), "");
  EXPECT_NE(dir.read("DOOR.LOG").find("room table: room C registered twice"), std::string::npos);
}

TEST(TableFaults, AnUnknownOperationWritesTheDoorLog) {
  fixture::TempDir dir("fault");
  std::string log;
  {
    fixture::WorkIn in(dir.path());
    set_faults_abort(false);
    unknown_operation("centercall", 99);
    log = dir.read("DOOR.LOG");
  }
  EXPECT_NE(log.find("centercall: unknown operation 99"), std::string::npos) << log;
}

}  // namespace
