// One caller's connection, from the first byte to the goodbye: its
// transport's framing, the login, and while it plays the game process and
// the bytes on their way each direction.
#pragma once

#include <sys/types.h>

#include <ctime>

#include <memory>
#include <string>
#include <vector>

#include "platform/door/telnet_codec.h"
#include "serve/charset.h"
#include "serve/key_menu.h"
#include "serve/lines.h"
#include "serve/login.h"
#include "serve/rlogin.h"
#include "serve/telnet.h"
#include "serve/websocket.h"

namespace serve {

enum class Transport { telnet, web, ssh, rlogin };

// The transport as the log and the sysop's list of calls name it.
inline const char* transport_name(Transport t) {
  return t == Transport::telnet ? "telnet" : t == Transport::web ? "web" : t == Transport::rlogin ? "RLogin" : "SSH";
}

enum class Phase {
  http,     // web: reading the request
  rlogin,   // RLogin: reading the start-up
  detect,   // telnet: waiting for the cursor report that tells UTF-8
  login,
  waiting,  // logged in; the account's other call is being ended first
  play,
  ending,   // the game is asked to end (caller gone or server stopping)
  closing,  // the last words go out, then the line closes
};

struct Call {
  int id = 0;
  Transport transport = Transport::telnet;
  int fd = -1;               // the caller's connection (SSH: the bridge's socket)
  std::string address;       // the peer's IP address
  std::string what;          // "telnet from 1.2.3.4:5678", for the log
  Phase phase = Phase::login;
  LineLimit::Slot slot;      // the line (an SSH call's is held by its session)
  long started_ms = 0;
  bool utf8 = false;
  bool caller_gone = false;

  std::string in;            // web: the request head so far; telnet detect: the reply so far
  std::string out;           // to the caller, framed for its transport
  TelnetCodec telnet;
  WebSocketDecoder websocket;
  std::unique_ptr<RLoginStartupReader> rlogin_startup;  // RLogin: until the start-up is read
  RLoginStream rlogin;
  std::string board;         // RLogin: the board's tag
  Utf8Keys utf8_keys;
  std::unique_ptr<Login> login;
  std::string account;       // set once logged in
  bool apply_only = false;   // SSH user NEW
  int waiting_for = 0;       // Phase::waiting: the id of the account's other call

  // The game.
  int node = 0;
  pid_t pid = -1;
  int game_fd = -1;
  std::string to_game;       // telnet-framed keys for the game
  od::TelnetFilter from_game;  // the game's framing off again (web, SSH)
  bool game_spoke = false;   // the game sent something: it started
  bool bind_pending = false; // the account's agent is not yet recorded
  long bind_check_ms = 0;    // when to look for it next
  int tries = 0;             // node hand-outs this call needed
  long deadline_ms = 0;      // detect, ending or closing ends by then
  std::string end_words;     // what the caller is told when the game ends

  // The caller's terminal: its type (telnet TTYPE, the SSH pty's TERM) and
  // window (telnet NAWS, the SSH pty's size and its changes; 0 until told),
  // and the window the game was last told of.
  std::string terminal;
  int cols = 0, rows = 0;
  int game_cols = 0, game_rows = 0;
  std::time_t connected_at = 0;  // for the sysop's list of calls
  long last_key_ms = 0;

  // The game's sysop console (the pseudo-terminal's master), the sysop's
  // `xybor chat` watching it (its control connection, -1 none), and when
  // the game redraws the caller's screen after a line of the sysop's.
  int console_fd = -1;
  int watcher = -1;
  long redraw_at_ms = 0;

  // SSH: the keys the client offered that are not on the account, and the
  // account menu that offers to add them (Phase::login, login unset).
  std::vector<std::string> offered_keys;
  std::unique_ptr<KeyMenu> key_menu;
};

}  // namespace serve
