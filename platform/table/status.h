// Errors inside the table engine.
//
// Engine code deep in a page decoder or a file read reports trouble by
// throwing a Fault: the code is one of the e4... values of d4.h and the text
// names the file and what is wrong with it ("PLAYERS.CDX: page 4096 points
// outside the file"). Every public engine entry point catches it and turns it
// into a Status, so nothing thrown ever leaves the engine.
#pragma once

#include <string>
#include <utility>

namespace xtable {

struct Fault {
  int code;
  std::string message;
};

[[noreturn]] inline void fail(int code, std::string message) {
  throw Fault{code, std::move(message)};
}

struct Status {
  int code = 0;  // 0 ok, otherwise a negative e4... value (or r4locked)
  std::string message;

  bool ok() const { return code == 0; }
  static Status good() { return {}; }
  static Status from(const Fault& f) { return {f.code, f.message}; }
};

}  // namespace xtable
