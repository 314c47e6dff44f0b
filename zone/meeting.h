// What a meeting of two agents on the zone map asks of the areas above the
// zone: the challenge and the bioscan's views. Each is a row the area that
// runs it registers from its own folder, once at start-up (its register
// function, called by the program's entry):
//
//   void start_challenge() { battlecall(BATTLE_CHALLENGE, 0); }
//   register_meeting_call(MEETING_CHALLENGE, start_challenge);  // battle/
//
// The routine runs with the other agent's record current. One routine a
// row; a second registration, or a meeting that reaches a row no area
// registered, is a program fault (share/fault.h), and then nothing runs.
#pragma once

enum meeting_call {
  MEETING_CHALLENGE,  // the challenge of the other agent (battle operation 5)
  MEETING_EQUIPMENT,  // the other agent's equipment: its header on row 17, its slots from row 18
  MEETING_KEYS,       // the other agent's keys, on row 21
  MEETING_CALL_COUNT,
};

// The first row of the bioscan's equipment slots (MEETING_EQUIPMENT).
constexpr int MEETING_SCAN_ROW = 18;

void register_meeting_call(meeting_call call, void (*run)());
void run_meeting_call(meeting_call call);
