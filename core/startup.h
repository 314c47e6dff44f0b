// Start-up, the opening screen and the exit hook.
#pragma once

// The whole program: reads the command line, fills the kit's control block,
// opens the tables and enters the command loop. Returns 0 after the
// maintenance run; every other mode ends in the kit's exit (errorlevel 10).
int xybor_main(int argc, char** argv);
// The opening screen, the game mode and the login of the caller's agent.
void startup_screen(int node);
// The kit's before_exit hook: save_player(), then close every table.
void save_file();
// The kit's chat_hook and the loop's key C: split-screen chat, then redraw.
void sysopchat();
