/*
 * Runs the testbed.sh script in child processes, each writing to a file in a temporary directory
 * of its own. Bed waits for each script call to end: "up" when constructed, "down" when destroyed,
 * dir_ naming the bed in between. Job starts its command and returns at once; wait() collects it
 * later or kills it at the deadline. Both build their host command lines with command().
 */
#include "tests/hosts/bed.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/fixture/temp_dir.h"

namespace hosts {

namespace {

// Runs argv with its output (standard output and error) into out_path;
// returns the child's pid.
pid_t spawn(const std::vector<std::string>& argv, const std::string& out_path) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null = ::open("/dev/null", O_RDONLY);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    // Input comes from /dev/null, so the child cannot take keys from the test's own terminal.
    if (null >= 0) ::dup2(null, 0);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // execvp() needs the closing null; if it fails, the child's exit status is 127.
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Blocks without a time limit. A child ended by a signal gives -1, and out may be null when the
// output is not wanted.
int run_to_end(const std::vector<std::string>& argv, std::string* out) {
  std::string path = fixture::make_temp_dir("bedrun") + "/out";
  pid_t pid = spawn(argv, path);
  int status = -1;
  ::waitpid(pid, &status, 0);
  if (out) *out = slurp(path);
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

Bed::Bed(int hosts) {
  dir_ = fixture::make_temp_dir("bed");
  std::filesystem::remove(dir_);  // testbed.sh makes it
  std::string out;
  int rc = run_to_end({TESTBED_SH, "up", dir_, std::to_string(hosts)}, &out);
  if (rc == 0) {
    up_ = true;
  } else {
    // Status 77 means the bed cannot run here, with the script's output as the reason. Other
    // failures run "down" at once, because the destructor does so only for a bed that came up.
    if (rc == 77) {
      skipped_ = out;
    } else {
      failure_ = "the test bed did not start (exit " + std::to_string(rc) + "): " + out;
      run_to_end({TESTBED_SH, "down", dir_}, nullptr);
    }
  }
}

Bed::~Bed() {
  if (up_) run_to_end({TESTBED_SH, "down", dir_}, nullptr);
}

std::vector<std::string> Bed::command(const std::string& host, const std::vector<std::string>& args) const {
  std::vector<std::string> argv{TESTBED_SH, "run", dir_, host};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

int Bed::run(const std::string& host, const std::vector<std::string>& args, std::string* out) const {
  return run_to_end(command(host, args), out);
}

void Bed::cut(const std::string& host) const { run_to_end({TESTBED_SH, "cut", dir_, host}, nullptr); }
void Bed::heal(const std::string& host) const { run_to_end({TESTBED_SH, "heal", dir_, host}, nullptr); }
void Bed::kill_all(const std::string& host) const { run_to_end({TESTBED_SH, "kill", dir_, host}, nullptr); }

Job::Job(const Bed& bed, const std::string& host, const std::vector<std::string>& args) {
  out_path_ = fixture::make_temp_dir("bedjob") + "/out";
  pid_ = spawn(bed.command(host, args), out_path_);
}

Job::~Job() {
  // A negative status_ means not yet collected; wait(0) checks once, then kills.
  if (pid_ > 0 && status_ < 0) wait(0);
  std::filesystem::remove_all(std::filesystem::path(out_path_).parent_path());
}

int Job::wait(double seconds) {
  if (pid_ <= 0) return -1;
  // A child can be collected only once, so later calls answer from the stored raw status. After a
  // kill that status is a signal's, and the answer stays -1.
  if (status_ >= 0) return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int st = 0;
    pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      status_ = st;
      return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    // Checked after waitpid(), so a program that has already ended is collected even with a limit
    // of 0.
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status_, 0);
  return -1;
}

std::string Job::output() const { return slurp(out_path_); }

}  // namespace hosts
