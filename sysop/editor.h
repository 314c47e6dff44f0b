// The sysop's agent editor (`xybor sysop`, on the local console): pick an
// agent by alias or record number, list the agents, edit the agent's values, move it back to
// the center, delete it, reset the game, swap the game mode and look at the
// rankings. It works on the current record of `players`, which the sysop
// chooses; every change is written at once.
//
// An agent in play belongs to its node: the node writes its whole record
// back at its next flush, so a change made meanwhile would be lost or would
// bring a deleted agent back. The editor therefore reads the record afresh
// before each change and refuses to change an agent that is in play
// (editor_play.h). The reset needs every shared table for itself and does
// nothing while any node or sysop's tool has one open.
#pragma once

// The game number the editor runs for; 1 in this program (it enables the
// radar list key "{").
extern int whichgame;

// type 1 runs the editor (DoUserEditor), type 2 redraws its screen.
void sysmodecall(int type, int game);
// The key loop; ends the program with Q (od_exit).
[[noreturn]] void DoUserEditor();
// The editor's screen: the menu and the current agent.
void editmenu();

// Operations of gameswitch (also used by an agent's own termination).
enum {
  GAME_RADAR = 1,       // the radar list, scanner(argument)
  GAME_DELETE = 2,      // delete the current agent
  GAME_MOVE = 3,        // moveplayer()
  GAME_MESSAGES = 5,    // empty the message table
  GAME_MODE = 6,        // swap the short and the long game
};
void gameswitch(int operation, int argument);

void selectplayer();
// N: the agent of a record number (the list shows them), for an agent whose
// alias cannot be typed.
void pickrecord();
void deleteplayer();
void moveplayer();
void resetgame();
// E: the values of the current agent, each range-checked before it is written.
void editplayer();
// L: every agent in name order, a page at a time.
void listplayers();

// Registers the editor as the sysop step of start-up.
void editor_register();
