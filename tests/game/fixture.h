// The game-directory fixture for tests of the whole program.
//
//   game_fixture::GameDir dir;                 // a fresh game directory
//   ASSERT_TRUE(dir.ok()) << dir.error();      // built by xybor-data
//   dir.config({"Tester Anna Berg"});          // XYBOR.CFG lines
//   harness::PtyProgram game(game_fixture::local_play(dir, "Anna Berg"));
//   ASSERT_TRUE(game_fixture::new_agent(game, "Zapper")) << game.last_failure();
//   game.type("Q");  EXPECT_EQ(game.wait_exit(), 10);
//   auto agent = game_fixture::read_agent(dir, "Anna Berg");  // after the exit
//   EXPECT_EQ(agent->num("p_zone"), 1);
//
// The program started is the test build of xybor (xybor_seamed): its clock
// and random generator follow the Play settings (core/scripted_seams.h), so
// dates, daily refreshes and dice are the test's. Door play writes a DOOR.SYS
// into its own drop directory and runs the caller on standard I/O; a DOOR32
// socket is set up with door32_play. Every directory lives under the test's
// own temporary folder and is removed at the end.
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/pty_program.h"

namespace game_fixture {

class GameDir {
 public:
  GameDir();
  ~GameDir();
  GameDir(const GameDir&) = delete;
  GameDir& operator=(const GameDir&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  // Writes a file of the game directory (text as given).
  void write(const std::string& name, const std::string& text) const;
  // XYBOR.CFG with these lines.
  void config(std::initializer_list<std::string> lines) const;
  // A drop directory (below the game directory) holding a DOOR.SYS for the
  // caller on `node`, with ANSI and an hour left; returns its path.
  std::string door_sys(const std::string& caller, int node) const;
  // A drop directory holding a DOOR32.SYS (telnet, the socket descriptor
  // `fd` as the program will see it); returns its path.
  std::string door32_sys(const std::string& caller, int node, int fd) const;

 private:
  std::string path_;
  std::string error_;
};

// The scripted clock and dice of a run.
struct Play {
  std::string date = "19951021";  // YYYYMMDD
  long time_of_day = 36000;       // seconds since midnight
  std::string random;             // "v1,v2,...": values the generator returns; "" real
};

harness::ProgramOptions local_play(const GameDir& dir, const std::string& caller,
                                   const Play& play = {});
harness::ProgramOptions door_play(const GameDir& dir, const std::string& dropdir, int node,
                                  const Play& play = {});
harness::ProgramOptions maint_run(const GameDir& dir, const Play& play = {});
// Any command line in the game directory.
harness::ProgramOptions program(const GameDir& dir, std::vector<std::string> args,
                                const Play& play = {});

// A new caller from the opening screen to the alias prompt: passes the
// opening screen and answers yes to the ANSI question.
bool to_alias_prompt(harness::PtyProgram& game);
// A new caller from the opening screen to the first map: answers the ANSI
// question, gives the alias and the sex, passes the welcome and the
// introduction. Returns false (with the program's last_failure) when a
// screen did not come.
bool new_agent(harness::PtyProgram& game, const std::string& alias, char sex = 'M');
// A known caller from the opening screen to the map.
bool known_agent(harness::PtyProgram& game);

// The caller's end of a DOOR32 telnet socket: what the door sends is
// decoded (telnet commands taken out) into an 80 x 24 screen.
class SocketCaller {
 public:
  SocketCaller();  // makes the socket pair; door_fd() goes to the program
  ~SocketCaller();
  SocketCaller(const SocketCaller&) = delete;
  SocketCaller& operator=(const SocketCaller&) = delete;

  int door_fd() const { return door_fd_; }
  // Closes the program's end in this process once the program holds it.
  void release_door_end();
  void type(const std::string& keys);
  bool wait_for(const std::string& utf8, int timeout_ms = 5000);
  void wait_quiet(int quiet_ms = 150, int timeout_ms = 5000);
  void hang_up();
  const harness::Screen& screen() const { return screen_; }
  std::string failure() const { return "socket screen:\n" + screen_.dump(); }

 private:
  void pump(int timeout_ms);
  int fd_ = -1;
  int door_fd_ = -1;
  int iac_state_ = 0;
  harness::Screen screen_;
};

// One record of `players`, read by stored field names (p_flag1a is the
// module, p_flag2c the waves, ...), texts with trailing blanks removed.
struct Agent {
  std::map<std::string, std::string> fields;
  bool deleted = false;
  long num(const std::string& stored) const;
  std::string text(const std::string& stored) const;
};

// Every record of `players` in record order, deleted ones included.
std::vector<Agent> read_agents(const GameDir& dir);
// The record whose p_name is exactly `name` and not deleted.
std::optional<Agent> read_agent(const GameDir& dir, const std::string& name);
// Stores values into the agent's record (stored field names); false when
// there is no such agent.
bool set_agent(const GameDir& dir, const std::string& name,
               std::initializer_list<std::pair<std::string, std::string>> values);
// Appends an agent with the values of a new agent, then the given values.
void add_agent(const GameDir& dir, const std::string& name, const std::string& alias,
               std::initializer_list<std::pair<std::string, std::string>> values = {});
// Appends `count` records to a table, each with the values given.
void add_records(const GameDir& dir, const std::string& table, int count,
                 std::initializer_list<std::pair<std::string, std::string>> values);
long record_count(const GameDir& dir, const std::string& table);
// Marks record `recno` (1-based) deleted, as a termination during the day does.
bool mark_deleted(const GameDir& dir, const std::string& table, long recno);
// Every record of a table in record order (the same reading as read_agents).
std::vector<Agent> read_records(const GameDir& dir, const std::string& table);
// Stores the values into every record of a table.
void set_records(const GameDir& dir, const std::string& table,
                 std::initializer_list<std::pair<std::string, std::string>> values);
// The glyph byte (CP437) of cell `index` of a zone's layout in the `zone` table.
int zone_glyph(const GameDir& dir, int zone, int index);

}  // namespace game_fixture
