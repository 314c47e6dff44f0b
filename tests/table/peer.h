// xbase-peer, another xBase program (Harbour's DBFCDX driver), run beside
// the store on the same files. Tests that need it skip, saying where it
// was looked for, when it is missing.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tabletest {

// The program's path, or "" when it is not there.
std::string peer_program();
// The message a test skips with when there is no peer.
std::string peer_missing();

struct PeerRun {
  int status = -1;  // exit status, -1 when it did not exit
  std::string out;  // standard output and error
};
// Runs the peer to its end in directory dir.
PeerRun run_peer(const std::string& dir, const std::vector<std::string>& args);

// The file offset of every tag's header in the CDX at path, by tag name
// (empty when the file cannot be read).
std::map<std::string, uint32_t> tag_header_offsets(const std::string& cdx_path);

// Runs xbase-check (the program XBASE_CHECK names) with args; returns its
// exit status (-1 when there is no such program) and its output in *out.
int run_xbase_check(const std::string& args, std::string* out);

// A peer running beside the test: started, its output read line by line.
class PeerProcess {
 public:
  PeerProcess(const std::string& dir, const std::vector<std::string>& args);
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;
  // The next line of output ("" at its end).
  std::string line();
  // Closes the peer's standard input (ends a `hold ... -`).
  void close_input();
  // Waits for the end; returns the exit status and keeps the rest of the output.
  int wait();
  const std::string& rest() const { return rest_; }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  int status_ = -1;
  std::string buffered_, rest_;
};

}  // namespace tabletest
