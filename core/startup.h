// Start-up, the opening screen and the exit hook.
#pragma once

// The steps of start-up that belong to the areas. register_areas() (the
// program's entry) registers each once; start-up runs them at their place:
//   START_MAINTENANCE  `xybor maint`: the whole run (the sysop area)
//   START_GAME_MODE    at the opening screen: this run's game mode (sysop)
//   START_OPEN_TABLES  after the texts, before the agents: the tables an
//                      area keeps open for the run
//   START_NEWS         right after login: the news of the day (comm)
//   START_MESSAGES     after login, before the zone and the center: the
//                      message check (comm)
//   START_ZONE         after login: the droid level of the agent's zone
//   START_CENTER       after login: the center's layout
//   START_EDITOR       `xybor sysop`: the agent editor (sysop); it never
//                      returns, it ends in the kit's exit
// A step no area registers is skipped; a second registration is a program
// fault (share/fault.h).
enum start_step {
  START_MAINTENANCE,
  START_GAME_MODE,
  START_OPEN_TABLES,
  START_NEWS,
  START_MESSAGES,
  START_ZONE,
  START_CENTER,
  START_EDITOR,
  START_COUNT,
};
void register_start_step(start_step step, void (*run)());

// The whole program: reads the command line, fills the kit's control block,
// opens the tables and enters the command loop. Returns 0 after the
// maintenance run; every other mode ends in the kit's exit (errorlevel 10).
int xybor_main(int argc, char** argv);
// The opening screen, the game mode and the login of the caller's agent.
void startup_screen(int node);
// The kit's before_exit hook: save_player(), then close every table.
void save_file();
// The kit's chat_hook and the loop's key C: clears the screen, runs the
// chat, then redraws. The chat is the one an area registers (comm's split
// screen); without one, the kit's line chat.
void sysopchat();
void register_chat(void (*chat)());
