// The events between steps (gameloop, run before every step of the command
// loop), in this order:
//   1. the module's own tick (module_row::tick; the mission clock), or on the
//      zone map while battles are left: movecounter + 1 and, when it reaches
//      dobattle, EVENT_BATTLE_OFFER;
//   2. while the agent is (still) on the zone map: EVENT_ROAMING, then
//      EVENT_TRAP; when that did not fire, EVENT_VENUS; when that did not
//      fire, EVENT_MISSION_OFFER;
//   3. always: EVENT_PHONE.
// An area registers the routine of its event from its own folder, once at
// start-up (its register function, called by the program's entry):
//
//   bool trap_event() { if (...conditions...) { hit_trap(); return true; } return false; }
//   register_event(EVENT_TRAP, trap_event);
//
// The routine tests its own conditions (the battle offer's is tested by the
// loop) and answers true when the event took place. An event no area
// registers does not happen. One routine an event; a second registration is
// a program fault (share/fault.h).
#pragma once

enum loop_event {
  EVENT_BATTLE_OFFER,
  EVENT_ROAMING,
  EVENT_TRAP,
  EVENT_VENUS,
  EVENT_MISSION_OFFER,
  EVENT_PHONE,
  EVENT_COUNT,
};
using event_action = bool (*)();

void register_event(loop_event event, event_action action);
// Runs the event's routine; false when it has none or it did not fire.
bool run_event(loop_event event);

// Steps of the login that belong to an area (the store's refund of a shield
// and its renumbering of the stock): run in the order registered, after the
// daily refresh and before the sex question, with the caller's record
// current. An area registers its step once at start-up.
void register_login_step(void (*step)());
void run_login_steps();
