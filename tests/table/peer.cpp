/*
 * Runs another xBase program as a child, with pipes to its input and from its merged output and
 * errors. spawn hands the pipe ends to PeerProcess, whose line() reads output piecemeal while
 * wait() collects the remainder and reaps the child. run_peer goes through the whole sequence for
 * a run that needs no input.
 */
#include "tests/table/peer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#ifndef XBASE_PEER_PATH
#define XBASE_PEER_PATH ""
#endif

namespace tabletest {

namespace {

pid_t spawn(const std::string& dir, const std::vector<std::string>& args, int* in, int* out) {
  int to[2], from[2];
  if (::pipe(to) != 0) return -1;
  if (::pipe(from) != 0) {
    ::close(to[0]);
    ::close(to[1]);
    return -1;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(to[0], 0);
    ::dup2(from[1], 1);
    ::dup2(from[1], 2);
    ::close(to[0]);
    ::close(to[1]);
    ::close(from[0]);
    ::close(from[1]);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    std::string prog = peer_program();
    std::vector<char*> argv{prog.data()};
    // execv wants writable char pointers, so argv points into this copy, which must outlive the
    // call.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(prog.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(to[0]);
  ::close(from[1]);
  *in = to[1];
  *out = from[0];
  return pid;
}

}  // namespace

std::string peer_program() {
  std::string p = XBASE_PEER_PATH;
  return !p.empty() && ::access(p.c_str(), X_OK) == 0 ? p : "";
}

std::string peer_missing() {
  return std::string("xbase-peer is not at ") + (*XBASE_PEER_PATH ? XBASE_PEER_PATH : "(no path configured)") +
         ": the tests against another xBase program are skipped";
}

PeerRun run_peer(const std::string& dir, const std::vector<std::string>& args) {
  PeerProcess p(dir, args);
  p.close_input();
  PeerRun r;
  // rest() comes after wait(), which is what gathers the output.
  r.status = p.wait();
  r.out = p.rest();
  return r;
}

PeerProcess::PeerProcess(const std::string& dir, const std::vector<std::string>& args) {
  pid_ = spawn(dir, args, &in_, &out_);
}

PeerProcess::~PeerProcess() {
  close_input();
  // Input is closed first, so a child reading to end of file can finish before this blocks.
  if (pid_ > 0 && status_ < 0) wait();
  if (out_ >= 0) ::close(out_);
}

std::string PeerProcess::line() {
  for (;;) {
    size_t nl = buffered_.find('\n');
    if (nl != std::string::npos) {
      std::string l = buffered_.substr(0, nl);
      buffered_.erase(0, nl + 1);
      return l;
    }
    char buf[512];
    ssize_t n = out_ >= 0 ? ::read(out_, buf, sizeof buf) : 0;
    if (n < 0 && errno == EINTR) continue;
    // At end of file an unterminated last line is returned as it is; later calls return an empty
    // string.
    if (n <= 0) {
      std::string l = buffered_;
      buffered_.clear();
      return l;
    }
    buffered_.append(buf, size_t(n));
  }
}

void PeerProcess::close_input() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
}

int PeerProcess::wait() {
  if (pid_ <= 0) return -1;
  if (status_ >= 0) return status_;
  // Bytes line() read but did not return go first: after "a" from "a\nb\nc", the rest starts with
  // "b".
  rest_ = buffered_;
  buffered_.clear();
  char buf[4096];
  // Drain before waitpid, since a child blocked on a full pipe would never exit.
  for (;;) {
    ssize_t n = ::read(out_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    rest_.append(buf, size_t(n));
  }
  int st = 0;
  while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal gives 255, keeping status_ non-negative, the mark that the child was reaped.
  status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 255;
  return status_;
}

}  // namespace tabletest
