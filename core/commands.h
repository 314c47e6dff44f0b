// The key table of the command loop. Every key the loop knows has one row in
// commands.cpp: the modules it is allowed in (a module_row::keys bit, or any
// module), whether only the chief tester may use it, and the loop's own
// action. A key not in the table takes the default action: gameloop(), then
// move(5).
//
// An area adds what a key does from its own folder, once at start-up (its
// register function, called by the program's entry):
//
//   key_answer center_letter(int key) { ...; return KEY_DONE; }
//   register_key('A', center_letter);
//
// The loop calls the area's action only in the modules the row allows (a key
// refused there does nothing) and only for the chief tester where the row
// says so. The action gets the key in upper case and answers:
//   KEY_DONE     the key is handled;
//   KEY_DEFAULT  the default action follows (as Q does when the agent stays);
//   KEY_PASS     not the area's case: the loop's own action runs (C outside
//                a room of the center is the sysop chat).
// One area action a key; a second registration of the same key, or of a key
// the table does not know, is a program fault (share/fault.h).
//
// A key whose row has no own action does nothing until an area registers
// one.
#pragma once

enum key_answer { KEY_DONE, KEY_DEFAULT, KEY_PASS };
using key_action = key_answer (*)(int key);

void register_key(int key, key_action action);
// Acts on one key as the table says.
void command_key(int key);
// The default action of a key: gameloop(), then move(5).
void default_action();
