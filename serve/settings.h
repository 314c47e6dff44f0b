// The server's settings, read from the game directory's XYBOR.CFG beside the
// door kit's own keywords (which the server leaves to the game it starts).
// A bad value is reported with the file and line and the default is kept.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace serve {

struct Settings {
  std::string address = "127.0.0.1";  // ServeAddress: where the ports listen
  int telnet_port = 2323;             // TelnetPort; 0 any free port, -1 off
  int ssh_port = 2222;                // SSHPort
  int web_port = 8080;                // WebPort
  int rlogin_port = -1;               // RLoginPort: boards' callers (BOARDS.TXT), off by default
  int nodes = 16;                     // ServeNodes: nodes 1 .. nodes are the server's
  int minutes = 60;                   // ServeMinutes: time a call may play
  std::string xterm_dir;              // XtermDir: where xterm.js and xterm.css are
  int lines_per_address = 4;          // ServeLinesPerAddress: lines one address may hold at once
  std::vector<std::string> own_addresses;  // ServeOwnAddresses: the sysop's, held to no share
  // ServeProxyAddresses: TCP proxies (HAProxy) whose connections begin
  // with a PROXY header naming the caller's address.
  std::vector<std::string> proxy_addresses;
  bool end_first_call = false;        // ServeSecondLogin EndFirst (or Refuse): an account's second login
  std::string log_file = "DOOR.LOG";  // the kit's LogFileName
  std::string system_name = "Xybor";  // the kit's SystemName: the board's name callers see

  bool operator==(const Settings&) const = default;
};

// The keywords of the server; true for one of them (error set for a bad
// value) and false for any other keyword.
bool apply_setting(Settings& settings, const std::string& keyword, const std::string& value, std::string& error);
// Reads path (a missing file leaves every default); problems are appended to
// messages, each naming the file and line.
void read_settings(const std::string& path, Settings& settings, std::vector<std::string>& messages);
// Whether a keyword of the configuration file is one of the server's.
bool is_server_keyword(const std::string& keyword);
// The server's keywords, as the file's documentation spells them;
// apply_setting takes these and no others.
std::span<const char* const> server_keywords();

}  // namespace serve
