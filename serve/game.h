// A call's game: the node's drop directory SERVE/NODEn in the game
// directory with the DOOR32.SYS (comm type 2, the socket handle the game
// gets) and the node's configuration (the game directory's XYBOR.CFG
// without the server's own keywords, with the call's character set), and
// the `xybor` process started there on one end of a socket pair. The
// server keeps the other end: it carries the caller's keys to the game and
// the game's screen back, in the telnet framing the game expects of a
// DOOR32 socket.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace serve {

inline constexpr int kGameSocketFd = 3;  // the handle DOOR32.SYS names

struct GameCall {
  int node = 0;
  std::string name;        // the account: the caller's name and alias
  int account_number = 0;
  bool utf8 = false;
  int minutes = 60;
};

struct GameProcess {
  pid_t pid = -1;
  int fd = -1;  // the server's end of the socket pair
  // The master side of the pseudo-terminal the game takes as its sysop's
  // console (SysopConsole): the server reads it always and hands it to
  // `xybor chat` while the sysop watches. -1 when none could be made.
  int console_fd = -1;
};

// The drop file's text.
std::string door32_text(const GameCall& call);
// The node's configuration: the lines of the game's config with the
// server's keywords commented out, then the call's character set and, when
// console is not empty, that device as the sysop's console.
std::string node_config_text(const std::string& game_config, bool utf8, const std::string& console = "");

// Writes the node's files and starts program (this very `xybor`) as
// `xybor SERVE/NODEn n SERVE/NODEn/XYBOR.CFG` in its own session, without a
// terminal, its standard I/O on /dev/null. False with error set when a file
// cannot be written or the process cannot be made.
bool start_game(const std::string& program, const GameCall& call, GameProcess& game, std::string& error);

}  // namespace serve
