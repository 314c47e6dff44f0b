// A program under a pseudo-terminal of 80 x 24, seen as a caller sees it:
// keys are typed into it, what it prints is decoded into a Screen, and waits
// are bounded; a wait that times out says what the screen showed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/harness/screen.h"

namespace harness {

struct ProgramOptions {
  std::string path;
  std::vector<std::string> args;
  std::vector<std::string> env;  // "NAME=value", added to the environment
  std::string cwd;               // "" the current directory
  std::vector<int> keep_fds;     // descriptors the child inherits as they are
  bool avatar = false;           // decode the output as AVATAR/0
  bool utf8 = false;             // decode the output as UTF-8
};

class PtyProgram {
 public:
  explicit PtyProgram(ProgramOptions options);
  ~PtyProgram();  // ends the program if it still runs
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  void type(std::string_view keys);
  // Waits until the text shows anywhere on the screen; false on timeout, with
  // last_failure() telling what the screen showed.
  bool wait_for(std::string_view utf8, int timeout_ms = 5000);
  // Waits until nothing arrives for quiet_ms; false when it never settles.
  bool wait_quiet(int quiet_ms = 150, int timeout_ms = 5000);
  // Waits for the program to end; its exit code, or -1 on timeout, 128+N on signal N.
  int wait_exit(int timeout_ms = 5000);
  bool running();
  void hang_up();  // closes the master side, as a lost carrier

  const Screen& screen();
  const std::string& output() const;  // every byte received so far
  const std::string& last_failure() const;
  int pid() const;

 private:
  void pump(int timeout_ms);
  ProgramOptions options_;
  int master_ = -1;
  int pid_ = -1;
  int status_ = -1;
  std::string output_;
  std::string failure_;
  Screen screen_;
};

}  // namespace harness
