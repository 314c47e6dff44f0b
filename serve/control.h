// The sysop's control of a running `xybor serve`: a Unix socket in the game
// directory, SERVE.HOST.CTL (HOST this machine's name, for servers of one
// game directory on several hosts), mode 0600, that only the server's own
// user (or root) may use. The server holds a lock on SERVE.HOST.CTL.LCK
// while it owns the socket; a second server of the same host runs without
// one. A request is one line; the answer is "OK" or "ERROR" and
// the words for the sysop, then the connection closes, but for chat, where
// the connection then carries the sysop's console of that node both ways.
//
//   who              the calls: node, account, agent, address, terminal, since, idle
//   kick N           ends the call on node N through the game's hang-up path
//   say TEXT         a line from the sysop on every caller's screen
//   chat N COLS ROWS the split-screen chat with the caller on node N
#pragma once

#include <string>

namespace serve {

// The socket's file name on this host.
std::string control_socket_name();
inline constexpr size_t kSayMax = 70;  // characters of a sysop's line

// The sysop's line as callers see it: printable ASCII, at most kSayMax.
std::string say_text(const std::string& text);

// Whether argv[1] is one of the sysop's commands (who, kick, say, chat).
bool is_control_command(const char* word);
// `xybor who|kick N|say TEXT|chat N [GAMEDIR]` ... run in the game
// directory (or the one named by XYBOR_DIR); returns the exit code.
int control_main(int argc, char** argv);

}  // namespace serve
