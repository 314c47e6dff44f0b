/*
 * Starts the peer and xbase-check as child processes, collects their output, and reads tag header
 * offsets straight from the CDX bytes. run_peer takes a PeerProcess from start to end in one call;
 * a test that must act while the peer holds a table calls line(), does its work, then
 * close_input(), wait() and rest(). What line() read beyond the line it returned stays in
 * buffered_, and wait() moves it to the front of rest_, so no output is lost between the two.
 */
#include "tests/table/peer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/table/cdx_page.h"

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
    // A chdir or exec that fails shows up as exit status 127. _exit leaves the copied test program
    // without running its exit handlers.
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    std::string prog = peer_program();
    std::vector<char*> argv{prog.data()};
    // argv points into prog and copy, so neither may change before execv.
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

std::map<std::string, uint32_t> tag_header_offsets(const std::string& cdx_path) {
  std::map<std::string, uint32_t> out;
  std::ifstream in(cdx_path, std::ios::binary);
  std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), {});
  if (f.size() < 1024) return out;
  uint32_t root = f[0] | f[1] << 8 | f[2] << 16 | uint32_t(f[3]) << 24;
  // The tag directory of a handful of tags is one leaf.
  xtable::Node dir;
  std::string why;
  if (uint64_t(root) + xtable::kPageSize > f.size() || !xtable::decode_node(f.data() + root, 10, 0, &dir, &why) ||
      !dir.leaf())
    return out;
  // Directory keys are 10 bytes padded with NUL, so "NAME" is cut at its fifth byte; a name of all
  // ten has no NUL, find gives npos and substr keeps it whole.
  for (auto& e : dir.entries) out[e.key.substr(0, e.key.find('\0'))] = e.recno;
  return out;
}

int run_xbase_check(const std::string& args, std::string* out) {
  const char* tool = std::getenv("XBASE_CHECK");
  out->clear();
  if (!tool) return -1;
  std::string cmd = std::string(tool) + " " + args + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PeerRun run_peer(const std::string& dir, const std::vector<std::string>& args) {
  PeerProcess p(dir, args);
  p.close_input();
  PeerRun r;
  r.status = p.wait();
  r.out = p.rest();
  return r;
}

PeerProcess::PeerProcess(const std::string& dir, const std::vector<std::string>& args) {
  pid_ = spawn(dir, args, &in_, &out_);
}

PeerProcess::~PeerProcess() {
  close_input();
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
    // At the end of the output an unfinished last line is returned once, then "".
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

// Reads to the end of the output before waitpid, since a peer blocked on a full pipe would never
// exit. Later calls return the stored status.
int PeerProcess::wait() {
  if (pid_ <= 0) return -1;
  if (status_ >= 0) return status_;
  rest_ = buffered_;
  buffered_.clear();
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(out_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    rest_.append(buf, size_t(n));
  }
  int st = 0;
  while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal becomes 255, because a negative status_ means not waited for yet.
  status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 255;
  return status_;
}

}  // namespace tabletest
